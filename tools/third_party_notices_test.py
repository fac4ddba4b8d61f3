#!/usr/bin/python3
"""Tests of third_party_notices.py: small link maps over a tree of stand-in library files, the
package lookup stubbed (and once real, through dpkg-query); no mingw-w64 needed."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import third_party_notices as tpn  # noqa: E402

GCC = "usr/lib/gcc/x86_64-w64-mingw32/12-posix"
MINGW = "usr/x86_64-w64-mingw32/lib"

# A link map as ld writes it, cut down: the archive members taken, then the files loaded.
# {root} is the stand-in system, {up} the way up to it from the build folder: the map names
# files as the link did, relative to the build folder, through "..", absolute.
MAP = """\
Archive member included to satisfy reference by file (symbol)

src/app/libapp.a(app.cpp.obj)
                              src/main.cpp.obj (app::run())
{root}/{GCC}/../../../../x86_64-w64-mingw32/lib/libpthread.a(libwinpthread_la-thread.o)
                              src/app/libapp.a(app.cpp.obj) (pthread_create)
{root}/{GCC}/libstdc++.a(string-inst.o)
                              src/app/libapp.a(app.cpp.obj) (std::string::_M_create())
{root}/{GCC}/../../../../x86_64-w64-mingw32/lib/libmingwex.a(lib64_libmingwex_a-mingw_pformat.o)
                              {root}/{GCC}/libstdc++.a(string-inst.o) (__mingw_pformat)
{up}/{MINGW}/libkernel32.a(libkernel32s00123.o)
                              src/main.cpp.obj (__imp_GetLastError)
{root}/{GCC}/libgcc.a(_chkstk_ms.o)  src/main.cpp.obj (___chkstk_ms)
{extra_members}
Discarded input sections

 .text          0x0000000000000000        0x0 src/main.cpp.obj

Memory Configuration

Name             Origin             Length             Attributes
*default*        0x0000000000000000 0xffffffffffffffff

Linker script and memory map

LOAD {root}/{GCC}/../../../../x86_64-w64-mingw32/lib/crt2.o
LOAD {root}/{GCC}/crtbegin.o
LOAD src/main.cpp.obj
LOAD src/project1.rc.res
LOAD src/app/libapp.a
LOAD {root}/{GCC}/../../../../x86_64-w64-mingw32/lib/libunused.a
LOAD {root}/{GCC}/libstdc++.a
LOAD {root}/{GCC}/../../../../x86_64-w64-mingw32/lib/libpthread.a
LOAD {root}/{GCC}/../../../../x86_64-w64-mingw32/lib/libmingwex.a
LOAD {up}/{MINGW}/libkernel32.a
LOAD {root}/{GCC}/libgcc.a
LOAD {root}/{GCC}/crtend.o
LOAD dll stuff
                0x0000000140000000                __image_base__ = 0x140000000
"""

SYSTEM_FILES = {  # stand-in file: its Debian packages
    f"{MINGW}/crt2.o": ["mingw-w64-x86-64-dev"],
    f"{MINGW}/libpthread.a": ["mingw-w64-x86-64-dev"],
    f"{MINGW}/libmingwex.a": ["mingw-w64-x86-64-dev"],
    f"{MINGW}/libkernel32.a": ["mingw-w64-x86-64-dev"],
    f"{MINGW}/libunused.a": ["mingw-w64-x86-64-dev"],
    f"{GCC}/crtbegin.o": ["gcc-mingw-w64-x86-64-posix"],
    f"{GCC}/crtend.o": ["gcc-mingw-w64-x86-64-posix"],
    f"{GCC}/libgcc.a": ["gcc-mingw-w64-x86-64-posix"],
    f"{GCC}/libstdc++.a": ["g++-mingw-w64-x86-64-posix"],
    "opt/mystery/libmystery.a": [],
    "usr/lib/x86_64-linux-gnu/libstray.a": ["libstray-dev"],
    f"{GCC}/libquadmath.a": ["gcc-mingw-w64-x86-64-posix"],
}
MINGW_COPYRIGHT = (b"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                   b"Upstream-Name: mingw-w64\n\nFiles: *\nLicense: expat\n"
                   b" Permission is hereby granted, free of charge, to any person\n .\n"
                   b" THE SOFTWARE IS PROVIDED \"AS IS\"\n\n")
GCC_COPYRIGHT = (b"GCC is Copyright (C) 1986-2019 Free Software Foundation, Inc.\n\n"
                 b"GCC RUNTIME LIBRARY EXCEPTION\n\nVersion 3.1, 31 March 2009\n"
                 b"-------------------------------------------------------------\n")


class FakeDebian(tpn.Dpkg):
    """The packages of the stand-in files, each version 1.0-1, copyright files from a dict."""

    def __init__(self, root, copyrights):
        self.packages = {os.path.join(root, path): packages
                         for path, packages in SYSTEM_FILES.items()}
        self.copyrights = copyrights
        self.asked = []

    def packages_of(self, files):
        self.asked += files
        return {f: self.packages.get(f, []) for f in files}

    def versions(self, packages):
        return {package: "1.0-1" for package in packages}

    def copyright(self, package):
        return self.copyrights.get(package)


def copyrights(gxx=GCC_COPYRIGHT):
    return {"mingw-w64-x86-64-dev": MINGW_COPYRIGHT, "gcc-mingw-w64-x86-64-posix": GCC_COPYRIGHT,
            "g++-mingw-w64-x86-64-posix": gxx}


def flat(text):
    """Text with its lines joined: what it says, however it is wrapped."""
    return " ".join(text.split())


def sections(text):
    """{heading: its text up to the next heading}, headings underlined with - or =."""
    lines = text.split("\n")
    starts = [i - 1 for i in range(1, len(lines))
              if lines[i] and set(lines[i]) <= {"-", "="} and len(lines[i]) == len(lines[i - 1])
              and lines[i - 1] and not lines[i - 1].startswith(" ")]
    return {lines[s]: "\n".join(lines[s + 2:e]).strip("\n")
            for s, e in zip(starts, starts[1:] + [len(lines)])}


class LinkMapTest(unittest.TestCase):
    def test_the_files_the_link_took(self):
        text = MAP.format(root="/r", up="../../..", GCC=GCC, MINGW=MINGW, extra_members="")
        self.assertEqual(tpn.linked_files(text), sorted([
            "src/app/libapp.a", "src/main.cpp.obj", "src/project1.rc.res",
            f"/r/{GCC}/../../../../x86_64-w64-mingw32/lib/libpthread.a",
            f"/r/{GCC}/../../../../x86_64-w64-mingw32/lib/libmingwex.a",
            f"/r/{GCC}/../../../../x86_64-w64-mingw32/lib/crt2.o",
            f"../../../{MINGW}/libkernel32.a",
            f"/r/{GCC}/libstdc++.a", f"/r/{GCC}/libgcc.a",
            f"/r/{GCC}/crtbegin.o", f"/r/{GCC}/crtend.o",
        ]), "archives only when a member was taken (not libunused.a), objects when loaded")

    def test_not_a_link_map(self):
        for name, text in [
            ("empty", ""),
            ("another file", "project1 1.1.0\nsome text\n"),
            ("a member line without its member",
             "Archive member included to satisfy reference by file (symbol)\n\n"
             "/usr/lib/libx.a  main.o (f)\n\nLinker script and memory map\n"),
        ]:
            with self.subTest(name), self.assertRaisesRegex(tpn.Failure, "not a link map"):
                tpn.linked_files(text)


class NoticeTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        for path in SYSTEM_FILES:
            os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
            open(os.path.join(self.root, path), "wb").close()
        self.build = self.make_build("home/dev/project1/build")

    def make_build(self, folder, extra_members=""):
        build = os.path.join(self.root, folder)
        for path in ["src/main.cpp.obj", "src/project1.rc.res", "src/app/libapp.a"]:
            os.makedirs(os.path.dirname(os.path.join(build, path)), exist_ok=True)
            open(os.path.join(build, path), "wb").close()
        self.write_map(build, extra_members)
        return build

    def write_map(self, build, extra_members=""):
        with open(os.path.join(build, "project1.map"), "w", encoding="utf-8") as link_map:
            link_map.write(MAP.format(root=self.root, up=os.path.relpath(self.root, build), GCC=GCC,
                                      MINGW=MINGW, extra_members=extra_members))

    def notice(self, debian=None, build=None):
        build = build or self.build
        return tpn.notice(os.path.join(build, "project1.map"), build, "1.2.3",
                          debian=debian or FakeDebian(self.root, copyrights()))

    def test_a_part_on_each_library_then_the_copyright_files_in_full(self):
        debian = FakeDebian(self.root, copyrights())
        text = self.notice(debian)
        parts = sections(text)
        self.assertEqual(list(parts), [
            "project1 1.2.3: third-party notices", "winpthreads", "mingw-w64 runtime",
            "libstdc++ and libgcc", "The copyright file of mingw-w64-x86-64-dev",
            "The copyright file of g++-mingw-w64-x86-64-posix and gcc-mingw-w64-x86-64-posix"])
        self.assertIn("Linked from: libpthread.a Debian package: mingw-w64-x86-64-dev 1.0-1 "
                      "Copyright and licence: in the copyright file of mingw-w64-x86-64-dev, "
                      "quoted below.", flat(parts["winpthreads"]))
        self.assertIn("Linked from: crt2.o, libkernel32.a, libmingwex.a Debian package:",
                      flat(parts["mingw-w64 runtime"]))
        gcc = parts["libstdc++ and libgcc"]
        self.assertIn("\n\nThey need no notice:", gcc, "the About text keeps its paragraphs")
        self.assertIn("Linked from: crtbegin.o, crtend.o, libgcc.a, libstdc++.a "
                      "Debian packages: g++-mingw-w64-x86-64-posix 1.0-1, "
                      "gcc-mingw-w64-x86-64-posix 1.0-1 "
                      "Copyright and licence: in the copyright file of g++-mingw-w64-x86-64-posix "
                      "and gcc-mingw-w64-x86-64-posix, quoted below.", flat(gcc))
        # The copyright files in full, as they are; the one the two GCC packages share, once.
        self.assertTrue(parts["The copyright file of mingw-w64-x86-64-dev"].endswith(
            MINGW_COPYRIGHT.decode().rstrip("\n")))
        self.assertEqual(text.count(MINGW_COPYRIGHT.decode().rstrip("\n")), 1)
        self.assertEqual(text.count(GCC_COPYRIGHT.decode().rstrip("\n")), 1)
        self.assertIn("/usr/share/doc/g++-mingw-w64-x86-64-posix/copyright and "
                      "/usr/share/doc/gcc-mingw-w64-x86-64-posix/copyright, one and the same "
                      "file, in full; it covers libstdc++ and libgcc above:", flat(text))
        # Nothing of the build folder: neither our files nor its path.
        for ours in ["libapp.a", "main.cpp", "project1.rc.res", "libunused.a", self.root]:
            self.assertNotIn(ours, text)
        # Each file is looked up by its real path, whatever way the map named it.
        self.assertIn(os.path.join(self.root, MINGW, "libkernel32.a"), debian.asked)
        self.assertIn(os.path.join(self.root, MINGW, "libpthread.a"), debian.asked)

    def test_different_copyright_files_each_quoted(self):
        gxx = b"libstdc++ is Copyright (C) the Free Software Foundation.\n"
        text = self.notice(FakeDebian(self.root, copyrights(gxx=gxx)))
        parts = sections(text)
        self.assertTrue(flat(parts["The copyright file of g++-mingw-w64-x86-64-posix"]).startswith(
            "/usr/share/doc/g++-mingw-w64-x86-64-posix/copyright, in full; it covers libstdc++ "
            "and libgcc above:"))
        self.assertTrue(parts["The copyright file of g++-mingw-w64-x86-64-posix"].endswith(
            "\n\n" + gxx.decode().strip()))
        self.assertTrue(parts["The copyright file of gcc-mingw-w64-x86-64-posix"].endswith(
            "\n\n" + GCC_COPYRIGHT.decode().strip()))
        self.assertIn("Copyright and licence: in the copyright files of g++-mingw-w64-x86-64-posix "
                      "and of gcc-mingw-w64-x86-64-posix, quoted below.",
                      flat(parts["libstdc++ and libgcc"]))

    def test_the_same_wherever_it_is_built(self):
        elsewhere = self.make_build("another build")
        self.assertEqual(self.notice(), self.notice(build=elsewhere))

    def test_fails_naming_the_file_and_writes_no_notice(self):
        stray = os.path.join(self.root, "usr/lib/x86_64-linux-gnu/libstray.a")
        for name, extra, message in [
            ("a file of no Debian package", f"{self.root}/opt/mystery/libmystery.a(m.o)\n",
             f"{self.root}/opt/mystery/libmystery.a, linked into project1.exe, belongs to no "
             "Debian package: its licence is unknown"),
            ("a package that no library claims", f"{stray}(s.o)\n",
             f"{stray} (Debian package libstray-dev), linked into project1.exe, is no library's "
             "of third-party-notices.in"),
            ("a file that no pattern of its package's library names",
             f"{self.root}/{GCC}/libquadmath.a(q.o)\n",
             f"{self.root}/{GCC}/libquadmath.a (Debian package gcc-mingw-w64-x86-64-posix), "
             "linked into project1.exe, is no library's"),
            ("a linked file no longer there", f"{self.root}/{GCC}/libgone.a(g.o)\n",
             f"{self.root}/{GCC}/libgone.a, linked into project1.exe, is not there"),
        ]:
            with self.subTest(name):
                self.write_map(self.build, extra)
                self.assert_fails(FakeDebian(self.root, copyrights()), message)
        self.write_map(self.build)
        without = copyrights()
        del without["mingw-w64-x86-64-dev"]
        with self.subTest("a package without its copyright file"):
            self.assert_fails(FakeDebian(self.root, without),
                              "/usr/share/doc/mingw-w64-x86-64-dev/copyright is missing: no "
                              "licence for winpthreads")

        class Unversioned(FakeDebian):
            def versions(self, packages):
                return {package: "1.0-1" for package in packages
                        if package != "g++-mingw-w64-x86-64-posix"}

        with self.subTest("a package that dpkg knows no version of"):
            self.assert_fails(Unversioned(self.root, copyrights()),
                              "dpkg knows no installed version of g++-mingw-w64-x86-64-posix, "
                              "whose files project1.exe was linked from")

    def assert_fails(self, debian, message):
        out = os.path.join(self.root, "THIRD-PARTY-NOTICES.txt")
        with open(out, "w", encoding="utf-8") as earlier:
            earlier.write("the notice of an earlier run")
        with self.assertRaises(tpn.Failure) as failure:
            tpn.write_notice(os.path.join(self.build, "project1.map"), self.build, "1.2.3", out,
                             debian=debian)
        self.assertIn(message, str(failure.exception))
        self.assertFalse(os.path.exists(out), "no notice is left after a failure")

    def test_written_for_notepad(self):
        out = os.path.join(self.root, "THIRD-PARTY-NOTICES.txt")
        tpn.write_notice(os.path.join(self.build, "project1.map"), self.build, "1.2.3", out,
                         debian=FakeDebian(self.root, copyrights()))
        with open(out, "rb") as written:
            data = written.read()
        self.assertTrue(data.startswith(b"\xef\xbb\xbfproject1 1.2.3: third-party notices\r\n"))
        self.assertTrue(data.endswith(b"\r\n"))
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "every line ends with CR LF")
        self.assertNotIn(b"\r\r", data)
        self.assertEqual(data[3:].decode("utf-8").replace("\r\n", "\n"),
                         self.notice())

    def test_the_command_says_why_it_failed(self):
        out = os.path.join(self.root, "THIRD-PARTY-NOTICES.txt")
        not_a_map = os.path.join(self.root, "README")
        with open(not_a_map, "w", encoding="utf-8") as readme:
            readme.write("not a link map\n")
        stderr = io.StringIO()
        with contextlib.redirect_stderr(stderr):
            status = tpn.main([not_a_map, self.build, "1.2.3", out])
        self.assertEqual(status, 1)
        self.assertEqual(stderr.getvalue(),
                         f"THIRD-PARTY-NOTICES.txt: {not_a_map}: not a link map (it has no part "
                         "\"Linker script and memory map\")\n")
        self.assertFalse(os.path.exists(out))


class DpkgTest(unittest.TestCase):
    """The real lookup, on files every Debian system has."""

    def test_the_packages_of_files(self):
        with tempfile.NamedTemporaryFile() as ours:
            # On a merged /usr, /usr/bin/dash is the file that dpkg lists as /bin/dash.
            dash, dpkg = os.path.realpath("/bin/dash"), os.path.realpath("/usr/bin/dpkg")
            self.assertEqual(tpn.Dpkg().packages_of([dash, dpkg, ours.name]),
                             {dash: ["dash"], dpkg: ["dpkg"], ours.name: []})

    def test_versions(self):
        versions = tpn.Dpkg().versions(["dpkg", "no-such-package-here"])
        self.assertEqual(list(versions), ["dpkg"], "a package dpkg does not know has none")
        self.assertRegex(versions["dpkg"], r"^[0-9][A-Za-z0-9.+~:-]*$")


if __name__ == "__main__":
    unittest.main()
