#!/usr/bin/python3
"""The facts about project1 that its texts state, from their one definition: the fixed paths,
the program's texts (its messages, the lines of its error box, its titles, what it says on
standard error), the blank transfer file, the lines it transliterates and its exit codes in
src/facts/facts.json; the letters it transliterates in src/conversion/bezdiakr_rules.h.

  tools/facts.py [<source folder>]
  tools/facts.py --header <file>
  tools/facts.py --cmake <file>
  tools/facts.py --fill <template> [--man]
  tools/facts.py --shell

With --header, writes the program's header of the facts (facts.h, only when it changes); with
--cmake, the facts the build's own templates take, as CMake variables (likewise). With
--fill, writes the template with each {{placeholder}} filled in (see PLACEHOLDERS), its
backslashes as groff writes them with --man; a placeholder it does not know is an error.
With --shell, writes the paths and the titles of the dialog and the window for shell scripts
as variable assignments.

Without them, checks every text against the facts and says "ok" or "not ok" for each check,
naming each place that is wrong, and exits 1 when one is not ok. The texts are the guides and
the manual pages as the build fills them in and man shows them, the newest changelog entry and
the "What's new" of each language, README.md, the documents in docs/ and samples/README.md:
  - every path on C: they name (C:\\..., <drive>/... and drive_c/...) is one the program uses:
    the data folder or a file in it, the transfer folder, the transfer file or a file of a
    run's own beside it;
  - a quoted text that is the program's but for case or a final full stop, and a text of the
    program's of two words or more named in a line but for case, is the program's word for word
    (a text the program no longer has, once its one definition changed);
  - every guide and manual page names every message the error box shows, and the pages also
    what the program says on standard error;
  - no line of a guide, filled in, is longer than 72 characters.
"""
import json
import os
import re
import sys

FACTS = os.path.join("src", "facts", "facts.json")
RULES = os.path.join("src", "conversion", "bezdiakr_rules.h")
RESOURCES = os.path.join("src", "project1", "resources")
GUIDE_WIDTH = 72
# Where on the Linux side a path below C: is written: <drive>/... in the manual pages (the
# placeholder for the drive, "jednotka" in Czech), drive_c/... of a prefix.
DRIVE_WORDS = ("drive_c", "drive", "jednotka", "disk")


class Problem(Exception):
    """The facts cannot be read, or a template asks for a fact that there is not."""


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
    if len(found) != 104:
        raise Problem(f"{RULES}: {len(found)} rules read, not the 104 of the table")
    return found


class Facts:
    """The facts, and what follows from them."""

    def __init__(self, root=None):
        root = root_of(root)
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


# --- Filling in templates ----------------------------------------------------------------------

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
        "transfer_folder_name": facts.transfer_folder_name,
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


# --- The program's header ----------------------------------------------------------------------

def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def header(facts):
    messages = ",\n".join(f"    {{{code}, {c_string(text)}}}"
                          for code, text in sorted(facts.messages.items()))
    lines = ", ".join(str(n) for n in facts.lines)
    codes = facts.exit_codes
    return f"""// Generated by tools/facts.py from src/facts/facts.json, where each fact is defined once
// for the program and its texts alike: change it there.
#pragma once

namespace facts {{

// The free edition's data folder, where the file dialog opens.
inline constexpr char kDataFolder[] = {c_string(facts.data_folder)};
// The transfer file the paid edition reads.
inline constexpr char kTransferFile[] = {c_string(facts.transfer_file)};

// The blank transfer file: so many lines, all empty but the date line.
inline constexpr int kBlankLines = {facts.blank_lines};
inline constexpr int kBlankDateLine = {facts.blank_date_line};
inline constexpr char kBlankDate[] = {c_string(facts.blank_date)};

// The lines of a record whose letters are transliterated, among lines 1 to 9.
inline constexpr int kTransliteratedLines[] = {{{lines}}};

// The run-time errors' messages, by code; the others are kUnknownMessage with the code.
struct Message {{
    int code;
    const char* text;
}};
inline constexpr Message kMessages[] = {{
{messages},
}};
inline constexpr char kUnknownMessage[] = {c_string(facts.unknown)};
inline constexpr char kOutOfMemory[] = {c_string(facts.out_of_memory)};

// The error box's two lines after the message.
inline constexpr char kBoxOkLine[] = {c_string(facts.box_lines[0])};
inline constexpr char kBoxCancelLine[] = {c_string(facts.box_lines[1])};

// The file dialog's title, and the message of a window without its form resource (%s its
// class).
inline constexpr char kDialogTitle[] = {c_string(facts.dialog_title)};
inline constexpr char kFormResourceMissing[] = {c_string(facts.form_resource_missing)};
// The messages of a file dialog that cannot be shown (Windows), and of a failure the program
// cannot name.
inline constexpr char kDialogFailed[] = {c_string(facts.dialog_failed)};
inline constexpr char kUnknownException[] = {c_string(facts.unknown_exception)};

// What the program says on standard error before any window: without a display, and for a
// relative WINEPREFIX (%s its value).
inline constexpr char kNoDisplay[] = {c_string(facts.no_display)};
inline constexpr char kRelativeWinePrefix[] = {c_string(facts.relative_wineprefix)};

// Where WINEPREFIX is not set, which Wine prefix holds each edition's folder: on standard error
// the one found (%s: the folder's name, the folder, the prefix, who made it), or the default
// prefix where none holds it; where several do, in a box and on standard error, the first line
// (%s: the folder's name, the folder), the prefixes one a line, and how to choose one.
inline constexpr char kPaidEditionFolder[] = {c_string(facts.editions_folders["paid"])};
inline constexpr char kFreeEditionFolder[] = {c_string(facts.editions_folders["free"])};
inline constexpr char kPrefixFound[] = {c_string(facts.prefix_found)};
inline constexpr char kPrefixDefault[] = {c_string(facts.prefix_default)};
inline constexpr char kPrefixesSeveral[] = {c_string(facts.prefixes_several)};
inline constexpr char kPrefixesChoose[] = {c_string(facts.prefixes_choose)};

// The exit codes: the transfer file written; not written (whole); a defective build.
inline constexpr int kExitWritten = {codes["written"]};
inline constexpr int kExitNotWritten = {codes["not_written"]};
inline constexpr int kExitDefectiveBuild = {codes["defective_build"]};

}}  // namespace facts
"""


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def cmake(facts):
    """The facts the build's own templates take (the form resource), as CMake variables."""
    values = {"PROJECT1_DATA_FOLDER": facts.data_folder,
              "PROJECT1_WINDOW_CAPTION": facts.window_caption}
    return "".join(f"set({name} [==[{value}]==])\n" for name, value in values.items())


def shell(facts):
    values = {
        "PROJECT1_DATA_FOLDER": facts.data_folder,
        "PROJECT1_TRANSFER_FILE": facts.transfer_file,
        "PROJECT1_TRANSFER_FOLDER": facts.transfer_folder,
        "PROJECT1_DATA_BELOW_C": facts.below_c(facts.data_folder),
        "PROJECT1_TRANSFER_BELOW_C": facts.below_c(facts.transfer_file),
        "PROJECT1_TRANSFER_FOLDER_BELOW_C": facts.below_c(facts.transfer_folder),
        "PROJECT1_DIALOG_TITLE": facts.dialog_title,
        "PROJECT1_WINDOW_CAPTION": facts.window_caption,
    }
    return "".join(f"{name}='{value}'\n" for name, value in values.items())


# --- The checks --------------------------------------------------------------------------------

def newest_entry_text(changelog):
    """The changelog's newest entry: up to the line that signs it."""
    end = changelog.find("\n -- ")
    return changelog if end < 0 else changelog[:end]


class Text:
    """A text as its reader gets it, by name, with where each of its lines comes from."""

    def __init__(self, name, text, kind):
        self.name, self.text, self.kind = name, text, kind

    def lines(self):
        return enumerate(self.text.split("\n"), start=1)


def texts(root):
    """Every text the checks read (see the top), their facts filled in from the facts of the
    sources at `root`, as the build fills them in."""
    resources = os.path.join(root, RESOURCES)
    found = []

    def read(path):
        with open(path, encoding="utf-8") as f:
            return f.read()

    sys.path.insert(0, os.path.join(root, "tools"))
    import translations  # pylint: disable=import-outside-toplevel
    version = translations.project_version(root)
    for name in sorted(os.listdir(resources)):
        path = os.path.join(resources, name)
        if name.endswith(".txt.in"):
            guide = translations.guide_text(resources, name)
            language = name.split(".")[1] if name != translations.ENGLISH_GUIDE else None
            news = read(os.path.join(resources, f"whats-new.{language}.in" if language
                                     else "changelog.in"))
            guide = guide.replace("@PROJECT_VERSION@", version).replace(
                "@PROJECT1_WHATS_NEW_VERSION@", version).replace(
                "@PROJECT1_WHATS_NEW@", translations.guide_news(news))
            found.append(Text(name, guide, "guide"))
        elif name.endswith(".1.in"):
            try:
                page = translations.render(path)
            except translations.Problem as error:
                raise Problem(str(error)) from None
            found.append(Text(name, "\n".join(line for line, _ in page), "page"))
        elif name == "changelog.in":
            found.append(Text(name, newest_entry_text(read(path)), "prose"))
        elif name.startswith("whats-new."):
            found.append(Text(name, read(path), "prose"))
    for name in ["README.md", os.path.join("samples", "README.md")] + sorted(
            os.path.join("docs", n) for n in os.listdir(os.path.join(root, "docs"))
            if n.endswith(".md")):
        if os.path.exists(os.path.join(root, name)):
            found.append(Text(name, read(os.path.join(root, name)), "markdown"))
    return found


WINDOWS_PATH = re.compile(r"[Cc]:\\[^\s`\"'“”„‚‘)*,;|]*")
POSIX_PATH = re.compile(r"\b(" + "|".join(DRIVE_WORDS) + r")/([^\s`\"'“”„)*,;|]*)")


def path_problem(facts, below):
    """What is wrong with a path below C: ("a/b/c", with / or \\), or None when the program
    uses it: below its data folder anything (records), below its transfer folder the transfer
    file or a file of a run's own beside it."""
    parts = [p for p in re.split(r"[\\/]", below.rstrip(".:")) if p]
    data = facts.below_c(facts.data_folder).split("/")
    transfer = facts.below_c(facts.transfer_folder).split("/")
    ours = "." + facts.transfer_file_name + ".project1-"
    if not parts:
        return None  # the drive itself
    for folder in (data, transfer):
        if parts[:len(parts)] == folder[:len(parts)] and len(parts) <= len(folder):
            return None  # the folder, or a folder above it
    if parts[:len(data)] == data:
        return None
    if parts[:len(transfer)] == transfer and len(parts) == len(transfer) + 1 and (
            parts[-1] == facts.transfer_file_name or parts[-1].startswith(ours)):
        return None
    return "a path the program does not use"


def check_paths(facts, found):
    problems = []
    for text in found:
        for number, line in text.lines():
            for match in WINDOWS_PATH.finditer(line):
                why = path_problem(facts, match.group(0)[3:])
                if why:
                    problems.append(f"{text.name}:{number}: {match.group(0).rstrip('.:')}: {why}")
            for match in POSIX_PATH.finditer(line):
                rest = match.group(2)
                if text.kind == "markdown" and match.group(1) != "drive_c":
                    continue  # "drive" in prose
                why = path_problem(facts, rest)
                if why:
                    problems.append(f"{text.name}:{number}: {match.group(0).rstrip('.:')}: {why}")
    return problems


QUOTES = re.compile(r'"([^"\n]+)"|“([^”\n]+)”|„([^“\n]+)“')


def normal(text):
    return " ".join(text.casefold().rstrip(".").split())


def check_named(facts, found):
    """The program's texts of two words or more, named anywhere in a line, as they are but for
    case: a message whose one definition changed its capitals leaves them so in the texts. One
    that begins with a small letter is taken for prose."""
    texts = sorted((t for t in facts.program_texts() if len(t.split()) > 1), key=len,
                   reverse=True)
    patterns = [(t, re.compile(r"(?<!\w)" + r"\s+".join(map(re.escape, t.rstrip(".").split()))
                               + r"(?!\w)", re.I)) for t in texts]
    problems = []
    for text in found:
        for number, line in text.lines():
            for known, pattern in patterns:
                for match in pattern.finditer(line):
                    # In small letters it is prose ("the test runs out of memory"); a message
                    # begins with a capital.
                    if match.group(0)[0].islower():
                        continue
                    if " ".join(match.group(0).split()) != known.rstrip("."):
                        problems.append(f'{text.name}:{number}: "{match.group(0)}": the program '
                                        f'says "{known}"')
    return problems


def check_quotes(facts, found):
    """Quotes that are the program's texts but for case or a final full stop."""
    program = {normal(p): p for p in facts.program_texts()}
    problems = []
    for text in found:
        flat = " ".join(text.text.split("\n"))
        for match in QUOTES.finditer(flat):
            quoted = " ".join(next(q for q in match.groups() if q is not None).split())
            known = program.get(normal(quoted))
            if known is not None and quoted not in (known, known + "."):
                line = text.text.count("\n", 0, match.start()) + 1
                problems.append(f'{text.name}:{line}: "{quoted}": the program says "{known}"')
    return problems


def check_messages(facts, found):
    """Every message the box shows in every guide and page; what the program says on standard
    error in every page."""
    problems = []
    for text in found:
        if text.kind in ("guide", "page"):
            needed = facts.box_messages() + facts.box_lines
            if text.kind == "page":
                needed = needed + facts.stderr_messages()
            flat = " ".join(text.text.split())
            problems += [f'{text.name}: no "{m}"' for m in needed if " ".join(m.split()) not in flat]
    return problems


def check_widths(found):
    return [f"{text.name}:{number}: {len(line)} characters, more than {GUIDE_WIDTH}"
            for text in found if text.kind == "guide"
            for number, line in text.lines() if len(line) > GUIDE_WIDTH]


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


def check_all(root):
    """[(what, [problems])] of each check."""
    try:
        facts = Facts(root)
        found = texts(root)
    except Problem as error:
        return [("the facts and the texts can be read", [str(error)])]
    return [
        ("every path on C: in the texts is one the program uses", check_paths(facts, found)),
        ("every quoted text of the program's is the program's word for word",
         sorted(set(check_quotes(facts, found)) | set(check_named(facts, found)))),
        ("every guide and manual page names every message the error box shows",
         check_messages(facts, found)),
        (f"no line of a guide is longer than {GUIDE_WIDTH} characters", check_widths(found)),
    ]


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "--header":
            write_if_changed(argv[2], header(Facts()))
            return 0
        if len(argv) == 3 and argv[1] == "--cmake":
            write_if_changed(argv[2], cmake(Facts()))
            return 0
        if len(argv) in (3, 4) and argv[1] == "--fill":
            with open(argv[2], encoding="utf-8") as f:
                text = f.read()
            sys.stdout.buffer.write(fill(text, Facts(), man=argv[3:] == ["--man"]).encode())
            return 0
        if len(argv) == 2 and argv[1] == "--shell":
            sys.stdout.write(shell(Facts()))
            return 0
    except (Problem, OSError) as error:
        print(f"tools/facts.py: {error}", file=sys.stderr)
        return 1
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print(__doc__, file=sys.stderr)
        return 2
    return report(check_all(root_of(argv[1] if len(argv) == 2 else None)))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
