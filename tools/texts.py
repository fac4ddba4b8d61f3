"""What tools/facts.py and tools/translations.py share of project1's texts and its facts: the
facts from their one definition (src/facts/facts.json, and the letters it transliterates from
src/conversion/bezdiakr_rules.h), the one filling in of a template's {{placeholders}} (also as
a manual page's source writes them), and the texts as the build makes them: a guide with its
list of guides, a manual page as groff renders it for man, the newest entry of a changelog or
a "What's new", the version of project(). A fault in any of them is a Problem.

A library: it has no command line of its own.
"""
import json
import os
import re
import subprocess
import tempfile

FACTS = os.path.join("src", "facts", "facts.json")
RULES = os.path.join("src", "conversion", "bezdiakr_rules.h")
RESOURCES = os.path.join("src", "project1", "resources")
# The files in other languages, by their names: each kind's name, its <NAME> (or fixed part)
# and language in its two groups. A file of such a name whose language or NAME is not of the
# form below is refused, not passed over.
KINDS = {"guide": r"([^.]+)\.([^.]+)\.txt\.in", "whats_new": r"(whats-new)\.([^.]+)\.in",
         "page": r"(project1)\.([^.]+)\.1\.in", "spelling": r"(spelling)\.([^.]+)\.txt"}
LANGUAGE = r"[a-z]{2,3}(?:_[A-Z]{2})?"
NAME = r"[A-Za-z0-9_-]+"  # in ASCII: Explorer on older Windows garbles others inside a zip
# The English guide, and the zip's other files, whose names no guide in another language may
# take. Windows compares names without regard to case.
ENGLISH_GUIDE = "README.txt.in"
ZIP_FILES = {"README.txt": ENGLISH_GUIDE, "LICENSE.txt": "the licence",
             "THIRD-PARTY-NOTICES.txt": "the third-party notices", "project1.exe": "the program"}


class Problem(Exception):
    """A source that the tools cannot read, or a template that asks for a fact that there is
    not: its fault is the check's answer."""


def root_of(path=None):
    return path or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


# --- The facts -------------------------------------------------------------------------------

def rules(root):
    """The transliteration's rules, from its table: [(letter, kind, replacement)] in the
    table's order, kind one of "one", "two", "drop"."""
    with open(os.path.join(root, RULES), encoding="utf-8") as f:
        table = f.read()
    found = []
    for kind, lead, second, letters in re.findall(
            r"\b(one|two|drop)\(0x([0-9A-Fa-f]{2}), 0x([0-9A-Fa-f]{2})((?:, '.')*)\)", table):
        letter = bytes([int(lead, 16), int(second, 16)]).decode("utf-8")
        found.append((letter, kind, "".join(re.findall(r"'(.)'", letters))))
    # Each rule is one call of the table's three kinds (the functions' own definitions,
    # "Rule one(", aside): a call not read whole is a fault.
    calls = len(re.findall(r"(?<!Rule )\b(?:one|two|drop)\(", table))
    if len(found) != calls or not found:
        raise Problem(f"{RULES}: {len(found)} rules read, not the {calls} of the table")
    return found


class Facts:
    """The facts, and what follows from them."""

    def __init__(self, root=None, data=None):
        """The facts of the sources at `root`; with `data`, those facts (facts.json as another
        commit had it) with the letters of the sources at `root`."""
        root = root_of(root)
        if data is None:
            try:
                with open(os.path.join(root, FACTS), encoding="utf-8") as f:
                    data = json.load(f)
            except (OSError, ValueError) as error:
                raise Problem(f"{FACTS}: {error}") from None
        self.data = data
        self.data_folder = data["data_folder"]
        self.transfer_file = data["transfer_file"]
        self.transfer_folder, _, self.transfer_file_name = self.transfer_file.rpartition("\\")
        self.transfer_folder_name = self.transfer_folder.rpartition("\\")[2]
        for path in (self.data_folder, self.transfer_file):
            if not re.fullmatch(r"C:(\\[^\\/:*?\"<>|]+)+", path):
                raise Problem(f"{FACTS}: {path} is not a path on C:")
        blank = data["blank_transfer_file"]
        self.blank_lines, self.blank_date_line = blank["lines"], blank["date_line"]
        self.blank_date = blank["date"]
        self.blank_bytes = 2 * self.blank_lines + len(self.blank_date.encode("utf-8"))
        self.lines = data["transliterated_lines"]
        if not self.lines or any(n not in range(1, 10) for n in self.lines):
            raise Problem(f"{FACTS}: the transliterated lines are lines 1 to 9: "
                          "lines 10 to 13 have their rules of their own")
        self.messages = {int(code): text for code, text in data["messages"].items()}
        self.shown = [self.messages[int(code)] for code in data["shown_messages"]]
        self.unknown = data["unknown_message"]
        self.out_of_memory = data["out_of_memory"]
        self.box_lines = data["box_lines"]
        self.dialog_title = data["dialog_title"]
        self.window_caption = data["window_caption"]
        self.form_resource_missing = data["form_resource_missing"]
        self.dialog_failed = data["dialog_failed"]
        self.unknown_exception = data["unknown_exception"]
        self.no_display = data["no_display"]
        self.relative_wineprefix = data["relative_wineprefix"]
        self.editions_folders = data["editions_folders"]
        self.prefix_found = data["prefix_found"]
        self.prefix_default = data["prefix_default"]
        self.prefixes_several = data["prefixes_several"]
        self.prefixes_choose = data["prefixes_choose"]
        self.exit_codes = data["exit_codes"]
        self.rules = rules(root)

    @staticmethod
    def below_c(path):
        """A path on C: as a path below the drive on Linux: Zorvanith/ZDatabase."""
        return path[3:].replace("\\", "/")

    def box_messages(self):
        """The reasons the error box gives, as the texts quote them."""
        return (self.shown + [self.out_of_memory, self.unknown.replace("%3.3d", "NNN"),
                              self.form_resource_missing.replace("%s", "TForm1")])

    def stderr_messages(self):
        """What the program says on standard error, as the manual pages quote it: the first
        sentence, a path in place of the value; which prefix holds an edition, and where several
        do, for example prefixes."""
        first = self.relative_wineprefix.split(". ")[0] + "."
        several = self.prefixes_several_example().split("\n")
        return [self.no_display, "project1: " + first.replace("%s", "path"),
                self.prefix_found_example(), several[0], several[-1]]

    def prefix_found_example(self):
        """What the program says of the paid edition's prefix, for an example prefix."""
        return "project1: " + fill_in(self.prefix_found, [
            self.editions_folders["paid"], self.transfer_folder, EXAMPLE_PREFIXES[1][0],
            EXAMPLE_PREFIXES[1][1]])

    def prefixes_several_example(self):
        """What the box and standard error say where two prefixes hold the paid edition's
        folder, for example prefixes."""
        lines = [fill_in(self.prefixes_several, [self.editions_folders["paid"],
                                                 self.transfer_folder])]
        lines += [f"    {path} ({manager})" for path, manager in EXAMPLE_PREFIXES]
        return "\n".join(lines + [self.prefixes_choose])

    def program_texts(self):
        """Every text of the program's own, as a text would quote it."""
        return set(self.box_messages() + self.box_lines + self.stderr_messages()
                   + list(self.messages.values())
                   + [self.dialog_title, self.window_caption, "project1", self.dialog_failed,
                      self.unknown_exception])

    # --- Letters ---

    def latin(self):
        return [(letter, kind, to) for letter, kind, to in self.rules if ord(letter) < 0x400]

    def russian(self):
        return [(letter, kind, to) for letter, kind, to in self.rules if ord(letter) >= 0x400]

    def latin_groups(self):
        """The small Latin letters, by the letter they become: [(letters, becomes)]."""
        groups = {}
        for letter, _, to in self.latin():
            if letter.islower():
                groups.setdefault(to, []).append(letter)
        return [(letters, to) for to, letters in sorted(groups.items())]

    def capitals_kept(self):
        """The capitals of transliterated small letters that stay as they are."""
        have = {letter for letter, _, _ in self.rules}
        return [letter.upper() for letter, _, _ in self.latin()
                if letter.islower() and letter.upper() not in have]

    def russian_capitals(self):
        """The Russian capitals and what they become, in the alphabet's order; those removed
        become ""."""
        capitals = [(letter, to) for letter, kind, to in self.russian() if letter.isupper()]
        # Ё after Е, as the alphabet has it (U+0401 stands before А).
        return sorted(capitals, key=lambda pair: "Е1" if pair[0] == "Ё" else pair[0])


# --- Filling in templates --------------------------------------------------------------------

def join(items, word, to=None):
    """Items as a list in prose: "a, b and c"; with `to`, runs of three numbers or more as
    ranges: "1, 2 and 4 to 7"."""
    items = list(items)
    if to is not None:
        runs = []
        for n in items:
            if runs and runs[-1][1] == n - 1:
                runs[-1][1] = n
            else:
                runs.append([n, n])
        items = []
        for first, last in runs:
            items += [f"{first} {to} {last}"] if last - first >= 2 else range(first, last + 1)
    items = [str(item) for item in items]
    if len(items) == 1:
        return items[0]
    return ", ".join(items[:-1]) + f" {word} " + items[-1]


def grid(cells, columns, gap, uniform=False):
    """Cells in rows of `columns`, each column as wide as its widest cell (or, uniform, as the
    widest cell of all)."""
    rows = [cells[i:i + columns] for i in range(0, len(cells), columns)]
    widths = [max(len(row[c]) for row in rows if c < len(row)) for c in range(columns)]
    if uniform:
        widths = [max(widths)] * columns
    return ["  " + (" " * gap).join(cell.ljust(widths[c]) for c, cell in enumerate(row)).rstrip()
            for row in rows]


# The prefixes the texts' examples name: the default one, and one Lutris made.
EXAMPLE_PREFIXES = [("/home/you/.wine", "Wine's default"), ("/home/you/Games/app", "Lutris")]


def fill_in(pattern, values):
    """`%s` in `pattern` replaced by each of `values` in turn, as the program fills it in."""
    for value in values:
        pattern = pattern.replace("%s", value, 1)
    return pattern


def placeholders(facts):
    """{name: function(arguments) -> text} of the placeholders a template may use."""
    win = {
        "data_folder": facts.data_folder,
        "transfer_file": facts.transfer_file,
        "transfer_folder": facts.transfer_folder,
        "transfer_file_name": facts.transfer_file_name,
        "data_folder_below_c": facts.below_c(facts.data_folder),
        "transfer_file_below_c": facts.below_c(facts.transfer_file),
        "transfer_folder_below_c": facts.below_c(facts.transfer_folder),
        "blank_lines": str(facts.blank_lines),
        "blank_date_line": str(facts.blank_date_line),
        "blank_date": facts.blank_date,
        "blank_bytes": str(facts.blank_bytes),
        "russian_count": str(len(facts.russian_capitals())),
        "dialog_title": facts.dialog_title,
        "window_caption": facts.window_caption,
        "exit_written": str(facts.exit_codes["written"]),
        "exit_not_written": str(facts.exit_codes["not_written"]),
        "exit_defective_build": str(facts.exit_codes["defective_build"]),
        "prefix_found_example": facts.prefix_found_example(),
        "prefixes_several_example": facts.prefixes_several_example(),
    }
    table = {name: (lambda value: lambda *args: cased(value, args))(value)
             for name, value in win.items()}
    # The transfer folder's names below C:, one folder in another, joined by the template's
    # words: "name it {{transfer_folders|. In it make a folder named }}" stays true for a
    # folder one level deep or more.
    table["transfer_folders"] = lambda words: words.join(
        facts.below_c(facts.transfer_folder).split("/"))
    table["lines"] = lambda word, to: join(facts.lines, word, to)
    table["capitals_kept"] = lambda word: join(facts.capitals_kept(), word)
    removed = [capital for capital, to in facts.russian_capitals() if not to]
    table["russian_removed"] = lambda word: join(removed, word)
    table["russian_removed_small"] = lambda word: join([c.lower() for c in removed], word)
    table["latin_table"] = lambda: "\n".join(
        grid([f"{' '.join(letters)} -> {to}" for letters, to in facts.latin_groups()], 5, 4))
    table["russian_table"] = lambda: "\n".join(
        grid([f"{c} -> {to}" for c, to in facts.russian_capitals() if to], 7, 3, uniform=True))
    return table


def cased(value, args):
    """A name as it is, or in small letters or capitals ("lower", "upper")."""
    if args == ("lower",):
        return value.lower()
    if args == ("upper",):
        return value.upper()
    if args:
        raise Problem(f"{value}: takes lower or upper, not {'|'.join(args)}")
    return value


def man_escaped(text):
    """Text as a manual page's source writes it: backslashes as \\e, letters outside ASCII as
    \\[uXXXX]."""
    text = text.replace("\\", "\\e")
    return "".join(c if ord(c) < 128 else f"\\[u{ord(c):04X}]" for c in text)


# The settings a text may name, from the build's own settings (CMake's cache, handed over in the
# environment): where the releases are published, and whom to tell. A text gives the words for
# either case, {{home_page|... %s ...|...}}: without the setting it names no address, which
# would not exist.
SETTINGS = {"home_page": "PROJECT1_HOME_PAGE", "contact": "PROJECT1_CONTACT"}

PLACEHOLDER = re.compile(r"\{\{([a-z_]+)((?:\|[^|{}]*)*)\}\}")


def fill(text, facts, man=False):
    """The template with its placeholders filled in: {{name}}, {{name|argument|...}}."""
    table = placeholders(facts)

    def one(match):
        name, arguments = match.group(1), match.group(2).split("|")[1:]
        if name in SETTINGS:
            # The words are the template's own, already as its format writes them.
            if len(arguments) != 2:
                raise Problem(f"{match.group(0)}: takes the words with it (%s) and without it")
            value = os.environ.get(SETTINGS[name], "")
            return arguments[0].replace("%s", man_escaped(value) if man else value) \
                if value else arguments[1]
        if name not in table:
            raise Problem(f"{{{{{name}}}}}: no such fact (known: {', '.join(sorted(table))})")
        try:
            value = table[name](*arguments)
        except TypeError:
            raise Problem(f"{match.group(0)}: the wrong arguments") from None
        if man and "\n" in value:
            return ".nf\n" + man_escaped(value) + "\n.fi"
        return man_escaped(value) if man else value

    filled = PLACEHOLDER.sub(one, text)
    if "{{" in filled:
        raise Problem(f"a placeholder that is not one: {filled[filled.index('{{'):][:40]!r}")
    return filled


# --- Reading templates -----------------------------------------------------------------------

def filled(resources, text, man=False):
    """A template's text with the facts it names filled in ({{...}}, fill), as the build fills
    them in: from the facts of the source tree the resources folder is in."""
    if "{{" not in text:
        return text
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(resources))))
    return fill(text, Facts(root), man=man)


def source(path):
    """A guide's or a "What's new"'s text, its facts filled in."""
    with open(path, encoding="utf-8") as f:
        return filled(os.path.dirname(path), f.read())


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


# --- The files in other languages ------------------------------------------------------------

def languages(resources):
    """{language: {kind: file name}} of the files in other languages."""
    found = {}
    for name in sorted(os.listdir(resources)):
        for kind, pattern in KINDS.items():
            match = re.fullmatch(pattern, name)
            if not match:
                continue
            if not re.fullmatch(NAME, match.group(1)) or not re.fullmatch(LANGUAGE,
                                                                         match.group(2)):
                raise Problem(f"{name}: a file in another language is named as "
                              "NAVOD.cs.txt.in or project1.pt_BR.1.in are, a guide's name "
                              "of A-Z, a-z, 0-9, _ and -")
            files = found.setdefault(match.group(2), {})
            if kind in files:
                raise Problem(f"{files[kind]} and {name}: two guides in one language")
            files[kind] = name
    taken = {zip_name.lower(): what for zip_name, what in ZIP_FILES.items()}
    for files in found.values():
        if "guide" not in files:
            continue
        zip_name = zip_name_of(files["guide"])
        if zip_name.lower() in taken:
            raise Problem(f"{files['guide']}: the zip would hold it as {zip_name}, the name of "
                          f"{taken[zip_name.lower()]} already: give it another NAME")
        taken[zip_name.lower()] = files["guide"]
    return found


def zip_name_of(guide):
    """The name a guide has in the zip: NAVOD.cs.txt.in is NAVOD.txt."""
    return "README.txt" if guide == ENGLISH_GUIDE else guide.split(".")[0] + ".txt"


# --- The guides' list of guides --------------------------------------------------------------

# A guide's first line is its entry in the list of guides that every other guide shows, in its
# own language, so that its readers find it: "<Language>: <a sentence>", the sentence naming
# the guide by @PROJECT1_GUIDE_FILE@ ("Česky: návod v češtině je v souboru NAVOD.txt."). In
# the rest of a guide, a line that is @PROJECT1_GUIDE_ENTRY@ alone stands for the entries of
# the other guides, and a line with @PROJECT1_GUIDE_FILE@ for one line a guide, each guide's
# name in the zip in place of the placeholder and the spaces after it, and its <Language> in
# place of @PROJECT1_GUIDE_LANGUAGE@.
GUIDE_FILE, GUIDE_ENTRY, GUIDE_LANGUAGE = ("@PROJECT1_GUIDE_FILE@", "@PROJECT1_GUIDE_ENTRY@",
                                           "@PROJECT1_GUIDE_LANGUAGE@")


def guide_entries(resources):
    """[(template, name in the zip, language's name, entry)] of every guide, in the zip's order:
    the English one first, then the others by language."""
    templates = [ENGLISH_GUIDE] + [files["guide"] for _, files in
                                   sorted(languages(resources).items()) if "guide" in files]
    entries = []
    for template in templates:
        with open(os.path.join(resources, template), encoding="utf-8") as f:
            first = f.readline().rstrip("\n")
        match = re.fullmatch(r"([^:@]+): .*", first)
        if not match or GUIDE_FILE not in first:
            raise Problem(f"{template}: its first line is not its entry in the list of guides, "
                          f'"<Language>: <a sentence naming {GUIDE_FILE}>"')
        zip_name = zip_name_of(template)
        entries.append((template, zip_name, match.group(1),
                        first.replace(GUIDE_FILE, zip_name)))
    return entries


def guide_lines(resources, template):
    """[(line, file, number)] of a guide without its first line, the list of guides filled in
    (see above): each line with the template and line it comes from, an entry of the list with
    its own guide's first line."""
    entries = guide_entries(resources)
    with open(os.path.join(resources, template), encoding="utf-8") as f:
        lines = f.read().split("\n")[1:]
    if GUIDE_ENTRY not in lines or not any(GUIDE_FILE in line for line in lines):
        raise Problem(f"{template}: no list of the other guides (a line {GUIDE_ENTRY}) or of "
                      f"the guides in the zip (a line with {GUIDE_FILE})")
    out = []
    for number, line in enumerate(lines, start=2):
        if line == GUIDE_ENTRY:
            out += [(entry, other, 1) for other, _, _, entry in entries if other != template]
        elif GUIDE_FILE in line:
            field = re.search(re.escape(GUIDE_FILE) + " *", line).group()
            for _, zip_name, language, _ in entries:
                out.append((line.replace(field, zip_name.ljust(len(field) - 1) + " ")
                            .replace(GUIDE_LANGUAGE, language), template, number))
        else:
            out.append((line, template, number))
    return out


def guide_text(resources, template):
    """A guide without its first line, the list of guides and the facts filled in (see
    above)."""
    return filled(resources, "\n".join(line for line, _, _ in guide_lines(resources, template)))


# --- Manual pages ----------------------------------------------------------------------------

def render(path):
    """The manual page as man shows it, as [(line, fonts)]: fonts has B (bold), I (italic),
    J (bold italic, which is both) or R for each character, a space for each space. Without
    hyphenation, each paragraph on one line; any warning of groff is a problem. The facts it
    names are filled in first, as the build fills them in."""
    with open(path, encoding="utf-8") as f:
        text = filled(os.path.dirname(path), f.read(), man=True)
    with tempfile.NamedTemporaryFile("w", suffix=".1", encoding="utf-8") as page:
        page.write(text)
        page.flush()
        run = subprocess.run(["groff", "-man", "-Tutf8", "-Kutf-8", "-ww", "-rHY=0",
                              "-rLL=4000n", "-P-c", page.name], capture_output=True, text=True,
                             check=False)
    if run.returncode or run.stderr:
        raise Problem(f"{os.path.basename(path)}: groff: {run.stderr.strip() or run.returncode}")
    # grotty overstrikes: "X\bX" is a bold X, "_\bX" an italic X, and "_\bX\bX" a bold italic
    # one, the two in turn, which must be read before either alone reads it as two letters.
    # (A bold and an italic _ are the same "_\b_", read as bold.)
    lines = [[]]
    for both, bold, italic, plain in re.findall(r"_\x08(.)\x08\1|(.)\x08\2|_\x08(.)|([^\x08])",
                                                run.stdout, re.S):
        if plain == "\n":
            lines.append([])
        else:
            lines[-1].append((both or bold or italic or plain,
                              "J" if both else "B" if bold else "I" if italic
                              else " " if plain == " " else "R"))
    return [("".join(c for c, _ in line), "".join(f for _, f in line)) for line in lines]


# --- Changelogs ------------------------------------------------------------------------------

def entry_points(text):
    """The version and the points of a changelog's (or a "What's new"'s) first entry: the
    version in parentheses on its first line, each point the lines from one that starts with
    "  * " to the next, as written."""
    match = re.match(r"[^\n(]*\(([^)\n]+)\)[^\n]*(\n|$)", text)
    if not match:
        raise Problem("the first line names no version in parentheses")
    points = []
    for line in text[match.end():].split("\n"):
        if line.startswith(" -- ") or re.match(r"\S", line):
            break
        if line.startswith("  * "):
            points.append([line])
        elif points and line.strip():
            points[-1].append(line)
    return match.group(1), points


def guide_news(text):
    """A guide's "What's new": the points of the newest entry of a changelog or a "What's new"
    (the text) that concern Windows users, as written there, each begun by "  - ": all but those
    that begin with "Linux:". None is a problem: the guide would say nothing."""
    kept = ["  - " + "\n".join(point)[4:] for point in entry_points(text)[1]
            if not point[0][4:].startswith("Linux:")]
    if not kept:
        raise Problem("the newest entry has no point for Windows users (one that does not "
                      "begin with \"Linux:\")")
    return "\n".join(kept)


def newest_entry_text(changelog):
    """The newest entry of a changelog or of a "What's new": up to the line that signs it, or
    to the next entry's first line ("project1 (1.2.3)"), which a "What's new" begins each with."""
    match = re.search(r"\n( -- |\S[^\n]*\([^)\n]+\))", changelog)
    return changelog if match is None else changelog[:match.start()]


def project_version(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"project\(project1\s+VERSION\s+([0-9.]+)", f.read())
    if not match:
        raise Problem("CMakeLists.txt: no project(project1 VERSION ...)")
    return match.group(1)


# --- The checks' answer ----------------------------------------------------------------------

def report(results):
    """Says "ok" or "not ok" for each check of [(what, [problems])], each problem below it: 1
    when one is not ok, else 0."""
    failed = False
    for what, problems in results:
        print(("not ok - " if problems else "ok - ") + what)
        for problem in problems:
            print(f"    {problem}")
        failed = failed or bool(problems)
    return 1 if failed else 0
