#!/usr/bin/python3
"""Writes THIRD-PARTY-NOTICES.txt of the Windows zip from the link map of project1.exe.

    third_party_notices.py <link map> <build folder> <version> <output>

The link map says which files the link took: the archives it took members from and the
objects it loaded. Those in the build folder are project1's own code. Each other one must come
from a Debian package and belong to a library of src/project1/resources/third-party-notices.in.
The notice names each library with the files the link took from it and their packages, then
quotes the copyright file of each of those packages in full, once for packages that share the
same file. Nothing in it depends on the build folder, the time or the umask: the same machine
and link give the same bytes.

The output has CR LF line ends and starts with the UTF-8 byte-order mark, for Notepad. When a
linked file's package, its version or library, or a copyright file, cannot be found, this says
which and fails, and writes no notice.

Run it with Debian's Python (/usr/bin/python3): it reads the data file with python3-debian.
"""

import argparse
import fnmatch
import os
import re
import subprocess
import sys
import textwrap

from debian import copyright as debian_copyright, deb822

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "src", "project1",
                    "resources", "third-party-notices.in")
NAME = "THIRD-PARTY-NOTICES.txt"
WIDTH = 96


class Failure(Exception):
    """A notice that cannot be made complete and right: the message says why."""


# --- What the link took --------------------------------------------------------------------

# The map's parts after the list of archive members that the link took.
_AFTER_MEMBERS = ("Allocating common symbols", "Discarded input sections", "Memory Configuration",
                  "Linker script and memory map")
# Entries of LOAD lines that are no file.
_NOT_FILES = ("dll stuff", "linker stubs")


def linked_files(map_text):
    """The files the link took, as the map names them: each archive that it took a member of,
    and each object (not an archive) that it loaded."""
    files = set()
    lines = map_text.splitlines()
    if not any(line.startswith("Linker script and memory map") for line in lines):
        raise Failure("not a link map (it has no part \"Linker script and memory map\")")
    in_members = bool(lines) and lines[0].startswith("Archive member included")
    for line in lines[1:]:
        if line.startswith(_AFTER_MEMBERS):
            in_members = False
        if in_members and line and not line[0].isspace():
            # "<archive>(<member>)", then the reason (on this line or the next, indented).
            match = re.fullmatch(r"(.+?)\((.+)\)", line.split()[0])
            if not match:
                raise Failure(f"not a link map: unreadable archive member line: {line}")
            files.add(match.group(1))
        elif line.startswith("LOAD "):
            name = line[len("LOAD "):].strip()
            if name not in _NOT_FILES and not name.endswith(".a"):
                files.add(name)
    return sorted(files)


# --- The data file -------------------------------------------------------------------------

def read_data(path, version):
    """The opening (title, text) and the libraries of the data file, in its order: each a dict
    of name, about, packages and file name patterns."""
    with open(path, encoding="utf-8") as data:
        paragraphs = list(deb822.Deb822.iter_paragraphs(data, use_apt_pkg=False))
    if not paragraphs:
        raise Failure(f"{path}: empty")

    def field(paragraph, name, number, required=True):
        """The field's text: its continuation lines without their indent, " ." an empty line."""
        if required and not paragraph.get(name, "").strip():
            raise Failure(f"{path}: paragraph {number} has no {name}:")
        try:
            return debian_copyright.parse_multiline(paragraph.get(name, "")).strip()
        except debian_copyright.MachineReadableFormatError as error:
            raise Failure(f"{path}: paragraph {number}, {name}: {error}") from None

    opening = paragraphs[0]
    title = field(opening, "Title", 1).replace("@PROJECT_VERSION@", version)
    text = field(opening, "Text", 1)
    libraries = []
    for number, paragraph in enumerate(paragraphs[1:], start=2):
        libraries.append({
            "name": field(paragraph, "Library", number),
            "about": field(paragraph, "About", number, required=False),
            "packages": field(paragraph, "Package", number).split(),
            "files": field(paragraph, "Files", number).split(),
        })
    return title, text, libraries


# --- Debian: which package installed a file, its version, its copyright file ---------------

class Dpkg:
    """What the Debian packages installed here say, through dpkg-query."""

    DOC = "/usr/share/doc"

    def packages_of(self, files):
        """{file: sorted packages that installed it} for files given by their real path. A file
        belongs to a package whose list names it by any path: by its file name, the entries of
        that name are compared with it as files, so no path needs rewriting."""
        if not files:
            return {}
        patterns = sorted({"*/" + re.sub(r"([][*?\\])", r"\\\1", os.path.basename(f))
                           for f in files})
        result = {f: set() for f in files}
        try:
            # Exit status 1: some pattern matched nothing; those files belong to no package.
            run = subprocess.run(["dpkg-query", "-S", *patterns], capture_output=True,
                                 text=True, check=False, env=dict(os.environ, LC_ALL="C"))
        except OSError as error:
            raise Failure(f"dpkg-query cannot run: {error}") from error
        if run.returncode not in (0, 1):
            raise Failure(f"dpkg-query -S failed: {run.stderr.strip()}")
        for line in run.stdout.splitlines():
            # "<package>[:<arch>][, <package>…]: <path>"; diversions are told otherwise.
            names, sep, path = line.partition(": ")
            if not sep or not re.fullmatch(r"[a-z0-9][a-z0-9+.:-]*(, [a-z0-9][a-z0-9+.:-]*)*",
                                           names):
                continue
            packages = {name.split(":")[0] for name in names.split(", ")}
            for f in files:
                if (os.path.basename(f) == os.path.basename(path) and os.path.exists(path)
                        and os.path.samefile(f, path)):
                    result[f] |= packages
        return {f: sorted(packages) for f, packages in result.items()}

    def versions(self, packages):
        """{package: its installed version}, for those of the packages that dpkg knows."""
        try:
            run = subprocess.run(["dpkg-query", "-W", "-f=${Package}\\t${Version}\\n", *packages],
                                 capture_output=True, text=True, check=False)
        except OSError as error:
            raise Failure(f"dpkg-query cannot run: {error}") from error
        # Exit status 1: some package is not known.
        if run.returncode not in (0, 1):
            raise Failure(f"dpkg-query -W failed: {run.stderr.strip()}")
        return dict(line.split("\t", 1) for line in run.stdout.splitlines() if "\t" in line)

    def copyright_path(self, package):
        return f"{self.DOC}/{package}/copyright"

    def copyright(self, package):
        """The package's copyright file as bytes, None when it has none."""
        try:
            with open(self.copyright_path(package), "rb") as copyright_file:
                return copyright_file.read()
        except FileNotFoundError:
            return None


# --- The notice ----------------------------------------------------------------------------

def _heading(text, underline):
    return f"{text}\n{underline * len(text)}"


def _wrap(text, indent="  "):
    """A paragraph in lines of at most WIDTH characters, the lines after the first indented."""
    return textwrap.fill(text, width=WIDTH, subsequent_indent=indent, break_long_words=False,
                         break_on_hyphens=False)


def _and(items):
    return ", ".join(items[:-1]) + " and " + items[-1] if len(items) > 1 else items[0]


def notice(map_path, build, version, data=DATA, debian=None):
    """The text of the notice (LF line ends, no byte-order mark)."""
    debian = debian or Dpkg()
    title, opening, libraries = read_data(data, version)
    try:
        with open(map_path, encoding="utf-8", errors="replace") as link_map:
            map_text = link_map.read()
    except OSError as error:
        raise Failure(f"cannot read the link map: {error}") from error
    try:
        names = linked_files(map_text)
    except Failure as error:
        raise Failure(f"{map_path}: {error}") from None
    if not os.path.isdir(build):
        raise Failure(f"{build}: no build folder")

    # The linked files outside the build folder, by their real path: the map names them as
    # the link did, relative to the build folder or through "..".
    build = os.path.realpath(build)
    files = []
    for name in names:
        path = os.path.realpath(os.path.join(build, name))
        if path.startswith(build + os.sep):
            continue  # project1's own code
        if not os.path.isfile(path):
            raise Failure(f"{path}, linked into project1.exe, is not there: build it again")
        files.append(path)

    # Each file's package and library.
    packages_of = debian.packages_of(files)
    taken = {}  # library index: {package: file names}
    for path in files:
        packages = packages_of.get(path, [])
        if not packages:
            raise Failure(f"{path}, linked into project1.exe, belongs to no Debian package: "
                          "its licence is unknown")
        claim = next(((index, package) for index, library in enumerate(libraries)
                      for package in packages if package in library["packages"]
                      and any(fnmatch.fnmatchcase(os.path.basename(path), pattern)
                              for pattern in library["files"])), None)
        if claim is None:
            raise Failure(f"{path} (Debian package {', '.join(packages)}), linked into "
                          f"project1.exe, is no library's of {os.path.basename(data)}")
        index, package = claim
        taken.setdefault(index, {}).setdefault(package, set()).add(os.path.basename(path))

    # The copyright files, each quoted once: packages whose files are the same share it.
    used = sorted({package for by_package in taken.values() for package in by_package})
    versions = debian.versions(used) if used else {}
    unknown = [package for package in used if not versions.get(package)]
    if unknown:
        raise Failure(f"dpkg knows no installed version of {_and(unknown)}, whose files "
                      "project1.exe was linked from")
    groups = []  # [content, packages, library names], in the order the libraries come
    group_of = {}
    for index in sorted(taken):
        for package in sorted(taken[index]):
            if package not in group_of:
                content = debian.copyright(package)
                if content is None:
                    raise Failure(f"{debian.copyright_path(package)} is missing: no licence for "
                                  f"{libraries[index]['name']}")
                group = next((g for g in groups if g[0] == content), None)
                if group is None:
                    group = [content, [], []]
                    groups.append(group)
                group[1].append(package)
                group_of[package] = group
            if libraries[index]["name"] not in group_of[package][2]:
                group_of[package][2].append(libraries[index]["name"])

    parts = [_heading(title, "=") + "\n\n" + opening]
    for index in sorted(taken):
        library = libraries[index]
        by_package = taken[index]
        linked = sorted(set().union(*by_package.values()))
        packages = [f"{package} {versions[package]}" for package in sorted(by_package)]
        copyrights = []  # the packages of each copyright file, quoted once
        for package in sorted(by_package):
            label = _and(group_of[package][1])
            if label not in copyrights:
                copyrights.append(label)
        copyrights = ("the copyright file of " + copyrights[0] if len(copyrights) == 1 else
                      "the copyright files of " + _and(["of " + label for label in copyrights])[3:])
        lines = [_heading(library["name"], "-"), ""]
        if library["about"]:
            lines += [library["about"], ""]
        lines += [_wrap("Linked from: " + ", ".join(linked)),
                  _wrap(("Debian packages: " if len(packages) > 1 else "Debian package: ")
                        + ", ".join(packages)),
                  _wrap(f"Copyright and licence: in {copyrights}, quoted below.")]
        parts.append("\n".join(lines))
    for content, packages, names in groups:
        try:
            text = content.decode("utf-8")
        except UnicodeDecodeError as error:
            raise Failure(f"{debian.copyright_path(packages[0])} is not UTF-8: {error}") from None
        text = text.removeprefix("\ufeff").replace("\r\n", "\n").rstrip("\n")
        paths = [debian.copyright_path(package) for package in packages]
        where = (paths[0] if len(paths) == 1 else f"{_and(paths)}, one and the same file")
        where += f", in full; it covers {_and(names)} above:"
        parts.append(_heading("The copyright file of " + _and(packages), "=") + "\n\n"
                     + _wrap(where, "") + "\n\n" + text)
    return "\n\n\n".join(parts) + "\n"


def write_notice(map_path, build, version, out, data=DATA, debian=None):
    """Writes the notice to out, or fails with no notice there."""
    try:
        os.remove(out)  # no notice of an earlier run stays when this one fails
    except FileNotFoundError:
        pass
    text = notice(map_path, build, version, data, debian)
    with open(out + ".tmp", "wb") as output:
        output.write(("\ufeff" + text.replace("\n", "\r\n")).encode("utf-8"))
    os.replace(out + ".tmp", out)


def main(argv=None):
    parser = argparse.ArgumentParser(description=f"Writes {NAME} from the link map of "
                                     "project1.exe.")
    parser.add_argument("map", help="the link map of project1.exe")
    parser.add_argument("build", help="the build folder: the link ran there, its files are ours")
    parser.add_argument("version", help="project1's version")
    parser.add_argument("output", help=f"the file to write, {NAME}")
    parser.add_argument("--data", default=DATA, help="the libraries (third-party-notices.in)")
    args = parser.parse_args(argv)
    try:
        write_notice(args.map, args.build, args.version, args.output, args.data)
    except Failure as error:
        print(f"{NAME}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
