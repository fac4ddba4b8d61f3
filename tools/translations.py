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
    and has as many points as the changelog's newest entry.
  - The texts pass the language's hunspell dictionary, after what is not prose in that
    language is taken out: the program's English texts in straight double quotes (in a manual
    page, what is set in bold: the program's texts, commands, names of variables), paths, file
    names, numbers, options, words in capitals (abbreviations, constants), words with capitals
    inside (names such as SmartScreen), words in another script (the letter tables' Russian
    letters) and what the letter tables turn letters into. What is left and still unknown must
    be in spelling.<lang>.txt, each word there needed by the texts.

  tools/translations.py [<source folder>]

Says "ok" or "not ok" for each check, with the reasons, and exits 1 when one is not ok.
"""

import functools
import glob
import os
import re
import subprocess
import sys
import unicodedata

RESOURCES = os.path.join("src", "project1", "resources")
LANGUAGE = r"[a-z]{2,3}(?:_[A-Z]{2})?"
# The desktop entry's keys that each language has.
DESKTOP_KEYS = ("GenericName", "Comment", "Keywords")


class Problem(Exception):
    """A source that the checks cannot read: its fault is the check's answer."""


# --- Manual pages ----------------------------------------------------------------------------

# Font macros: each argument in the fonts named, in turn; the one-letter ones set all their
# arguments in one font, separated by spaces.
FONT_MACROS = {"B", "I", "R", "BI", "BR", "IB", "IR", "RB", "RI"}
# Requests and macros that only lay out the text: their arguments are no text.
LAYOUT_MACROS = {"PP", "LP", "P", "TP", "IP", "RS", "RE", "br", "sp", "nh", "ad", "in", "HP"}
NAMED_CHARACTERS = {"lq": "\u201c", "rq": "\u201d", "Bq": "\u201e", "bq": "\u201a",
                    "dq": '"', "aq": "'", "bu": "\u2022", "em": "\u2014", "en": "\u2013",
                    "ti": "~", "ha": "^", "rs": "\\"}


def macro_arguments(rest):
    """The arguments of a macro line after its name: separated by spaces, a quoted argument
    may hold spaces, and "" inside it is one quote."""
    args, i = [], 0
    while i < len(rest):
        if rest[i] == " ":
            i += 1
        elif rest[i] == '"':
            i += 1
            arg = []
            while i < len(rest):
                if rest[i] == '"':
                    if rest[i + 1:i + 2] == '"':
                        arg.append('"')
                        i += 2
                        continue
                    i += 1
                    break
                arg.append(rest[i])
                i += 1
            args.append("".join(arg))
        else:
            end = rest.find(" ", i)
            end = len(rest) if end < 0 else end
            args.append(rest[i:end])
            i = end
    return args


def inline_text(line, drop_bold):
    """A line with its escapes read: font changes (whose bold text becomes a space when
    drop_bold), named characters, hyphens and spaces."""
    out, font, previous, i = [], "R", "R", 0
    while i < len(line):
        c = line[i]
        if c != "\\":
            out.append(" " if drop_bold and font == "B" else c)
            i += 1
            continue
        e = line[i + 1:i + 2]
        if e == "f":
            name = line[i + 2:i + 3]
            if name == "[":
                end = line.index("]", i)
                name, i = line[i + 3:end] or "P", end + 1
            else:
                i += 3
            font, previous = (previous, font) if name == "P" else (name, font)
            continue
        if e == "(":
            name, i = line[i + 2:i + 4], i + 4
            if name not in NAMED_CHARACTERS:
                raise Problem(f"unknown character \\({name}")
            text = NAMED_CHARACTERS[name]
        elif e == "[":
            end = line.index("]", i)
            name, i = line[i + 2:end], end + 1
            if re.fullmatch(r"u[0-9A-F]{4,5}", name):
                text = chr(int(name[1:], 16))
            elif name in NAMED_CHARACTERS:
                text = NAMED_CHARACTERS[name]
            else:
                raise Problem(f"unknown character \\[{name}]")
        elif e in ("-", "e", "~", " ", "&", "c", "%"):
            text = {"-": "-", "e": "\\", "~": " ", " ": " "}.get(e, "")
            i += 2
        else:
            raise Problem(f"unknown escape \\{e} in: {line}")
        out.append(" " * len(text) if drop_bold and font == "B" else text)
    return "".join(out)


def roff_text(source, drop_bold=False):
    """The text of a manual page as its reader sees it, line by line, without the layout.
    With drop_bold, what is set in bold is left out and the headings are in small letters, for
    the spelling check."""
    lines = []
    for line in source.split("\n"):
        if line.startswith(('.\\"', "'\\\"", '\\"')):
            continue
        if line.startswith((".", "'")):
            name, _, rest = line[1:].partition(" ")
            args = macro_arguments(rest)
            if name in FONT_MACROS:
                if drop_bold and name in ("BI", "IB"):
                    # Literal text with a placeholder in it, a path or a message: no prose.
                    args = [" " * len(arg) for arg in args]
                if len(name) == 1:
                    line = f"\\f{name}{' '.join(args)}"
                else:
                    line = "".join(f"\\f{name[n % 2]}{arg}" for n, arg in enumerate(args))
                line += "\\fR"
            elif name in ("SH", "SS", "TH"):
                line = " ".join(args)
                if drop_bold:
                    line = line.lower()
            elif name in LAYOUT_MACROS:
                line = ""
            else:
                raise Problem(f"unknown request .{name}")
        lines.append(inline_text(line, drop_bold))
    return "\n".join(lines)


def section(source, heading, macro="SH"):
    """The lines of a manual page's section (or subsection) with that heading."""
    lines = source.split("\n")
    headings = [n for n, line in enumerate(lines)
                if line.startswith(f".{macro} ")
                and macro_arguments(line[len(macro) + 2:]) == [heading]]
    if not headings:
        raise Problem(f"no .{macro} {heading}")
    start = headings[0] + 1
    end = start
    while end < len(lines) and not lines[end].startswith((".SH ", f".{macro} ")):
        end += 1
    return lines[start:end]


def flat(text):
    return " ".join(text.split())


def english_messages(page):
    """The error box's messages, the two lines that follow them in the box, and the messages
    on standard error, as the English manual page gives them: the tags of DIAGNOSTICS's list
    before its first paragraph break and after it, and the block set in from the subsection
    "The error box"."""
    box, stderr, seen_paragraph = [], [], False
    lines = section(page, "DIAGNOSTICS")
    for n, line in enumerate(lines):
        if line.startswith(".PP"):
            seen_paragraph = True
        elif line.startswith(".TP") and n + 1 < len(lines):
            (stderr if seen_paragraph else box).append(flat(roff_text(lines[n + 1])))
    lines = section(page, "The error box", "SS")
    if ".RS" not in lines or ".RE" not in lines:
        raise Problem('no block set in (.RS) in "The error box"')
    block = lines[lines.index(".RS") + 1:lines.index(".RE")]
    box_lines = [flat(roff_text(line)) for line in block if not line.startswith(".br")]
    if not box or not stderr or not box_lines:
        raise Problem("DIAGNOSTICS lists no messages of the box, or none on standard error")
    return box + box_lines, stderr


# --- Changelogs ------------------------------------------------------------------------------

def newest_entry(text):
    """The version and the number of points of a changelog's first entry: the version in
    parentheses on its first line, the points each a line that starts with "  * "."""
    match = re.match(r"[^\n(]*\(([^)\n]+)\)[^\n]*\n", text)
    if not match:
        raise Problem("the first line names no version in parentheses")
    points = 0
    for line in text[match.end():].split("\n"):
        if line.startswith(" -- ") or re.match(r"\S", line):
            break
        points += line.startswith("  * ")
    return match.group(1), points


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


def guide_prose(text):
    """A text without the program's English texts (in straight double quotes), the
    placeholders that the build fills in and what the letter tables turn letters into."""
    text = re.sub(r"@[A-Z0-9_]+@", " ", text)
    if text.count('"') % 2:
        raise Problem("a straight double quote without its pair")
    text = re.sub(r'"[^"]*"', " ", text)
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
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            match = re.fullmatch(rf"(\w+)\[{language}\]", key)
            if match:
                values[match.group(1)] = value
    return values


# --- The checks ------------------------------------------------------------------------------

def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def languages(resources):
    """Each language of the resources and its files, by their names."""
    found = {}
    patterns = {"guide": rf"[A-Za-z0-9_-]+\.({LANGUAGE})\.txt\.in",
                "whats_new": rf"whats-new\.({LANGUAGE})\.in",
                "page": rf"project1\.({LANGUAGE})\.1\.in",
                "spelling": rf"spelling\.({LANGUAGE})\.txt"}
    for name in sorted(os.listdir(resources)):
        for kind, pattern in patterns.items():
            match = re.fullmatch(pattern, name)
            if match:
                found.setdefault(match.group(1), {})[kind] = os.path.join(resources, name)
    return found


def check_all(root):
    """[(what, [problems])] for each check."""
    resources = os.path.join(root, RESOURCES)
    results = []

    def run(what, check):
        try:
            results.append((what, check()))
        except Problem as e:
            results.append((what, [str(e)]))
        except (OSError, subprocess.CalledProcessError) as e:
            results.append((what, [str(e)]))

    english_page = read(os.path.join(resources, "project1.1.in"))
    found = languages(resources)

    def files_present(language, files):
        missing = [kind for kind in ("guide", "whats_new", "page") if kind not in files]
        names = {"guide": f"<NAME>.{language}.txt.in", "whats_new": f"whats-new.{language}.in",
                 "page": f"project1.{language}.1.in"}
        problems = [f"no {names[kind]}" for kind in missing]
        values = desktop_values(os.path.join(resources, "project1.desktop"), language)
        problems += [f"project1.desktop has no {key}[{language}]"
                     for key in DESKTOP_KEYS if not values.get(key)]
        return problems

    def messages_in(language, files):
        box, stderr = english_messages(english_page)
        problems = []
        texts = [("README.txt.in", flat(read(os.path.join(resources, "README.txt.in"))), box)]
        if language:
            texts = [(os.path.basename(files["guide"]), flat(read(files["guide"])), box),
                     (os.path.basename(files["page"]),
                      flat(roff_text(read(files["page"]))), box + stderr)]
        for name, text, messages in texts:
            problems += [f'{name}: no "{m}"' for m in messages if m not in text]
        return problems

    def whats_new(files):
        version = project_version(root)
        changelog_version, changelog_points = newest_entry(
            read(os.path.join(resources, "changelog.in")))
        problems = []
        if changelog_version != "@PROJECT_VERSION@":
            problems.append(f"changelog.in: the newest entry is {changelog_version}, "
                            "not @PROJECT_VERSION@ (the version of project())")
        name = os.path.basename(files["whats_new"])
        try:
            own_version, own_points = newest_entry(read(files["whats_new"]))
        except Problem as e:
            raise Problem(f"{name}: {e}") from e
        if own_version != version:
            problems.append(f"{name}: version {own_version}, but project() says {version}")
        if own_points != changelog_points:
            problems.append(f"{name}: {own_points} points, but the changelog's newest entry "
                            f"has {changelog_points}")
        return problems

    def spelling(language, files):
        texts = [(os.path.basename(files["guide"]), guide_prose(read(files["guide"]))),
                 (os.path.basename(files["whats_new"]),
                  guide_prose(read(files["whats_new"]).split("\n", 1)[1])),
                 (os.path.basename(files["page"]),
                  guide_prose(roff_text(read(files["page"]), True))),
                 ("project1.desktop", "\n".join(
                     v.replace(";", " ") for v in
                     desktop_values(os.path.join(resources, "project1.desktop"),
                                    language).values()))]
        allowed = allowed_words(files.get("spelling", ""))
        words = {name: prose_words(text) for name, text in texts}
        unknown = unknown_words(tuple(sorted(set().union(*words.values()))), language)
        problems, used = [], unknown & allowed
        for name, _ in texts:
            problems += [f"{name}: {word}" for word in sorted(set(words[name]) & unknown
                                                               - allowed)]
        problems += [f"spelling.{language}.txt: {word} is allowed but no text needs it"
                     for word in sorted(allowed - used)]
        return problems

    run("README.txt.in has every message of the error box", lambda: messages_in(None, {}))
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


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    failed = 0
    for what, problems in check_all(root):
        print(("not ok - " if problems else "ok - ") + what)
        for problem in problems:
            print(f"    {problem}")
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
