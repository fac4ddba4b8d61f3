#!/usr/bin/python3
"""Checks the guides and manual pages in other languages against the English ones, from the
sources alone (no build): in src/project1/resources, a language <lang> has its guide for
Windows users <NAME>.<lang>.txt.in, its "What's new" whats-new.<lang>.in, its manual page
project1.<lang>.1.in, its lines in the desktop entry (GenericName[<lang>], Comment[<lang>],
Keywords[<lang>]) and the words its spelling check lets pass, spelling.<lang>.txt.

  - Every message of the error box (the list under DIAGNOSTICS in the English manual page,
    and the two lines that follow the reason) is in every guide, English included, word for
    word in English; every manual page also has the messages on standard error.
  - The "What's new" names the version of project() in CMakeLists.txt, the changelog's newest,
    and has its points in the same order: as many, and each naming the same program texts (in
    straight double quotes, or in the language's own „…“), numbers, file names and platform
    ("Linux:") as the changelog's.
  - The texts pass the language's hunspell dictionary, after what is not prose in that
    language is taken out: the program's English texts in straight double quotes or in „…“ (in
    a manual page, also the words that have bold in them: the program's texts, commands, names of
    variables), paths, file names, numbers, options, words in capitals (abbreviations,
    constants), words with capitals inside (names such as SmartScreen), words in another
    script (the letter tables' Russian letters) and what the letter tables turn letters into.
    What is left and still unknown must be in spelling.<lang>.txt, each word there needed by
    the texts.

A translation may quote the program's texts as its language quotes (Czech „Setup“): a quotation
in „…“ is one of them when it is word for word a text the English sources quote as the
program's: in straight double quotes in the English guide or the changelog, in “…” in the
English manual page, or a message there. Any other „…“ is the language's own words.

Manual pages are read as groff renders them for man; the desktop entry as GLib reads it.

  - Every guide lists the guides in the zip (see "The guides' list of guides" below), and no
    two guides, nor a guide and another file of the zip, have one name in the zip.

  tools/translations.py [<source folder>]
  tools/translations.py --files <resources folder>
  tools/translations.py --guide <resources folder> <guide>
  tools/translations.py --whats-new <changelog or "What's new">

Says "ok" or "not ok" for each check, with the reasons, and exits 1 when one is not ok. With
--files, lists the files in other languages instead, one a line: "<kind> <language> <file>",
and for a guide the name it has in the zip; the build and tools/common.sh take them from here.
With --guide, writes the guide with its list of guides and its facts filled in, for the build
to fill in the rest; with --whats-new, a guide's "What's new": the newest entry's points that
concern Windows users (all but those that begin with "Linux:").
"""

import functools
import glob
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts as program_facts  # noqa: E402  pylint: disable=wrong-import-position

RESOURCES = os.path.join("src", "project1", "resources")
# The files in other languages, by their names: each kind's name, its <NAME> (or fixed part)
# and language in its two groups. A file of such a name whose language or NAME is not of the
# form below is refused, not passed over.
KINDS = {"guide": r"([^.]+)\.([^.]+)\.txt\.in", "whats_new": r"(whats-new)\.([^.]+)\.in",
         "page": r"(project1)\.([^.]+)\.1\.in", "spelling": r"(spelling)\.([^.]+)\.txt"}
LANGUAGE = r"[a-z]{2,3}(?:_[A-Z]{2})?"
NAME = r"[A-Za-z0-9_-]+"  # in ASCII: Explorer on older Windows garbles others inside a zip
# The desktop entry's keys that each language has.
DESKTOP_KEYS = ("GenericName", "Comment", "Keywords")
# The English guide, and the zip's other files, whose names no guide in another language may
# take. Windows compares names without regard to case.
ENGLISH_GUIDE = "README.txt.in"
ZIP_FILES = {"README.txt": ENGLISH_GUIDE, "LICENSE.txt": "the licence",
             "THIRD-PARTY-NOTICES.txt": "the third-party notices", "project1.exe": "the program"}


class Problem(Exception):
    """A source that the checks cannot read: its fault is the check's answer."""


def filled(resources, text, man=False):
    """A template's text with the facts it names filled in ({{...}}, tools/facts.py), as the
    build fills them in: from the facts of the source tree the resources folder is in."""
    if "{{" not in text:
        return text
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(resources))))
    try:
        return program_facts.fill(text, program_facts.Facts(root), man=man)
    except program_facts.Problem as error:
        raise Problem(str(error)) from None


def source(path):
    """A guide's or a "What's new"'s text, its facts filled in."""
    with open(path, encoding="utf-8") as f:
        return filled(os.path.dirname(path), f.read())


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


def guide_text(resources, template):
    """A guide without its first line, the list of guides and the facts filled in (see
    above)."""
    entries = guide_entries(resources)
    with open(os.path.join(resources, template), encoding="utf-8") as f:
        lines = f.read().split("\n")[1:]
    if GUIDE_ENTRY not in lines or not any(GUIDE_FILE in line for line in lines):
        raise Problem(f"{template}: no list of the other guides (a line {GUIDE_ENTRY}) or of "
                      f"the guides in the zip (a line with {GUIDE_FILE})")
    out = []
    for line in lines:
        if line == GUIDE_ENTRY:
            out += [entry for other, _, _, entry in entries if other != template]
        elif GUIDE_FILE in line:
            field = re.search(re.escape(GUIDE_FILE) + " *", line).group()
            for _, zip_name, language, _ in entries:
                out.append(line.replace(field, zip_name.ljust(len(field) - 1) + " ")
                           .replace(GUIDE_LANGUAGE, language))
        else:
            out.append(line)
    return filled(resources, "\n".join(out))


# --- Manual pages ----------------------------------------------------------------------------

# The indent of a page's paragraphs: less is a heading (or the page's header and footer).
INDENT = 7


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


def indent(line):
    return len(line) - len(line.lstrip(" "))


def section(page, heading):
    """The lines of a rendered page's section (or subsection) with that heading."""
    starts = [n for n, (line, _) in enumerate(page)
              if line.strip() == heading and indent(line) < INDENT]
    if not starts:
        raise Problem(f"no section {heading}")
    level, lines = indent(page[starts[0]][0]), []
    for line, fonts in page[starts[0] + 1:]:
        if line.strip() and indent(line) <= level:
            break
        lines.append((line, fonts))
    return lines


def text_of(page):
    return "\n".join(line for line, _ in page)


def flat(text):
    return " ".join(text.split())


def english_messages(page):
    """The error box's messages, the two lines that follow them in the box, and the messages
    on standard error, as the English manual page (rendered) gives them: the tags of
    DIAGNOSTICS's list (a paragraph that starts in bold, up to where bold and italic end)
    before the first paragraph after them that is no tag, and those after it; and the lines
    set in first in the subsection "The error box"."""
    box, stderr, after = [], [], False
    for line, fonts in section(page, "DIAGNOSTICS"):
        tag = re.match(rf" {{{INDENT}}}[BJ][BIJ ]*", fonts)
        if tag:
            (stderr if after else box).append(flat(line[:tag.end()]))
        elif box and indent(line) == INDENT:
            after = True
    box_lines = []
    for line, _ in section(page, "The error box"):
        if line.strip() and indent(line) > INDENT:
            box_lines.append(flat(line))
        elif box_lines:
            break
    if not box or not stderr or not box_lines:
        raise Problem("DIAGNOSTICS lists no messages of the box, or none on standard error, or "
                      '"The error box" sets in no lines')
    return box + box_lines, stderr


def page_prose(page):
    """A rendered page without the words that have bold in them, the words of its headings (and
    header and footer) that man sets in capitals in small letters: what the spelling check reads
    of it. A heading's other words keep their case, so that a name in one ("Wine") stays one."""
    lines = []
    for line, fonts in page:
        if indent(line) < INDENT:
            lines.append(" ".join(word.lower() if word.isupper() else word
                                  for word in line.split()))
        else:
            lines.append(" ".join(word for word, font in zip(line.split(), fonts.split())
                                  if not re.search("[BJ]", font)))
    return "\n".join(lines)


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


def newest_entry(text):
    """The version and the points of a changelog's first entry (entry_points), each flat."""
    version, points = entry_points(text)
    return version, [" ".join([point[0][4:].strip()] + [line.strip() for line in point[1:]])
                     for point in points]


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


# A quotation as Czech and its neighbours write it: „…“.
LOW_QUOTED = r"„([^“”]*)[“”]"


def program_quotes(text, program):
    """The quotations in „…“ of a translated text that are the program's texts."""
    return {flat(quoted) for quoted in re.findall(LOW_QUOTED, text)} & program


def without_program_quotes(text, program):
    """The text with its quotations in „…“ that are the program's texts taken out."""
    return re.sub(LOW_QUOTED, lambda m: " " if flat(m.group(1)) in program else m.group(), text)


def marks(point, translation=False, program=frozenset()):
    """What a point names that no translation changes: the program's texts in straight double
    quotes (in a translation also in „…“, those that are among `program`), numbers (and
    versions), file names, and the platform it starts with ("Linux:").
    In a translation a comma between digits is a decimal comma: Czech "1,5 s" names 1.5, as
    the English "1.5 s" does. A comma and a space part numbers ("1, 2 a 4"), and so does the
    space that groups thousands ("1 000", named as the English "1,000" is: 1 and 000)."""
    quoted = program_quotes(point, program) if translation else set()
    rest = re.sub(r'"[^"]*"', " ", without_program_quotes(point, quoted))
    platform = re.match(r"\w+:", point)
    number = r"\d+(?:[.,]\d+)*" if translation else r"\d+(?:\.\d+)*"
    return ({flat(text) for text in re.findall(r'"([^"]*)"', point)} | quoted
            | {n.replace(",", ".") for n in re.findall(number, rest)}
            | set(re.findall(r"[A-Za-z][\w-]*\.[A-Za-z]{2,4}\b", rest))
            | ({platform.group()} if platform else set()))


def project_version(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"project\(project1\s+VERSION\s+([0-9.]+)", f.read())
    if not match:
        raise Problem("CMakeLists.txt: no project(project1 VERSION ...)")
    return match.group(1)


# --- Spelling --------------------------------------------------------------------------------

# A word of code, a path, a file name, a number or an option, not prose: /, \, @, %, =, _, ~,
# a digit, a dot inside, or a - or . in front.
NOT_PROSE = re.compile(r"[\\/@%=_~0-9]|\w\.\w|^[-.]")
PUNCTUATION = "\"'„“”‚‘’()[]{}<>.,;:!?…–—-*•"


def prose_words(text):
    """The words of a text that a dictionary can judge (see the top of this file)."""
    words = []
    for token in text.split():
        if NOT_PROSE.search(token):
            continue
        word = token.strip(PUNCTUATION)
        letters = [c for c in word if c.isalpha()]
        if len(word) < 2 or not letters:
            continue
        if word.isupper() or any(c.isupper() for c in word[1:]):
            continue
        if any(not unicodedata.name(c, "").startswith("LATIN") for c in letters):
            continue
        words.append(word)
    return words


def guide_prose(text, program=frozenset()):
    """A text without the program's English texts (in straight double quotes, or in „…“ those
    among `program`), the placeholders that the build fills in and what the letter tables turn
    letters into."""
    text = re.sub(r"@[A-Z0-9_]+@", " ", text)
    if text.count('"') % 2:
        raise Problem("a straight double quote without its pair")
    text = re.sub(r'"[^"]*"', " ", text)
    text = without_program_quotes(text, program)
    return re.sub(r"->\s*\S+", " ", text)


def dictionary(language):
    found = sorted(glob.glob(f"/usr/share/hunspell/{language}_*.dic")
                   + glob.glob(f"/usr/share/hunspell/{language}.dic"))
    if not found:
        raise Problem(f"no hunspell dictionary for {language} in /usr/share/hunspell "
                      f"(Debian: hunspell-{language})")
    return found[0][:-len(".dic")]


@functools.lru_cache(maxsize=None)
def unknown_words(words, language):
    """The words (a tuple) that the language's dictionary does not know: one run of hunspell,
    whose start (loading the dictionary) costs most of the time."""
    result = subprocess.run(["hunspell", "-d", dictionary(language), "-i", "UTF-8", "-l"],
                            input="\n".join(words) + "\n", capture_output=True, text=True,
                            check=True)
    return frozenset(result.stdout.split())


def allowed_words(path):
    """The words a language's spelling check lets pass: one a line, # starts a comment."""
    if not os.path.exists(path):
        return set()
    with open(path, encoding="utf-8") as f:
        return {line.split("#")[0].strip() for line in f} - {""}


def desktop_values(path, language):
    """{key: value} of the keys in that language of the desktop entry's group [Desktop Entry]."""
    try:
        from gi.repository import GLib  # pylint: disable=import-outside-toplevel
    except ImportError:
        raise Problem(f"GLib's key-file parser is not at hand to {sys.executable}: run this "
                      "with the system's /usr/bin/python3, with Debian's python3-gi") from None
    entry, group, suffix = GLib.KeyFile(), "Desktop Entry", f"[{language}]"
    try:
        entry.load_from_file(path, GLib.KeyFileFlags.KEEP_TRANSLATIONS)
        return {key[:-len(suffix)]: entry.get_string(group, key)
                for key in entry.get_keys(group)[0] if key.endswith(suffix)}
    except GLib.Error as error:
        raise Problem(f"{os.path.basename(path)}: {error.message}") from None


# --- The checks ------------------------------------------------------------------------------

def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def check_all(root):
    """[(what, [problems])] for each check."""
    resources = os.path.join(root, RESOURCES)
    results = []

    def run(what, check):
        try:
            results.append((what, check()))
        except (Problem, OSError, subprocess.CalledProcessError) as e:
            results.append((what, [str(e)]))

    def path(files, kind):
        return os.path.join(resources, files[kind])

    page = functools.cache(lambda name: render(os.path.join(resources, name)))

    @functools.cache
    def program():
        """The program's texts, as the English sources quote them (see the top)."""
        english = page("project1.1.in")
        box, stderr = english_messages(english)
        quoted = [source(os.path.join(resources, name)) for name in (ENGLISH_GUIDE, "changelog.in")]
        return frozenset(box + stderr
                         + [flat(q) for text in quoted for q in re.findall(r'"([^"]*)"', text)]
                         + [flat(q) for q in re.findall(r"“([^”]*)”", text_of(english))])

    found = {}

    def named():
        found.update(languages(resources))
        return []

    def files_present(language, files):
        names = {"guide": f"<NAME>.{language}.txt.in", "whats_new": f"whats-new.{language}.in",
                 "page": f"project1.{language}.1.in"}
        problems = [f"no {name}" for kind, name in names.items() if kind not in files]
        values = desktop_values(os.path.join(resources, "project1.desktop"), language)
        problems += [f"project1.desktop has no {key}[{language}]"
                     for key in DESKTOP_KEYS if not values.get(key)]
        return problems

    def messages_in(language, files):
        box, stderr = english_messages(page("project1.1.in"))
        texts = [("README.txt.in", source(os.path.join(resources, "README.txt.in")), box)]
        if language:
            texts = [(files["guide"], source(path(files, "guide")), box),
                     (files["page"], text_of(page(files["page"])), box + stderr)]
        return [f'{name}: no "{m}"' for name, text, messages in texts
                for m in messages if m not in flat(text)]

    def whats_new(files):
        version = project_version(root)
        changelog_version, changelog_points = newest_entry(
            read(os.path.join(resources, "changelog.in")))
        problems = []
        if changelog_version != "@PROJECT_VERSION@":
            problems.append(f"changelog.in: the newest entry is {changelog_version}, "
                            "not @PROJECT_VERSION@ (the version of project())")
        name = files["whats_new"]
        try:
            own_version, own_points = newest_entry(read(path(files, "whats_new")))
        except Problem as e:
            raise Problem(f"{name}: {e}") from e
        if own_version != version:
            problems.append(f"{name}: version {own_version}, but project() says {version}")
        if len(own_points) != len(changelog_points):
            problems.append(f"{name}: {len(own_points)} points, but the changelog's newest "
                            f"entry has {len(changelog_points)}")
            return problems
        for number, (own, theirs) in enumerate(zip(own_points, changelog_points), start=1):
            own_marks = marks(own, translation=True, program=program())
            their_marks = marks(theirs)
            if own_marks != their_marks:
                problems.append(f"{name}: point {number} names {sorted(own_marks)}, but the "
                                f"changelog's names {sorted(their_marks)}")
        return problems

    def spelling(language, files):
        desktop = desktop_values(os.path.join(resources, "project1.desktop"), language)
        texts = [(files["guide"], guide_prose(source(path(files, "guide")), program())),
                 (files["whats_new"],
                  guide_prose("\n".join(newest_entry(source(path(files, "whats_new")))[1]),
                              program())),
                 (files["page"], guide_prose(page_prose(page(files["page"])), program())),
                 ("project1.desktop", "\n".join(v.replace(";", " ") for v in desktop.values()))]
        allowed = allowed_words(os.path.join(resources, files.get("spelling", "-")))
        words = {name: prose_words(text) for name, text in texts}
        unknown = unknown_words(tuple(sorted(set().union(*words.values()))), language)
        problems = [f"{name}: {word}" for name, _ in texts
                    for word in sorted(set(words[name]) & unknown - allowed)]
        problems += [f"spelling.{language}.txt: {word} is allowed but no text needs it"
                     for word in sorted(allowed - unknown)]
        return problems

    def guides_listed():
        for template, _, _, _ in guide_entries(resources):
            guide_text(resources, template)
        return []

    run("the files in other languages, by their names", named)
    run("README.txt.in has every message of the error box", lambda: messages_in(None, {}))
    run("each guide lists the guides in the zip", guides_listed)
    for language, files in sorted(found.items()):
        run(f"{language}: a guide, a \"What's new\", a manual page and the desktop entry's lines",
            lambda language=language, files=files: files_present(language, files))
        if all(kind in files for kind in ("guide", "whats_new", "page")):
            run(f"{language}: the guide and the manual page have every message, in English",
                lambda language=language, files=files: messages_in(language, files))
            run(f"{language}: \"What's new\" in step with the changelog",
                lambda files=files: whats_new(files))
            run(f"{language}: spelling",
                lambda language=language, files=files: spelling(language, files))
    return results


def list_files(resources):
    """The files in other languages, for the build and the shell tools (see the top)."""
    for language, files in sorted(languages(resources).items()):
        for kind, name in sorted(files.items()):
            print(kind, language, name, *[zip_name_of(name)] * (kind == "guide"))


def main(argv):
    if (len(argv) == 3 and argv[1] in ("--files", "--whats-new")) or (
            len(argv) == 4 and argv[1] == "--guide"):
        try:
            if argv[1] == "--files":
                list_files(argv[2])
            elif argv[1] == "--whats-new":
                with open(argv[2], encoding="utf-8") as f:
                    sys.stdout.buffer.write(guide_news(f.read()).encode("utf-8"))
            else:
                sys.stdout.buffer.write(guide_text(argv[2], argv[3]).encode("utf-8"))
            return 0
        except (Problem, OSError) as e:
            print(f"tools/translations.py: {e}", file=sys.stderr)
            return 1
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    return program_facts.report(check_all(root))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
