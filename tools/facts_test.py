#!/usr/bin/python3
"""Tests of facts.py: the maintainer's trial on a copy of the sources (the transfer file moved
one folder deeper and a message's words put in another order, each in its one place: half done,
the checks name each place any text still says the old; done in every text, they pass), then
how texts.py fills in templates and what the checks take for a path the program uses."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402
import texts  # noqa: E402

SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# What the texts and their checks are made of.
COPIED = ["CMakeLists.txt", "README.md", "cmake", "src", "docs", "samples", "tools"]
# Every text that ships or is published, as the trial finds them by itself: all but the
# program's sources and images in the resources folder, the README, docs/ and samples/.
NOT_TEXTS = (".png", ".ico", ".svg", ".cpp", ".h", ".txt.cs", "CMakeLists.txt")


def copy_of_sources():
    """A copy of the sources in a git repository of its own, committed: the facts of that
    commit are the ones the trial changes."""
    root = tempfile.mkdtemp(prefix="project1-facts-")
    for name in COPIED:
        source = os.path.join(SOURCES, name)
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(root, name),
                            ignore=shutil.ignore_patterns("__pycache__", "*.png", "*.ico"))
        else:
            shutil.copy(source, root)
    git = ["git", "-C", root, "-c", "user.name=trial", "-c", "user.email=trial@invalid"]
    for args in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "before"]):
        subprocess.run(git + args, check=True, capture_output=True)
    return root


def published_texts(root):
    """[(name as the checks name it, path)] of every shipped or published text."""
    found = []
    resources = os.path.join(root, texts.RESOURCES)
    for name in sorted(os.listdir(resources)):
        if os.path.isfile(os.path.join(resources, name)) and not name.endswith(NOT_TEXTS) \
                and name != "spelling.cs.txt":
            found.append((name, os.path.join(resources, name)))
    for folder in ("docs", "samples"):
        for place, _, names in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(names):
                if name.endswith(".md") or name == "README":
                    path = os.path.join(place, name)
                    found.append((os.path.relpath(path, root), path))
    return found + [("README.md", os.path.join(root, "README.md"))]


def history_starts(name, lines):
    """Where a changelog's or a "What's new"'s older entries begin (its history, which keeps
    the words of its time), or None for any other text."""
    if name != "changelog.in" and not name.startswith("whats-new."):
        return None
    return next((n for n, line in enumerate(lines, start=1)
                 if n > 1 and re.match(r"\S[^\n]*\([^)]+\)", line)), None)


def same_case(old, new):
    """`new` in the case `old` stands in: all small, all capitals, or as the facts write it."""
    return new.lower() if old.islower() else new.upper() if old.isupper() else new


class MaintainersTrial(unittest.TestCase):
    maxDiff = None

    """Two changes made in facts.json alone, on a copy of the sources: the transfer file moved
    one folder deeper under names of the same lengths, and a message's words in another order.
    Every place any text still says the old, in any spelling and case, must be named by file
    and line; the same change made in every text must then pass."""

    def setUp(self):
        self.root = copy_of_sources()
        self.addCleanup(shutil.rmtree, self.root)
        self.path = os.path.join(self.root, texts.FACTS)
        with open(self.path, encoding="utf-8") as f:
            self.data = json.load(f)
        old = texts.Facts(self.root)
        # The folder split in two at its middle (one letter makes room for the separator), the
        # file's name read backwards: new names that contain none of the old ones.
        folder = old.transfer_folder_name
        middle = len(folder) // 2
        stem, dot, extension = old.transfer_file_name.rpartition(".")
        self.old_names = {folder: folder[:middle] + "\\" + folder[middle + 1:],
                          old.transfer_file_name: stem[::-1] + dot + extension}
        self.old_message = self.data["messages"]["101"]
        words = self.old_message.split()
        self.new_message = " ".join(words[::-1]) if len(words) > 1 else self.old_message[::-1]
        for before, after in list(self.old_names.items()) + [(self.old_message,
                                                              self.new_message)]:
            self.assertNotEqual(before.casefold(), after.casefold())
            self.assertNotIn(before.casefold(), after.casefold())
        self.new_file = old.transfer_folder.rpartition("\\")[0] + "\\" + "\\".join(
            self.old_names[n] for n in (folder, old.transfer_file_name))

    def change_facts(self):
        self.data["transfer_file"] = self.new_file
        self.data["messages"]["101"] = self.new_message
        with open(self.path, "w", encoding="utf-8") as f:
            json.dump(self.data, f)

    def patterns(self):
        """(old, pattern) of what the change makes stale: each old name alone, in any case, and
        the old message."""
        # A word's start, also right after a manual page's change of font (\fB).
        start = r"(?:(?<=\\f[BIRP])|(?<!\w))"
        found = [(name, re.compile(start + re.escape(name) + r"(?!\w)", re.I))
                 for name in self.old_names]
        found.append((self.old_message, re.compile(
            start + r"\s+".join(map(re.escape, self.old_message.split())) + r"(?!\w)", re.I)))
        return found

    def traces(self):
        """(text, line) of every place a published text, as written, still says the old."""
        found = set()
        for name, path in published_texts(self.root):
            with open(path, encoding="utf-8") as f:
                lines = f.read().split("\n")
            history = history_starts(name, lines)
            text = "\n".join(lines[:history - 1] if history else lines)
            for _, pattern in self.patterns():
                for match in pattern.finditer(text):
                    found.add((name, text.count("\n", 0, match.start()) + 1))
        return found

    def named(self):
        named = set()
        for _, problems in facts.check_all(self.root):
            for problem in problems:
                match = re.match(r"([^:]+):(\d+): ", problem)
                if match:
                    named.add((match.group(1), int(match.group(2))))
        return named

    def test_half_done_every_stale_place_is_named(self):
        self.change_facts()
        traces = self.traces()
        kinds = {name.split(".")[0] if "/" not in name else name.split("/")[0]
                 for name, _ in traces}
        self.assertTrue({"README", "NAVOD", "project1", "changelog", "whats-new", "docs"} <= kinds,
                        f"the trial left traces in {sorted(kinds)} alone: it tests too little")
        self.assertEqual(sorted(traces - self.named()), [], "places the checks do not name")

    def test_done_in_every_text_it_passes(self):
        self.change_facts()
        new_names = {old: new for old, new in self.old_names.items()}
        for name, path in published_texts(self.root):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            lines = text.split("\n")
            history = history_starts(name, lines)
            head = "\n".join(lines[:history - 1]) if history else text
            rest = text[len(head):]
            for old, pattern in self.patterns():
                def replaced(match, old=old):
                    if old == self.old_message:
                        return self.new_message
                    new = new_names[old]
                    # In a path the separator of the path around it; a man page's \e stays.
                    before = head[max(0, match.start() - 2):match.start()]
                    separator = "\\e" if before == "\\e" else "/" if before.endswith("/") \
                        else "\\" if before.endswith("\\") else "/"
                    return same_case(match.group(0), new.replace("\\", separator))
                head = pattern.sub(replaced, head)
            with open(path, "w", encoding="utf-8") as f:
                f.write(head + rest)
        self.assertEqual({what: problems for what, problems in facts.check_all(self.root)
                          if problems}, {})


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
        self.assertEqual(fill("{{transfer_folder_below_c|lower}}"),
                         self.facts.below_c(self.facts.transfer_folder).lower())
        self.assertEqual(fill("{{transfer_folders|, in it }}"),
                         self.facts.below_c(self.facts.transfer_folder).replace("/", ", in it "))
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
