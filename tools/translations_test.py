#!/usr/bin/python3
"""Tests of translations.py: its reading of manual pages (rendered by the real groff) and texts,
and its checks on a small source tree in English and Czech that each case spoils in one place.
The spelling cases use the real Czech dictionary (hunspell-cs), the desktop entry the real
GLib."""

import contextlib
import gzip
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import unittest.mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import translations as tr  # noqa: E402
import texts  # noqa: E402

ENGLISH_PAGE = r""".TH PROJECT1 1 "December 2026" "project1 @PROJECT_VERSION@" "User Commands"
.SH NAME
project1 \- move a record
.SH DESCRIPTION
.SS "The error box"
It shows the reason and the two lines
.PP
.RS
Press OK to ignore and risk data corruption.
.br
Press Cancel to kill the program.
.RE
.SH DIAGNOSTICS
The error box shows one of the following messages.
.TP
.B Disk Full
Free some space.
.TP
.BI "Unknown Run\-Time error : " NNN
Any other failure.
.TP
.B Halt
A message shorter than the indent.
.PP
On standard error:
.TP
.B project1: cannot open the display (is DISPLAY set?)
Run it from a desktop session.
.SH "SEE ALSO"
.BR wine (1)
"""

ENGLISH_GUIDE = """English: the guide is @PROJECT1_GUIDE_FILE@.
project1 @PROJECT_VERSION@

@PROJECT1_GUIDE_ENTRY@

  @PROJECT1_GUIDE_FILE@  a guide: @PROJECT1_GUIDE_LANGUAGE@

Disk Full
  Free some space. Press OK to ignore and risk data corruption. Press
  Cancel to kill the program.

Unknown Run-Time error : NNN
  Another problem.

Halt
  Stopped.
"""

CHANGELOG = """project1 (@PROJECT_VERSION@) unstable; urgency=medium

  * The first point, which goes on
    over two lines.
  * The second point, "Setup".

 -- someone  Tue, 15 Dec 2026 22:00:00 +0000

project1 (1.0.0) unstable; urgency=medium

  * First release.

 -- someone  Tue, 15 Dec 2026 12:00:00 +0000
"""

CZECH_GUIDE = """Česky: návod je @PROJECT1_GUIDE_FILE@.
project1 @PROJECT_VERSION@ – návod

@PROJECT1_GUIDE_ENTRY@

  @PROJECT1_GUIDE_FILE@  návod: @PROJECT1_GUIDE_LANGUAGE@

Co je nového ve verzi @PROJECT1_WHATS_NEW_VERSION@

@PROJECT1_WHATS_NEW@

Když se něco nepovede, okno ukáže důvod a řádky "Press OK to ignore and
risk data corruption." a "Press Cancel to kill the program.". Program
uložený v C:\\WooFqDaz9\\DatZData.txt nezmění soubor NAVOD.txt.

"Disk Full" (disk je plný)
  Uvolněte místo na disku a klikněte na „Storno“.

"Unknown Run-Time error : NNN" (neznámá chyba)
  Jiný problém. Písmena se mění takto: Щ -> Sc, Ю -> Ju.

"Halt" (zastaveno)
"""

CZECH_WHATS_NEW = """project1 (2.0.0)

  * První bod, který pokračuje
    na druhém řádku.
  * Druhý bod, "Setup".
"""

CZECH_PAGE = r"""'\" -*- coding: UTF-8 -*-
.TH PROJECT1 1 "prosinec 2026" "project1 @PROJECT_VERSION@" "Uživatelské příkazy"
.SH JMÉNO
project1 \- převede záznam
.SH POPIS
Okno ukáže důvod a tyto dva řádky:
.PP
.RS
.B Press OK to ignore and risk data corruption.
.br
.B Press Cancel to kill the program.
.RE
.SH DIAGNOSTIKA
.TP
.B Disk Full
(disk je plný)
Uvolněte místo; program pod Wine pak stiskne \fBSetup\fP.
.TP
.BI "Unknown Run\-Time error : " NNN
(neznámá chyba)
.TP
.B Halt
(zastaveno)
.TP
.B project1: cannot open the display (is DISPLAY set?)
(nelze otevřít displej)
"""

DESKTOP = """[Desktop Entry]
Type=Application
Name=project1
GenericName=Data transfer
GenericName[cs]=Přenos dat
Comment=Copies a record
Comment[cs]=Zkopíruje záznam
Keywords=transfer;
Keywords[cs]=přenos;záznam;
"""

SPELLING = """# Names.
Wine
"""

# The facts of the fixture's program, which its texts quote.
FIXTURE_FACTS = {
    "messages": {"101": "Disk Full", "999": "Halt"},
    "shown_messages": ["101", "999"],
    "unknown_message": "Unknown Run-Time error : %3.3d",
    "box_lines": ["Press OK to ignore and risk data corruption.",
                  "Press Cancel to kill the program."],
    "dialog_title": "Open existing file",
    "window_caption": "Setup",
}

TREE = {
    "CMakeLists.txt": "project(project1 VERSION 2.0.0 LANGUAGES CXX)\n",
    "project1.1.in": ENGLISH_PAGE,
    "README.txt.in": ENGLISH_GUIDE,
    "changelog.in": CHANGELOG,
    "NAVOD.cs.txt.in": CZECH_GUIDE,
    "whats-new.cs.in": CZECH_WHATS_NEW,
    "project1.cs.1.in": CZECH_PAGE,
    "project1.desktop": DESKTOP,
    "spelling.cs.txt": SPELLING,
}


def rendered(source):
    """A manual page's source, rendered by groff."""
    with tempfile.NamedTemporaryFile("w", suffix=".1", encoding="utf-8") as page:
        page.write(source)
        page.flush()
        return tr.render(page.name)


class Reading(unittest.TestCase):
    def test_render(self):
        page = rendered(ENGLISH_PAGE)
        text = tr.text_of(page)
        # No hyphen added, none taken for a minus, each paragraph on one line.
        self.assertIn("\n       The error box shows one of the following messages.\n", text)
        self.assertIn("\n       Unknown Run-Time error : NNN\n", text)
        self.assertIn("\n   The error box\n", text)
        fonts = dict(page)
        self.assertEqual(fonts["       Unknown Run-Time error : NNN"],
                         "       BBBBBBB BBBBBBBB BBBBB B III")
        self.assertEqual(fonts["       wine(1)"], "       BBBBRRR")

    def test_render_bold_italic(self):
        # grotty sets a bold italic letter as "_\bX\bX", the italic and the bold overstrike
        # in turn: one letter, of both fonts (J), a letter of two bytes in UTF-8 too. An _
        # in bold italic is "_\b_\b_", and in bold or italic "_\b_" (read as bold).
        page = rendered(".TH X 1\n.SH A\n"
                        r"\f(BIboth\fR \fBbold\fR \fIital\fR \f(BIčř_\fR \fI_\fR" "\n")
        self.assertEqual(tr.section(page, "A")[0], ("       both bold ital čř_ _",
                                                    "       JJJJ BBBB IIII JJJ B"))

    def test_page_prose(self):
        cases = [
            # (a line of a page, its words that the spelling check reads)
            (r"Stiskněte \fBOK\fP, chcete-li", "Stiskněte chcete-li"),
            # Bold italic has bold in it.
            (r"\f(BIpřenos\fP a \fIkopie\fP", "a kopie"),
            (r".BR Setup ,", ""),
            # Literal text with a placeholder in it, a path or a message: no prose.
            (r'.BI "Unknown Run\-Time error : " NNN', "NNN"),
            (r'.BI "project1: WINEPREFIX is """ path """, which" " ..."', "..."),
            (r".IB disk /WooFqDaz9\fR,\fP", ""),
            (r".IR domov /.wine", "domov/.wine"),
            (r"\(BqPřepis\(lq v\~UTF\-8 \[u0425]\e", "„Přepis“ v UTF-8 Х\\"),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                page = rendered(f'.TH X 1 "prosinec 2026" "x 1.0"\n.SH JMÉNO\n{line}\n')
                self.assertEqual(tr.flat(tr.page_prose(tr.section(page, "JMÉNO"))), expected)
        # The words man sets in capitals in headings, header and footer in small letters; a
        # heading's other words, a name among them, as they are.
        prose = tr.flat(tr.page_prose(rendered(
            '.TH X 1 "prosinec 2026" "x 1.0" "Příkazy"\n.SH "VIZ TÉŽ"\n.SS "Prefix Wine"\nx\n')))
        for words in ("x(1) Příkazy x(1)", "viz též Prefix Wine", "x 1.0 prosinec 2026 x(1)"):
            self.assertIn(words, prose)

    def test_what_groff_warns_of_is_refused(self):
        for line in (".XY something", r"a \(zz", r"\qx"):
            with self.subTest(line=line), self.assertRaisesRegex(tr.Problem, "groff"):
                rendered(f".TH X 1\n.SH NAME\n{line}\n")

    def test_english_messages(self):
        box, stderr = tr.english_messages(rendered(ENGLISH_PAGE))
        self.assertEqual(box, ["Disk Full", "Unknown Run-Time error : NNN", "Halt",
                               "Press OK to ignore and risk data corruption.",
                               "Press Cancel to kill the program."])
        self.assertEqual(stderr, ["project1: cannot open the display (is DISPLAY set?)"])
        # A message in bold italic is a tag as one in bold is.
        self.assertEqual(tr.english_messages(rendered(
            ENGLISH_PAGE.replace(".B Halt", r"\f(BIHalt\fP"))), (box, stderr))

    def test_english_messages_without_their_sections(self):
        for page in (ENGLISH_PAGE.replace(".SH DIAGNOSTICS", ".SH ERRORS"),
                     ENGLISH_PAGE.replace('.SS "The error box"', '.SS "The box"'),
                     ENGLISH_PAGE.replace(".RS\n", ""),
                     ENGLISH_PAGE.replace(".PP\nOn standard error:", "On standard error:")):
            with self.subTest(page=page), self.assertRaises(tr.Problem):
                tr.english_messages(rendered(page))

    def test_newest_entry(self):
        self.assertEqual(tr.newest_entry(CHANGELOG), ("@PROJECT_VERSION@", [
            "The first point, which goes on over two lines.", 'The second point, "Setup".']))
        self.assertEqual(tr.newest_entry(CZECH_WHATS_NEW)[1][0],
                         "První bod, který pokračuje na druhém řádku.")
        for one_line in ("project1 (3.0)\n", "project1 (3.0)"):
            self.assertEqual(tr.newest_entry(one_line), ("3.0", []))
        with self.assertRaises(tr.Problem):
            tr.newest_entry("project1 3.0\n\n  * A point.\n")

    def test_marks(self):
        cases = [
            ('Windows: the window "Setup" comes up at 125-200 %, e.g. in 1.2.0',
             {"Windows:", "Setup", "125", "200", "1.2.0"}),
            ('NAVOD.txt beside README.txt (man project1); "Open\n existing  file"',
             {"NAVOD.txt", "README.txt", "1", "Open existing file"}),
            ("The transfer file is on the disk: flushed.", set()),
        ]
        for point, expected in cases:
            with self.subTest(point=point):
                self.assertEqual(tr.marks(point), expected)

    def test_marks_of_a_translation(self):
        cases = [
            # (an English point, a translation of it, what the two name)
            ("waits 1.5 s", "čeká 1,5 s", {"1.5"}),
            ("lines 1, 2 and 4", "řádky 1, 2 a 4", {"1", "2", "4"}),
            ("1,000 lines", "1\u00a0000 řádků", {"1", "000"}),
            ("1,000 lines", "1 000 řádků", {"1", "000"}),
            ("13 lines in 1.2.1 at 96 DPI, 150 %", "13 řádků v 1.2.1 při 96 DPI, 150 %",
             {"13", "1.2.1", "96", "150"}),
            ("on line 3, NAVOD.txt", "na 3. řádku, NAVOD.txt", {"3", "NAVOD.txt"}),
        ]
        for english, translation, expected in cases:
            with self.subTest(translation=translation):
                self.assertEqual(tr.marks(translation, translation=True), expected)
                self.assertEqual(tr.marks(english), expected)
        # The English comma between digits is no decimal one.
        self.assertEqual(tr.marks("1,5"), {"1", "5"})
        # The program's texts in „…“, and only they; English has no such quotes.
        program = frozenset({"Setup", "Disk Full"})
        self.assertEqual(tr.marks('okno „Setup“ a „přechod 2“, "Disk Full"', translation=True,
                                  program=program), {"Setup", "Disk Full", "2"})
        self.assertEqual(tr.marks("the „Setup“ window", program=program), set())

    def test_prose_words(self):
        cases = [
            # Prose, with its punctuation and Czech quotes taken off.
            ("„Storno“ (například chcete-li, …", ["Storno", "například", "chcete-li"]),
            # Paths, file names, numbers, options, placeholders, variables: none.
            (r"C:\WooFqDaz9 ~/.wine NAVOD.txt .txt 88.88.8888 KOI8-R -r %ERRORLEVEL% "
             "@PROJECT_VERSION@ F_OFD_SETLK 64bitová", []),
            # Capitals, capitals inside, another script, single letters: none.
            ("ZIP OK NNN SmartScreen Get-FileHash Хопёр ХоUр a ž", []),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(tr.prose_words(text), expected)

    def test_guide_prose(self):
        text = 'a "Open\n  existing file" b @PROJECT1_WHATS_NEW@ Щ -> Sc, Ю -> Ju c'
        self.assertEqual(tr.guide_prose(text).split(), ["a", "b", "Щ", "Ю", "c"])
        # In „…“ the program's texts alone are taken out; the language's own words stay.
        text = "okno „Open\n existing file“, tlačítko „Storno“, „Setup“ a „Setupy“"
        self.assertEqual(tr.guide_prose(text, frozenset({"Open existing file", "Setup"})).split(),
                         ["okno", ",", "tlačítko", "„Storno“,", "a", "„Setupy“"])
        with self.assertRaises(tr.Problem):
            tr.guide_prose('okno "Setup a dál')


class Checks(unittest.TestCase):
    def setUp(self):
        self.make_tree()

    def make_tree(self):
        """The fixture's tree, new, in a folder removed after the test."""
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.resources = os.path.join(self.root, tr.RESOURCES)
        os.makedirs(self.resources)
        for name, text in TREE.items():
            folder = self.root if name == "CMakeLists.txt" else self.resources
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        # The program's texts are its facts': the fixture's own, whatever the project's are
        # (the rest, which the fixture's texts do not name, as the project's).
        sources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
        for name in (texts.FACTS, texts.RULES):
            os.makedirs(os.path.join(self.root, os.path.dirname(name)), exist_ok=True)
            shutil.copy(os.path.join(sources, name), os.path.join(self.root, name))
        with open(os.path.join(self.root, texts.FACTS), encoding="utf-8") as f:
            facts = json.load(f)
        facts.update(FIXTURE_FACTS)
        with open(os.path.join(self.root, texts.FACTS), "w", encoding="utf-8") as f:
            json.dump(facts, f)

    def edit(self, name, old, new):
        folder = self.root if name == "CMakeLists.txt" else self.resources
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text, f"the case's fixture: {name}")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))

    def problems(self):
        return [(what, problem) for what, problems in tr.check_all(self.root)
                for problem in problems]

    def test_the_fixture_passes(self):
        results = tr.check_all(self.root)
        self.assertEqual([(what, problems) for what, problems in results if problems], [])
        self.assertEqual(len(results), 7)

    def test_each_fault_is_found_and_named(self):
        cases = [
            # (what is spoiled: file, old, new), the check that fails, what it says
            (("NAVOD.cs.txt.in", '"Disk Full"', '"Disk full"'),
             "cs: the guide and the manual page have every message, in English",
             'NAVOD.cs.txt.in: no "Disk Full"'),
            (("NAVOD.cs.txt.in", "Press Cancel to kill", "Press Storno to kill"),
             "cs: the guide and the manual page have every message, in English",
             'NAVOD.cs.txt.in: no "Press Cancel to kill the program."'),
            (("project1.cs.1.in", ".B project1: cannot open the display (is DISPLAY set?)\n",
              ""),
             "cs: the guide and the manual page have every message, in English",
             'project1.cs.1.in: no "project1: cannot open the display (is DISPLAY set?)"'),
            (("project1.cs.1.in", r'.BI "Unknown Run\-Time error : " NNN',
              ".B Unknown Run-Time error"),
             "cs: the guide and the manual page have every message, in English",
             'project1.cs.1.in: no "Unknown Run-Time error : NNN"'),
            (("README.txt.in", "Disk Full", "Disk full"),
             "README.txt.in has every message of the error box",
             'README.txt.in: no "Disk Full"'),
            (("whats-new.cs.in", "(2.0.0)", "(1.9.0)"),
             "cs: \"What's new\" in step with the changelog",
             "whats-new.cs.in: version 1.9.0, but project() says 2.0.0"),
            (("CMakeLists.txt", "VERSION 2.0.0", "VERSION 2.1.0"),
             "cs: \"What's new\" in step with the changelog",
             "whats-new.cs.in: version 2.0.0, but project() says 2.1.0"),
            (("whats-new.cs.in", '  * Druhý bod, "Setup".\n', ""),
             "cs: \"What's new\" in step with the changelog",
             "whats-new.cs.in: 1 points, but the changelog's newest entry has 2"),
            (("changelog.in", '"Setup".\n', '"Setup".\n  * More.\n'),
             "cs: \"What's new\" in step with the changelog",
             "whats-new.cs.in: 2 points, but the changelog's newest entry has 3"),
            (("whats-new.cs.in", CZECH_WHATS_NEW, "project1 (2.0.0)"),
             "cs: \"What's new\" in step with the changelog",
             "whats-new.cs.in: 0 points, but the changelog's newest entry has 2"),
            # A stale translation: as many points, but what one names has changed.
            (("changelog.in", '"Setup"', '"Open existing file"'),
             "cs: \"What's new\" in step with the changelog",
             "whats-new.cs.in: point 2 names ['Setup'], but the changelog's names "
             "['Open existing file']"),
            (("changelog.in", "over two lines", "over 2 lines, on Linux: NAVOD.txt"),
             "cs: \"What's new\" in step with the changelog",
             "whats-new.cs.in: point 1 names [], but the changelog's names ['2', 'NAVOD.txt']"),
            (("whats-new.cs.in", "  * Druhý", "  * Linux: druhý"),
             "cs: \"What's new\" in step with the changelog",
             "whats-new.cs.in: point 2 names ['Linux:', 'Setup'], but the changelog's names "
             "['Setup']"),
            (("changelog.in", "(@PROJECT_VERSION@)", "(2.0.0)"),
             "cs: \"What's new\" in step with the changelog",
             "changelog.in: the newest entry is 2.0.0, not @PROJECT_VERSION@ (the version of "
             "project())"),
            (("NAVOD.cs.txt.in", "Uvolněte místo", "Uvolnete místo"),
             "cs: spelling", "NAVOD.cs.txt.in: Uvolnete"),
            (("whats-new.cs.in", "Druhý bod", "Druhý bood"),
             "cs: spelling", "whats-new.cs.in: bood"),
            (("project1.cs.1.in", "(neznámá chyba)", "(neznámá chiba)"),
             "cs: spelling", "project1.cs.1.in: chiba"),
            (("project1.cs.1.in", ".SH POPIS", ".SH POPYS"),
             "cs: spelling", "project1.cs.1.in: popys"),
            (("project1.desktop", "Comment[cs]=Zkopíruje", "Comment[cs]=Skopíruje"),
             "cs: spelling", "project1.desktop: Skopíruje"),
            (("NAVOD.cs.txt.in", '"Disk Full" (disk', '"Disk Full (disk'),
             "cs: spelling", "a straight double quote without its pair"),
            (("project1.cs.1.in", "pod Wine", "pod oknem"),
             "cs: spelling", "spelling.cs.txt: Wine is allowed but no text needs it"),
            (("project1.desktop", "Keywords[cs]=přenos;záznam;\n", ""),
             "cs: a guide, a \"What's new\", a manual page and the desktop entry's lines",
             "project1.desktop has no Keywords[cs]"),
            # The key in another group than the desktop entry's.
            (("project1.desktop", "Keywords[cs]=přenos;záznam;\n",
              "[Desktop Action new]\nKeywords[cs]=přenos;záznam;\n"),
             "cs: a guide, a \"What's new\", a manual page and the desktop entry's lines",
             "project1.desktop has no Keywords[cs]"),
            (("project1.desktop", "Type=Application", "Type Application"),
             "cs: a guide, a \"What's new\", a manual page and the desktop entry's lines",
             "project1.desktop: Key file contains line “Type Application”"),
            (("project1.cs.1.in", "(zastaveno)", "(zastaveno) \\(zz"),
             "cs: the guide and the manual page have every message, in English",
             "project1.cs.1.in: groff: "),
        ]
        for (name, old, new), what, problem in cases:
            with self.subTest(problem=problem):
                self.make_tree()
                self.edit(name, old, new)
                found = self.problems()
                self.assertTrue(any(w == what and p.startswith(problem) for w, p in found),
                                found)

    def test_a_decimal_comma_names_the_english_number(self):
        # Czech "1,5 s" is the English "1.5 s"; "1, 2 a 4" are three numbers, as in English.
        self.edit("changelog.in", "over two lines", "over two lines in 1.5 s, lines 1, 2 and 4")
        self.edit("whats-new.cs.in", "na druhém řádku",
                  "na druhém řádku za 1,5 s, řádky 1, 2 a 4")
        self.assertEqual(self.problems(), [])
        # Without the space the comma is a decimal one: 1,2 is no list of 1 and 2.
        self.edit("whats-new.cs.in", "1, 2 a 4", "1,2 a 4")
        self.assertEqual(self.problems(), [(
            "cs: \"What's new\" in step with the changelog",
            "whats-new.cs.in: point 1 names ['1.2', '1.5', '4'], but the changelog's names "
            "['1', '1.5', '2', '4']")])

    def test_the_program_texts_in_czech_quotes(self):
        # The program's texts quoted as Czech quotes, in each Czech text, pass every check.
        self.edit("NAVOD.cs.txt.in", '"Disk Full" (disk', "„Disk Full“ (disk")
        self.edit("NAVOD.cs.txt.in", '"Halt"', "„Halt“")
        self.edit("whats-new.cs.in", '"Setup"', "„Setup“")
        self.edit("project1.cs.1.in", "(zastaveno)", "(zastaveno) jako u\~„Disk Full“")
        self.assertEqual(self.problems(), [])
        # A word of the language's own in „…“ is still read: spelt wrong, it is found.
        self.edit("NAVOD.cs.txt.in", "„Storno“", "„Stornoo“")
        # And "What's new" still compares: a stale point lacks a text the changelog added.
        self.edit("changelog.in", '"Setup"', '"Setup" and "Disk Full"')
        self.assertEqual(self.problems(), [
            ("cs: \"What's new\" in step with the changelog",
             "whats-new.cs.in: point 2 names ['Setup'], but the changelog's names "
             "['Disk Full', 'Setup']"),
            ("cs: spelling", "NAVOD.cs.txt.in: Stornoo")])

    def test_what_is_not_prose_passes_unchecked(self):
        # English inside quotes, in bold and in a path, and a word the list allows.
        self.edit("NAVOD.cs.txt.in", "(neznámá chyba)", '(neznámá chyba) "Xyzzy plugh" C:\\Qwrt')
        self.edit("project1.cs.1.in", "(nelze otevřít displej)",
                  "(nelze otevřít displej) \\fBxyzzy\\fP pod Wine")
        self.assertEqual(self.problems(), [])

    def test_a_language_without_its_manual_page(self):
        os.remove(os.path.join(self.resources, "project1.cs.1.in"))
        self.assertEqual(self.problems(), [
            ("cs: a guide, a \"What's new\", a manual page and the desktop entry's lines",
             "no project1.cs.1.in")])

    def test_the_real_sources_are_read(self):
        # The English manual page of the project gives its messages: the box's, with its two
        # lines, and those on standard error.
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
        resources = os.path.join(root, tr.RESOURCES)
        box, stderr = tr.english_messages(tr.render(os.path.join(resources, "project1.1.in")))
        for message in ("File not found", "Unknown Run-Time error : NNN",
                        "Press OK to ignore and risk data corruption."):
            self.assertIn(message, box)
        self.assertTrue(any(m.startswith("project1: WINEPREFIX is \"path\"") for m in stderr))
        self.assertEqual(sorted(tr.desktop_values(os.path.join(resources, "project1.desktop"),
                                                  "cs")), sorted(tr.DESKTOP_KEYS))

    def test_the_files_in_other_languages(self):
        def listed():
            out = io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
                status = tr.main(["translations.py", "--files", self.resources])
            return status, out.getvalue()

        self.assertEqual(listed(), (0, "guide cs NAVOD.cs.txt.in NAVOD.txt\n"
                                       "page cs project1.cs.1.in\n"
                                       "spelling cs spelling.cs.txt\n"
                                       "whats_new cs whats-new.cs.in\n"))
        for name in ("NAVOD.CZ.txt.in", "NÁVOD.cs.txt.in", "project1.czech.1.in"):
            with self.subTest(name):
                self.make_tree()
                open(os.path.join(self.resources, name), "w", encoding="utf-8").close()
                status, out = listed()
                self.assertEqual(status, 1)
                self.assertIn(f"{name}: a file in another language is named as", out)
                self.assertIn(("the files in other languages, by their names", out[22:].strip()),
                              self.problems())

    def test_each_guide_lists_the_guides_in_the_zip(self):
        self.edit("NAVOD.cs.txt.in", "", "")
        with open(os.path.join(self.resources, "NAVOD.cs.txt.in"), encoding="utf-8") as f:
            czech = f.read()
        with open(os.path.join(self.resources, "NAVOD-PL.pl.txt.in"), "w", encoding="utf-8") as f:
            f.write(czech.replace("Česky: návod je", "Polski: przewodnik to"))
        english = tr.guide_text(self.resources, "README.txt.in").split("\n")
        # Its own first line, its entry, is gone; the others' entries stand where it says.
        self.assertEqual(english[:5], ["project1 @PROJECT_VERSION@", "",
                                       "Česky: návod je NAVOD.txt.",
                                       "Polski: przewodnik to NAVOD-PL.txt.", ""])
        # One line a guide, the names in the placeholder's column and the next one's kept.
        self.assertEqual([line for line in english if "a guide:" in line],
                         ["  README.txt             a guide: English",
                          "  NAVOD.txt              a guide: Česky",
                          "  NAVOD-PL.txt           a guide: Polski"])
        polish = tr.guide_text(self.resources, "NAVOD-PL.pl.txt.in")
        self.assertIn("English: the guide is README.txt.\nČesky: návod je NAVOD.txt.\n", polish)
        self.assertNotIn("Polski: przewodnik", polish)

    def test_a_guide_without_its_entry_or_its_lists_is_named(self):
        cases = [
            (("NAVOD.cs.txt.in", "Česky: návod je @PROJECT1_GUIDE_FILE@.\n", ""),
             "NAVOD.cs.txt.in: its first line is not its entry in the list of guides"),
            (("NAVOD.cs.txt.in", "Česky: návod je @PROJECT1_GUIDE_FILE@.", "Česky: návod."),
             "NAVOD.cs.txt.in: its first line is not its entry in the list of guides"),
            (("README.txt.in", "\n@PROJECT1_GUIDE_ENTRY@\n", "\n"),
             "README.txt.in: no list of the other guides"),
            (("NAVOD.cs.txt.in", "  @PROJECT1_GUIDE_FILE@  návod: @PROJECT1_GUIDE_LANGUAGE@\n",
              ""), "NAVOD.cs.txt.in: no list of the other guides"),
        ]
        for (name, old, new), problem in cases:
            with self.subTest(problem=problem):
                self.make_tree()
                self.edit(name, old, new)
                self.assertIn(problem, "\n".join(p for w, p in self.problems()
                                                 if w == "each guide lists the guides in the zip"))

    def test_a_guide_of_a_name_the_zip_holds_already_is_refused(self):
        cases = [
            ("NAVOD.sk.txt.in", "NAVOD.sk.txt.in: the zip would hold it as NAVOD.txt, the name of "
                                "NAVOD.cs.txt.in already"),
            ("navod.sk.txt.in", "the zip would hold it as navod.txt, the name of NAVOD.cs.txt.in"),
            ("README.de.txt.in", "the zip would hold it as README.txt, the name of README.txt.in"),
            ("License.de.txt.in", "as License.txt, the name of the licence already"),
            ("THIRD-PARTY-NOTICES.de.txt.in", "the name of the third-party notices already"),
            ("NAVOD-CZ.cs.txt.in", "NAVOD-CZ.cs.txt.in and NAVOD.cs.txt.in: two guides in one "
                                   "language"),
        ]
        for name, problem in cases:
            with self.subTest(name):
                self.make_tree()
                shutil.copy(os.path.join(self.resources, "NAVOD.cs.txt.in"),
                            os.path.join(self.resources, name))
                with self.assertRaises(tr.Problem) as refused:
                    tr.languages(self.resources)
                self.assertIn(problem, str(refused.exception))

    def test_without_glib_the_check_says_what_to_run(self):
        # A Python without Debian's python3-gi, as one from pyenv or a virtual environment.
        with unittest.mock.patch.dict(sys.modules, {"gi": None, "gi.repository": None}):
            found = self.problems()
        self.assertIn("run this with the system's /usr/bin/python3, with Debian's python3-gi",
                      "\n".join(p for _, p in found))


class ANewLanguage(unittest.TestCase):
    """A language added as a translator adds one, to a copy of the real sources: the Czech
    files copied under another language's code and the desktop entry's keys for it, nothing
    else touched. Every two-letter code is tried whose manual page man once did not find."""

    LANGUAGES = ("sk", "pl")
    SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

    def copy(self, language, guide):
        """The copy's root, with the language's files added."""
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        shutil.copy(os.path.join(self.SOURCES, "CMakeLists.txt"), root)
        resources = os.path.join(root, tr.RESOURCES)
        shutil.copytree(os.path.join(self.SOURCES, tr.RESOURCES), resources)
        # The templates take their facts from these (tools/texts.py).
        for name in (texts.FACTS, texts.RULES):
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            shutil.copy(os.path.join(self.SOURCES, name), os.path.join(root, name))
        for czech, new in (("NAVOD.cs.txt.in", f"{guide}.{language}.txt.in"),
                           ("project1.cs.1.in", f"project1.{language}.1.in"),
                           ("whats-new.cs.in", f"whats-new.{language}.in"),
                           ("spelling.cs.txt", f"spelling.{language}.txt")):
            shutil.copy(os.path.join(resources, czech), os.path.join(resources, new))
        desktop = os.path.join(resources, "project1.desktop")
        with open(desktop, encoding="utf-8") as f:
            lines = f.read().split("\n")
        lines += [line.replace("[cs]=", f"[{language}]=") for line in lines if "[cs]=" in line]
        with open(desktop, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        return root, resources

    def test_a_new_language_from_its_files_alone(self):
        for language in self.LANGUAGES:
            with self.subTest(language):
                self.try_language(language)

    def try_language(self, language):
        guide = f"NAVOD-{language.upper()}"
        root, resources = self.copy(language, guide)

        # The list of files, for the build and the tools.
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            self.assertEqual(tr.main(["translations.py", "--files", resources]), 0)
        self.assertLessEqual({f"guide {language} {guide}.{language}.txt.in {guide}.txt",
                              f"page {language} project1.{language}.1.in",
                              f"spelling {language} spelling.{language}.txt",
                              f"whats_new {language} whats-new.{language}.in"},
                             set(out.getvalue().splitlines()))

        # Every check checks it; only its spelling would need its own texts and dictionary.
        failed = [what for what, problems in tr.check_all(root) if problems]
        self.assertLessEqual(set(failed), {f"{language}: spelling"})

        # Each guide lists it, and it lists each guide.
        with open(os.path.join(resources, "NAVOD.cs.txt.in"), encoding="utf-8") as f:
            entry = f.readline().strip().replace("@PROJECT1_GUIDE_FILE@", f"{guide}.txt")
        rows = {name: re.compile(rf"^  {re.escape(name)} +\S", re.M)
                for name in ("README.txt", "NAVOD.txt", f"{guide}.txt")}
        for template in ("README.txt.in", "NAVOD.cs.txt.in", f"{guide}.{language}.txt.in"):
            text = tr.guide_text(resources, template)
            self.assertEqual(entry in text, template != f"{guide}.{language}.txt.in", template)
            for name, row in rows.items():
                self.assertRegex(text, row, f"{template} lists {name}")

        # A guide named as the Czech one is refused, naming both.
        shutil.copy(os.path.join(resources, "NAVOD.cs.txt.in"),
                    os.path.join(resources, f"NAVOD.{language}.txt.in"))
        os.remove(os.path.join(resources, f"{guide}.{language}.txt.in"))
        with self.assertRaises(tr.Problem) as refused:
            tr.languages(resources)
        self.assertIn(f"NAVOD.{language}.txt.in: the zip would hold it as NAVOD.txt, the name "
                      "of NAVOD.cs.txt.in already", str(refused.exception))

        # man finds its manual page for a user of that language, in a scratch manual tree that
        # holds the English page too, as the package does.
        tree = os.path.join(root, "tree")
        for page, folder in (("project1.1.in", "man1"),
                             (f"project1.{language}.1.in", f"{language}/man1")):
            os.makedirs(os.path.join(tree, "usr/share/man", folder))
            with open(os.path.join(resources, page), encoding="utf-8") as f:
                text = re.sub(r"@[A-Z0-9_]+@", "x", f.read())
            with gzip.open(os.path.join(tree, "usr/share/man", folder, "project1.1.gz"), "wt",
                           encoding="utf-8") as f:
                f.write(text)
        found = subprocess.run(
            ["bash", "-c", 'source "$0/tools/common.sh" && man_finds_page_in "$1" "$2"',
             self.SOURCES, tree, language], capture_output=True, text=True, check=False)
        self.assertEqual(found.returncode, 0, found.stdout + found.stderr)


if __name__ == "__main__":
    unittest.main()
