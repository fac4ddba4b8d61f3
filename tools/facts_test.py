#!/usr/bin/python3
"""Tests of facts.py: the maintainer's trial on a copy of the sources (the transfer file moved
to another folder and one message's capital letter changed, each in its one place: every text
follows, or the checks name each place where it does not), then how texts.py fills in
templates and what the checks take for a path the program uses."""

import json
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402
import texts  # noqa: E402

SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# What the texts and their checks are made of.
COPIED = ["CMakeLists.txt", "README.md", "src", "docs", "samples", "tools"]


def copy_of_sources():
    root = tempfile.mkdtemp(prefix="project1-facts-")
    for name in COPIED:
        source = os.path.join(SOURCES, name)
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(root, name),
                            ignore=shutil.ignore_patterns("__pycache__", "*.png", "*.ico"))
        else:
            shutil.copy(source, root)
    return root


class MaintainersTrial(unittest.TestCase):
    """The transfer file moved, and "Disk Full" written "Disk full", in facts.json alone."""

    OLD_FOLDER = "WooFqDaz9"
    NEW_FILE = "C:\\PaidEdition\\Transfer\\Data.txt"

    def setUp(self):
        self.root = copy_of_sources()
        self.addCleanup(shutil.rmtree, self.root)
        path = os.path.join(self.root, texts.FACTS)
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.old_message = data["messages"]["101"]
        self.new_message = self.old_message[0] + self.old_message[1:].lower()
        self.assertNotEqual(self.new_message, self.old_message)
        data["transfer_file"] = self.NEW_FILE
        data["messages"]["101"] = self.new_message
        with open(path, "w", encoding="utf-8") as f:
            json.dump(data, f)

    def traces(self):
        """(text, line) of every place the texts, as their readers get them, still name the old
        transfer folder on a path, or the old message."""
        folder = re.escape(self.OLD_FOLDER)
        old = re.compile(rf"[Cc]:\\{folder}\b|(?:{'|'.join(facts.DRIVE_WORDS)})/{folder}\b")
        message = re.compile(r"(?<!\w)" + re.escape(self.old_message) + r"(?!\w)")
        found = set()
        for text in facts.texts(self.root):
            for number, line in text.lines():
                if old.search(line) or message.search(line):
                    found.add((text.name, number))
        return found

    def test_every_text_follows_or_its_place_is_named(self):
        results = dict(facts.check_all(self.root))
        named = set()
        for problems in results.values():
            for problem in problems:
                match = re.match(r"([^:]+):(\d+): ", problem)
                if match:
                    named.add((match.group(1), int(match.group(2))))
        traces = self.traces()
        self.assertTrue(traces, "the trial left no trace to name: it tests nothing")
        self.assertEqual(sorted(traces - named), [], "places the checks do not name")
        # The templates the build fills in follow by themselves.
        for text in facts.texts(self.root):
            if text.kind in ("guide", "page"):
                self.assertNotRegex(text.text, r"[Cc]:\\WooFqDaz9", text.name)
                self.assertIn("PaidEdition", text.text, text.name)



class Sources(unittest.TestCase):
    def test_the_sources_as_they_are_pass(self):
        self.assertEqual({what: problems for what, problems in facts.check_all(SOURCES)
                          if problems}, {})


class Filling(unittest.TestCase):
    def setUp(self):
        self.facts = texts.Facts(SOURCES)

    def test_placeholders(self):
        fill = lambda text, man=False: texts.fill(text, self.facts, man)  # noqa: E731
        self.assertEqual(fill("{{transfer_file}}"), self.facts.transfer_file)
        self.assertEqual(fill("{{transfer_file}}", man=True),
                         self.facts.transfer_file.replace("\\", "\\e"))
        self.assertEqual(fill("{{transfer_folder_name|lower}}"),
                         self.facts.transfer_folder_name.lower())
        self.assertEqual(fill("{{lines|and|to}}"), "1, 2 and 4 to 7")
        self.assertEqual(fill("{{lines|a|až}}"), "1, 2 a 4 až 7")
        self.assertEqual(fill("{{capitals_kept|a}}"), "Ů a Ý")
        self.assertEqual(fill("{{capitals_kept|and}}", man=True), "\\[u016E] and \\[u00DD]")
        self.assertTrue(fill("{{latin_table}}", man=True).startswith(".nf\n"))
        for wrong in ("{{no_such_fact}}", "{{lines|and}}", "{{transfer_file|sideways}}",
                      "{{home_page|only one}}", "{{ unclosed"):
            with self.assertRaises(texts.Problem, msg=wrong):
                fill(wrong)

    def test_settings_name_no_address_unless_set(self):
        text = "{{home_page|at %s|where you got it}}"
        saved = os.environ.pop("PROJECT1_HOME_PAGE", None)
        try:
            self.assertEqual(texts.fill(text, self.facts), "where you got it")
            os.environ["PROJECT1_HOME_PAGE"] = "https://example.test/p\\1"
            self.assertEqual(texts.fill(text, self.facts), "at https://example.test/p\\1")
            self.assertEqual(texts.fill(text, self.facts, man=True),
                             "at https://example.test/p\\e1")
        finally:
            os.environ.pop("PROJECT1_HOME_PAGE", None)
            if saved is not None:
                os.environ["PROJECT1_HOME_PAGE"] = saved

    def test_paths_the_program_uses(self):
        ok = ["", "Zorvanith", "Zorvanith\\ZDatabase", "Zorvanith/ZDatabase/Novak.txt",
              "WooFqDaz9", "WooFqDaz9\\DatZData.txt", "WooFqDaz9/.DatZData.txt.project1-xxxxxx",
              "WooFqDaz9/DatZData.txt."]
        wrong = ["WooFqDaz8", "WooFqDaz9\\Other.txt", "Zorvanith\\Other", "Windows"]
        for below in ok:
            self.assertIsNone(facts.path_problem(self.facts, below), below)
        for below in wrong:
            self.assertIsNotNone(facts.path_problem(self.facts, below), below)


if __name__ == "__main__":
    unittest.main()
