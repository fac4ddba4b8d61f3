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
in „…“ is one of them when it is a text of the program's from its one definition
(src/facts/facts.json), words of one as they stand in it (the box's „Cancel“), or one with its
value filled in („Unknown Run-Time error : 1016“). Any other „…“ is the language's own words.

Manual pages are read as groff renders them for man; the desktop entry as GLib reads it.

  - Every guide lists the guides in the zip (see "The guides' list of guides" in
    tools/texts.py), and no two guides, nor a guide and another file of the zip, have one name
    in the zip.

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

The files' names, the guides' list of guides, the rendering of manual pages, the changelog's
newest entry and the facts filled in are tools/texts.py's, which tools/facts.py shares.
"""

import functools
import glob
import os
import re
import subprocess
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from texts import (  # noqa: E402  pylint: disable=wrong-import-position
    RESOURCES, Facts, Problem, entry_points, guide_entries, guide_news, guide_text,
    languages, project_version, read, render, report, source, zip_name_of)

# The desktop entry's keys that each language has.
DESKTOP_KEYS = ("GenericName", "Comment", "Keywords")


# --- Manual pages ----------------------------------------------------------------------------

# The indent of a page's paragraphs: less is a heading (or the page's header and footer).
INDENT = 7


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

def newest_entry(text):
    """The version and the points of a changelog's first entry (entry_points), each flat."""
    version, points = entry_points(text)
    return version, [" ".join([point[0][4:].strip()] + [line.strip() for line in point[1:]])
                     for point in points]


# A quotation as Czech and its neighbours write it: „…“.
LOW_QUOTED = r"„([^“”]*)[“”]"


def of_program(quoted, program):
    """Whether a quotation is the program's: one of its texts, words of one as they stand in it
    (the box's „Cancel“ of "Press Cancel to kill the program."), or one with its value filled in
    (the code of "Unknown Run-Time error : %3.3d", a path for "%s")."""
    quoted = flat(quoted)
    for text in program:
        if quoted == text or re.search(r"(?<!\w)" + re.escape(quoted) + r"(?!\w)", text):
            return True
        pattern = re.escape(text).replace("%3\\.3d", r"\d{3,}").replace("NNN", r"\d{3,}")
        if pattern != re.escape(text) and re.fullmatch(pattern.replace("%s", ".+"), quoted):
            return True
    return False


def program_quotes(text, program):
    """The quotations in „…“ of a translated text that are the program's texts."""
    return {flat(quoted) for quoted in re.findall(LOW_QUOTED, text) if of_program(quoted, program)}


def without_program_quotes(text, program):
    """The text with its quotations in „…“ that are the program's texts taken out."""
    return re.sub(LOW_QUOTED, lambda m: " " if of_program(m.group(1), program) else m.group(),
                  text)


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
        """The program's texts, from their one definition (see the top)."""
        return frozenset(flat(text) for text in Facts(root).program_texts())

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
    return report(check_all(root))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
