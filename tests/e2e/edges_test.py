#!/usr/bin/python3
"""The replacement of the transfer file at its edges, on both builds, on real files.

    edges_test.py <windows build dir> <linux build dir> <work folder>

Each case of the table sets a scene on the C: drive of a Wine prefix of the test's own, as a
hostile neighbour, an odd file system or a careless user would leave it: a link named like a
file of ours planted by another user in a folder all may write into, a file of names that are
not ours, the transfer file with another name or owner or mode, behind a bind mount, reached
through an overlay of its folder, in an append-only folder, on a FUSE file system that cannot
read back what it makes (odd_fs.py), both builds writing at once. Then
names_probe, through project1's own file seam and conversion, writes the blank transfer file or
converts a record, under Wine as project1.exe does and natively as the Linux build does, and
the case checks what the run said and what it left: the transfer file, what lies beside it,
and the files it must not touch.

Runs as root (the scenes take a second user, mounts in a mount namespace of the case's own,
chattr). Each case gets a prefix of its own, a few files and links to the Windows build's own
prefix, and a wineserver of its own, which for a case that mounts starts inside its namespace
and sees the mounts.
"""
import os
import shutil
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import texts as facts  # pylint: disable=wrong-import-position

FACTS = facts.Facts()
TRANSFER_FOLDER = FACTS.below_c(FACTS.transfer_folder)  # "WooFqDaz9"
TRANSFER_NAME = FACTS.transfer_file_name
TRANSFER = "C:\\" + "\\".join(TRANSFER_FOLDER.split("/") + [TRANSFER_NAME])
RECORD = "C:\\record.txt"
GO = "C:\\go"
NEIGHBOUR = 65533  # another user, who needs no account

BLANK = b"\r\n\r\n" + FACTS.blank_date.encode() + b"\r\n" + b"\r\n" * (FACTS.blank_lines - 3)
# A record that the conversion copies byte for byte: plain letters, line 10 begins with ")".
AS_IS = b"".join(b")%d\r\n" % n if n == 10 else b"line %d\r\n" % n for n in range(1, 14))
ACCESS_DENIED = "err 5"


def ours(name=TRANSFER_NAME, letters="abc123"):
    return f".{name}.project1-{letters}"


class Scene:
    """One case's prefix, its drive and the files of the scene, for one build."""

    def __init__(self, test, build, name):
        self.test = test
        self.build = build
        self.base = os.path.join(test.work, name)
        self.prefix = os.path.join(self.base, "pfx")
        self.drive = os.path.join(self.prefix, "drive_c")
        self.folder = os.path.join(self.drive, *TRANSFER_FOLDER.split("/"))
        self.transfer = os.path.join(self.folder, TRANSFER_NAME)
        self.record = os.path.join(self.drive, "record.txt")
        self.outside = os.path.join(self.base, "outside")  # files beside the prefix

    def make(self):
        shutil.rmtree(self.base, ignore_errors=True)
        template = self.test.template
        os.makedirs(os.path.join(self.prefix, "dosdevices"))
        for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
            shutil.copy2(os.path.join(template, name), self.prefix)
        os.symlink("../drive_c", os.path.join(self.prefix, "dosdevices", "c:"))
        os.symlink("/", os.path.join(self.prefix, "dosdevices", "z:"))
        os.makedirs(self.folder)
        os.makedirs(self.outside)
        os.makedirs(os.path.join(self.base, "home"))
        for name in ("windows", "users", "ProgramData", "Program Files", "Program Files (x86)"):
            if os.path.exists(os.path.join(template, "drive_c", name)):
                os.symlink(os.path.join(template, "drive_c", name), os.path.join(self.drive, name))

    def path(self, linux_path):
        """A path off the drive as this build spells it: under Wine, on drive Z:."""
        return linux_path if self.build == "linux" else "Z:" + linux_path.replace("/", "\\")

    def probe_command(self, commands_file):
        """The command line that runs the probe on a file of commands."""
        env = {"PATH": os.environ["PATH"], "HOME": os.path.join(self.base, "home"),
               "WINEPREFIX": self.prefix}
        if self.build == "linux":
            line = [self.test.linux_probe, commands_file]
        else:
            line = [self.test.wine_run, self.test.windows_probe, commands_file]
        return ["env", "-i"] + [f"{k}={v}" for k, v in env.items()] + line

    def commands_file(self, commands, name="commands"):
        path = os.path.join(self.base, name)
        with open(path, "w", encoding="utf-8") as out:
            for command in commands:
                out.write("\t".join(command) + "\n")
        os.chmod(path, 0o644)
        return path

    def run(self, commands, mounts=None):
        """Runs the probe; with mounts (shell lines), in a mount namespace of its own where those
        are made first, with its own wineserver. Returns the probe's lines of output."""
        line = self.probe_command(self.commands_file(commands))
        if mounts:
            quoted = " ".join(shlex_quote(word) for word in line)
            script = "set -e\n" + "\n".join(mounts) + f"\n{quoted}\n"
            if self.build == "windows":
                script += f"{shlex_quote(self.test.wineserver)} -k 2>/dev/null || true\n"
            line = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script]
        result = subprocess.run(line, capture_output=True, text=True, timeout=120, check=False)
        if result.returncode != 0:
            return [f"probe exit {result.returncode}: {result.stderr.strip()[-300:]}"]
        return result.stdout.split("\n")[:-1]

    def beside(self):
        """The names in the transfer folder but the transfer file's."""
        return sorted(n for n in os.listdir(self.folder) if n != TRANSFER_NAME)

    def write(self, path, data, uid=None, mode=None):
        with open(path, "wb") as out:
            out.write(data)
        if uid is not None:
            os.chown(path, uid, uid)
        if mode is not None:
            os.chmod(path, mode)

    def stop_wineserver(self):
        if self.build == "windows":
            subprocess.run([self.test.wineserver, "-k"], env=dict(os.environ, WINEPREFIX=self.prefix),
                           capture_output=True, check=False)


def shlex_quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


def read(path):
    """The file's bytes; None where there is none."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def describe(content):
    return "gone" if content is None else f"{content[:60]!r} ({len(content)} bytes)"


def neighbour(action):
    """Starts action in a child process as the other user; its process id."""
    child = os.fork()
    if child == 0:
        try:
            os.setgroups([])
            os.setgid(NEIGHBOUR)
            os.setuid(NEIGHBOUR)
            action()
            os._exit(0)
        except BaseException:  # pylint: disable=broad-except
            os._exit(1)
    return child


def as_neighbour(action):
    """Runs action in a child process as the other user."""
    _, status = os.waitpid(neighbour(action), 0)
    if status != 0:
        raise RuntimeError("the neighbour's action failed")


# --- The cases -------------------------------------------------------------------------------
#
# Each case: its name; the builds it runs on; set(scene), which lays the scene out;
# mounts(scene), the mounts of its namespace, if any; commands(scene), the probe's commands;
# check(scene, output), the faults it finds, as sentences.


def planted_links(s):
    os.chmod(s.folder, 0o1777)
    s.victim = os.path.join(s.outside, "precious.txt")
    s.write(s.victim, b"v" * 10000, mode=0o644)
    s.planted = {ours(letters="zzzzzz"): "link", ours(letters="yyyyyy"): "fifo",
                 ours(letters="xxxxxx"): "link to the folder"}

    def plant():
        os.symlink(s.victim, os.path.join(s.folder, ours(letters="zzzzzz")))
        os.mkfifo(os.path.join(s.folder, ours(letters="yyyyyy")))
        os.symlink(s.outside, os.path.join(s.folder, ours(letters="xxxxxx")))

    as_neighbour(plant)


def check_planted(s, output):
    faults = expect_output(output, ["ok"])
    if read(s.victim) != b"v" * 10000:
        faults.append(f"the file the planted link leads to: {describe(read(s.victim))}")
    if not os.path.exists(os.path.join(s.outside, "precious.txt")):
        faults.append("the folder the planted link leads to lost its file")
    if s.beside() != sorted(s.planted):
        faults.append(f"beside the transfer file: {s.beside()}, not the planted {sorted(s.planted)}")
    return faults + expect_transfer(s, BLANK)


def neighbours_link(mode, owner=None):
    """Another user's link at the transfer file's name, in a folder others may add files to
    (all, with or without the sticky bit, or the neighbour who owns it), toward a file of the
    user's outside it. Followed, the file it leads to would be replaced: the Linux build
    follows another's link in no such folder (the kernel's fs.protected_symlinks guards sticky
    folders alone, and only where it is on); the Windows build under Wine, which cannot tell who
    made a link, follows none there."""
    def setup(s):
        os.chmod(s.folder, mode)
        if owner is not None:
            os.chown(s.folder, owner, owner)
        s.victim = os.path.join(s.outside, "precious.txt")
        s.write(s.victim, b"v" * 10000, mode=0o644)
        s.victim_inode = os.stat(s.victim).st_ino
        as_neighbour(lambda: os.symlink(s.victim, s.transfer))
    return setup


def neighbours_planted_file(s):
    """Another user's file at the transfer file's name, in a folder all may write into, that
    all may read and write: written into, it would give that user the record to read and to
    change before the paid edition reads it. Refused, as the kernel's fs.protected_regular
    refuses creating over it."""
    os.chmod(s.folder, 0o1777)

    def plant():
        with open(s.transfer, "wb") as out:
            out.write(b"planted")
        os.chmod(s.transfer, 0o666)

    as_neighbour(plant)


def group_shared_file(s):
    """A folder a group shares (2775), where another member made the transfer file, which the
    group may write: the members' own way of working, which no refusal of planted files must
    break. Written where it lies."""
    os.chmod(s.folder, 0o2775)
    s.write(s.transfer, b"earlier", uid=NEIGHBOUR, mode=0o664)


def check_group_shared_file(s, output):
    faults = expect_output(output, ["ok", "ok"]) + expect_transfer(s, AS_IS)
    if os.stat(s.transfer).st_uid != NEIGHBOUR:
        faults.append("the file is no longer the member's who made it")
    return faults


def check_neighbours_planted_file(s, output):
    faults = expect_output(output, [ACCESS_DENIED, ACCESS_DENIED])
    faults += expect_transfer(s, b"planted") + expect_nothing_beside(s)
    if os.stat(s.transfer).st_uid != NEIGHBOUR:
        faults.append("the planted file is no longer the neighbour's")
    return faults


def check_neighbours_link(s, output):
    faults = expect_output(output, [ACCESS_DENIED, ACCESS_DENIED])
    if read(s.victim) != b"v" * 10000 or os.stat(s.victim).st_ino != s.victim_inode:
        faults.append(f"the file the link leads to: {describe(read(s.victim))}")
    if not os.path.islink(s.transfer):
        faults.append("the link is gone")
    return faults


def flipped_link(s):
    """Another user flips a link at the transfer file's name, on and off, as fast as it can,
    while the runs go: to a file of the user's outside the folder."""
    os.chmod(s.folder, 0o1777)
    s.victim = os.path.join(s.outside, "precious.txt")
    s.write(s.victim, b"v" * 10000, mode=0o644)
    s.victim_inode = os.stat(s.victim).st_ino
    def flip():
        while True:
            try:
                os.symlink(s.victim, s.transfer)
                os.unlink(s.transfer)
            except OSError:
                pass

    s.flipper = neighbour(flip)


def check_flipped(s, output):
    os.kill(s.flipper, 9)
    os.waitpid(s.flipper, 0)
    faults = []
    if read(s.victim) != b"v" * 10000 or os.stat(s.victim).st_ino != s.victim_inode:
        faults.append(f"the file the link led to was written or replaced: "
                      f"{describe(read(s.victim))}")
    said = sorted(set(output))
    if not set(said) <= {"ok", ACCESS_DENIED} or len(output) != FLIPS:
        faults.append(f"the runs said {said} ({len(output)} lines)")
    return faults


FLIPS = 300

NOT_OURS = [f".{TRANSFER_NAME}.project1-saved-2026-01-01.txt",
            f".{TRANSFER_NAME}.PROJECT1-ffffff", f".{TRANSFER_NAME}.project1-FFFFFF",
            f".{TRANSFER_NAME}.project1-fffff", f".{TRANSFER_NAME}.project1-fffffff",
            f"{TRANSFER_NAME}.project1-ffffff", f".{TRANSFER_NAME}.project1_ffffff",
            f".{TRANSFER_NAME}x.project1-ffffff"]
# Left by runs cut short: one in the case the transfer file has now, one in another case it
# may have had then.
LEFT_BEHIND = [ours(), ours(TRANSFER_NAME.swapcase(), "ffffff")]


def names(s):
    s.write(s.transfer, b"earlier")
    for name in NOT_OURS + LEFT_BEHIND:
        s.write(os.path.join(s.folder, name), name.encode())


def check_names(s, output):
    faults = expect_output(output, ["ok"]) + expect_transfer(s, BLANK)
    if s.beside() != sorted(NOT_OURS):
        faults.append(f"beside the transfer file: {s.beside()}, not {sorted(NOT_OURS)}")
    for name in NOT_OURS:
        path = os.path.join(s.folder, name)
        if not os.path.exists(path) or read(path) != name.encode():
            faults.append(f"{name}, not a name of ours, was removed or changed")
    for name in LEFT_BEHIND:
        if os.path.exists(os.path.join(s.folder, name)):
            faults.append(f"{name}, left by a run cut short, is still there")
    return faults


def hard_link(s):
    s.write(s.transfer, b"earlier", mode=0o644)
    os.link(s.transfer, os.path.join(s.folder, "other-name.txt"))


def expect_other_name(s, content):
    """The transfer file's second name, alone beside it, holding `content`."""
    if s.beside() != ["other-name.txt"]:
        return [f"beside the transfer file: {s.beside()}"]
    if read(os.path.join(s.folder, "other-name.txt")) != content:
        other = read(os.path.join(s.folder, "other-name.txt"))
        return [f"the transfer file's other name holds {describe(other)}"]
    return []


def check_hard_link(s, output):
    faults = (expect_output(output, ["ok"]) + expect_transfer(s, BLANK)
              + expect_other_name(s, BLANK))
    if os.stat(s.transfer).st_nlink != 2:
        faults.append(f"the transfer file has {os.stat(s.transfer).st_nlink} names, not 2")
    return faults


def access_list(s):
    s.write(s.transfer, b"earlier", mode=0o640)
    subprocess.run(["setfacl", "-m", f"u:{NEIGHBOUR}:rw", s.transfer], check=True)
    os.setxattr(s.transfer, "user.note", b"kept")
    s.acl = os.getxattr(s.transfer, "system.posix_acl_access")
    s.mode = os.stat(s.transfer).st_mode


def check_access_list(s, output):
    faults = expect_output(output, ["ok"]) + expect_transfer(s, BLANK) + expect_nothing_beside(s)
    names = os.listxattr(s.transfer)
    if "system.posix_acl_access" not in names or \
            os.getxattr(s.transfer, "system.posix_acl_access") != s.acl:
        faults.append("the transfer file's access list is lost or changed")
    if "user.note" not in names:
        faults.append("the transfer file's extended attribute is lost")
    if os.stat(s.transfer).st_mode != s.mode:
        faults.append(f"the transfer file's mode is {os.stat(s.transfer).st_mode:o}, "
                      f"not {s.mode:o}")
    return faults


def mode_0600(s):
    s.write(s.transfer, b"earlier", mode=0o600)


def check_mode_0600(s, output):
    faults = expect_output(output, ["ok"]) + expect_transfer(s, BLANK) + expect_nothing_beside(s)
    mode = stat.S_IMODE(os.stat(s.transfer).st_mode)
    if mode != 0o600:
        faults.append(f"the transfer file's mode is {mode:o}, not 600")
    return faults


def neighbours_file(s):
    s.write(s.transfer, b"earlier", uid=NEIGHBOUR, mode=0o666)


def check_neighbours_file(s, output):
    faults = expect_output(output, ["ok"]) + expect_transfer(s, BLANK) + expect_nothing_beside(s)
    st = os.stat(s.transfer)
    if (st.st_uid, st.st_gid) != (NEIGHBOUR, NEIGHBOUR):
        faults.append(f"the transfer file is now {st.st_uid}:{st.st_gid}'s, not the neighbour's")
    if stat.S_IMODE(st.st_mode) != 0o666:
        faults.append(f"the transfer file's mode is {stat.S_IMODE(st.st_mode):o}, not 666")
    return faults


def read_only(s):
    s.write(s.transfer, b"earlier", mode=0o444)


def check_read_only(s, output):
    # Windows opens a read-only file for writing to no one, the administrator included; the
    # Linux build, as the superuser, writes it as Linux lets the superuser, and keeps its mode.
    if s.build == "windows":
        return (expect_output(output, [ACCESS_DENIED]) + expect_transfer(s, b"earlier") +
                expect_nothing_beside(s))
    faults = expect_output(output, ["ok"]) + expect_transfer(s, BLANK) + expect_nothing_beside(s)
    if stat.S_IMODE(os.stat(s.transfer).st_mode) != 0o444:
        faults.append("the transfer file is no longer read-only")
    return faults


def bound_file(s):
    s.write(s.transfer, b"under the mount")
    s.bound = os.path.join(s.outside, "bound.txt")
    s.write(s.bound, b"earlier")


def check_bound(s, output):
    faults = expect_output(output, ["ok"])
    if read(s.bound) != BLANK:
        faults.append(f"the file mounted on the transfer file: {describe(read(s.bound))}")
    if read(s.transfer) != b"under the mount":
        faults.append("the file under the mount was written")
    return faults + expect_nothing_beside(s)


def overlay(s):
    s.write(s.transfer, AS_IS)
    os.link(s.transfer, os.path.join(s.folder, "other-name.txt"))
    s.mirror = os.path.join(s.outside, "mirror")
    os.makedirs(s.mirror)


def check_overlay(s, output):
    # The record is the transfer file itself, reached where its identity cannot be told: it is
    # read to its end before it is written, so it keeps what it held.
    return (expect_output(output, ["ok"]) + expect_transfer(s, AS_IS)
            + expect_other_name(s, AS_IS))


def append_only(s):
    s.write(s.transfer, b"earlier")
    chattr(s.folder, "+a")


def append_only_new(s):
    chattr(s.folder, "+a")


def check_append_only(s, output):
    chattr(s.folder, "-a")
    faults = expect_output(output, ["ok", "ok", "ok"]) + expect_transfer(s, BLANK)
    # The Windows build cannot see the folder's flag: the first run finds out, by a rename of
    # its own file that Linux refuses, and leaves that one file, empty, which tells every later
    # run; the Linux build sees the flag, and makes none.
    left = s.beside()
    allowed = 1 if s.build == "windows" else 0
    if len(left) > allowed or any(read(os.path.join(s.folder, n)) for n in left):
        faults.append(f"beside the transfer file: {left}")
    return faults


ODD_FS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "odd_fs.py")


def odd_fs(s):
    """The transfer folder is a FUSE file system of odd ways (odd_fs.py): what it makes can
    be written but not read back, and it renames no file of ours into the transfer file."""
    s.real = os.path.join(s.base, "real")
    os.makedirs(s.real)
    s.write(os.path.join(s.real, TRANSFER_NAME), b"earlier")


def odd_fs_mounts(s):
    """Mounts the odd file system on the transfer folder, for the case's namespace; unmounted
    as the case's shell ends."""
    folder = shlex_quote(s.folder)
    return [f"/usr/bin/python3 {shlex_quote(ODD_FS)} {shlex_quote(s.real)} {folder} "
            "refuse-renames 2>/dev/null &",
            f"trap 'fusermount3 -u {folder}' EXIT",
            f"for _ in $(seq 100); do mountpoint -q {folder} && break; sleep 0.1; done",
            f"mountpoint -q {folder}"]


def check_odd_fs(s, output):
    # What is made there cannot be removed while it is open (FUSE hides it by a rename, which
    # this file system refuses): a file of ours may stay beside, for the next run.
    faults = expect_output(output, ["ok", "ok"])
    content = read(os.path.join(s.real, TRANSFER_NAME))
    if content != AS_IS:
        faults.append(f"the transfer file: {describe(content)}")
    return faults


def chattr(path, flag):
    subprocess.run(["chattr", flag, path], check=True, capture_output=True)


def expect_output(output, expected):
    if output != expected:
        return [f"the runs said {output}, not {expected}"]
    return []


def expect_transfer(s, content):
    if read(s.transfer) != content:
        return [f"the transfer file: {describe(read(s.transfer))}"]
    return []


def expect_nothing_beside(s):
    return [f"beside the transfer file: {s.beside()}"] if s.beside() else []


BOTH = ("linux", "windows")

CASES = [
    # name, builds, set, mounts, commands, check
    ("a link, a pipe and a link to a folder named like files of ours, planted by another user "
     "in a folder all may write into", BOTH, planted_links, None,
     lambda s: [("B", TRANSFER)], check_planted),
    ("another user's link at the transfer file's name, in a folder all may write into",
     BOTH, neighbours_link(0o1777), None,
     lambda s: [("B", TRANSFER), ("C", RECORD, TRANSFER)], check_neighbours_link),
    ("another user's link at the transfer file's name, in a folder all may write into without "
     "the sticky bit", BOTH, neighbours_link(0o777), None,
     lambda s: [("B", TRANSFER), ("C", RECORD, TRANSFER)], check_neighbours_link),
    ("another user's link at the transfer file's name, in a folder of that user's",
     BOTH, neighbours_link(0o755, NEIGHBOUR), None,
     lambda s: [("B", TRANSFER), ("C", RECORD, TRANSFER)], check_neighbours_link),
    ("another user's file, that all may read and write, planted at the transfer file's name in "
     "a folder all may write into", BOTH, neighbours_planted_file, None,
     lambda s: [("B", TRANSFER), ("C", RECORD, TRANSFER)], check_neighbours_planted_file),
    ("another member's file, that the group may write, in a folder a group shares",
     BOTH, group_shared_file, None,
     lambda s: [("B", TRANSFER), ("C", RECORD, TRANSFER)], check_group_shared_file),
    (f"a link flipped on and off at the transfer file's name by another user, toward a file "
     f"of the user's, {FLIPS} runs", BOTH, flipped_link, None,
     lambda s: [("B", TRANSFER)] * FLIPS, check_flipped),
    ("names that are not ours, and two files left by runs cut short", BOTH, names, None,
     lambda s: [("B", TRANSFER)], check_names),
    ("a transfer file with a second name", BOTH, hard_link, None,
     lambda s: [("B", TRANSFER)], check_hard_link),
    ("a transfer file with an access list and an extended attribute", BOTH, access_list, None,
     lambda s: [("B", TRANSFER)], check_access_list),
    ("a transfer file of mode 0600", BOTH, mode_0600, None,
     lambda s: [("B", TRANSFER)], check_mode_0600),
    ("a transfer file of another user's", BOTH, neighbours_file, None,
     lambda s: [("B", TRANSFER)], check_neighbours_file),
    ("a read-only transfer file", BOTH, read_only, None,
     lambda s: [("B", TRANSFER)], check_read_only),
    ("a file mounted on the transfer file (bind mount)", BOTH, bound_file,
     lambda s: [f"mount --bind {shlex_quote(s.bound)} {shlex_quote(s.transfer)}"],
     lambda s: [("B", TRANSFER)], check_bound),
    ("the transfer file, with a second name, picked as the record through an overlay of its "
     "folder", BOTH, overlay,
     lambda s: [f"mkdir -p {shlex_quote(s.mirror)}.empty",
                f"mount -t overlay overlay -o lowerdir={shlex_quote(s.folder)}:"
                f"{shlex_quote(s.mirror)}.empty {shlex_quote(s.mirror)}"],
     lambda s: [("C", s.path(os.path.join(s.mirror, TRANSFER_NAME)), TRANSFER)], check_overlay),
    ("a FUSE file system that cannot read back what it makes and renames none of ours: the "
     "transfer file written where it lies", BOTH, odd_fs, odd_fs_mounts,
     lambda s: [("B", TRANSFER), ("C", RECORD, TRANSFER)], check_odd_fs),
    ("an append-only folder (chattr +a), three runs", BOTH, append_only, None,
     lambda s: [("B", TRANSFER), ("C", RECORD, TRANSFER), ("B", TRANSFER)], check_append_only),
    ("an append-only folder with no transfer file yet, three runs", BOTH, append_only_new, None,
     lambda s: [("B", TRANSFER), ("C", RECORD, TRANSFER), ("B", TRANSFER)], check_append_only),
]


class EdgesTest:
    def __init__(self, windows_build, linux_build, work):
        self.windows_build = windows_build
        self.work = work
        self.template = os.path.join(windows_build, "wineprefix")
        self.linux_probe = os.path.join(linux_build, "tests", "names_probe")
        self.windows_probe = os.path.join(windows_build, "tests", "names_probe.exe")
        self.wine_run = os.path.join(windows_build, "wine-run")
        self.wineserver = "/usr/lib/wine/wineserver"
        self.failures = 0

    def report(self, what, faults):
        if faults:
            self.failures += 1
            print(f"not ok - {what}")
            for fault in faults:
                print(f"    {fault}")
        else:
            print(f"ok - {what}")

    def table(self):
        for number, (name, builds, setup, mounts, commands, check) in enumerate(CASES):
            for build in builds:
                scene = Scene(self, build, f"case{number}-{build}")
                scene.make()
                scene.write(scene.record, AS_IS)
                setup(scene)
                output = scene.run(commands(scene), mounts(scene) if mounts else None)
                scene.stop_wineserver()
                self.report(f"{build}: {name}", check(scene, output))

    def both_at_once(self):
        """A run of one build is writing (it holds its file, the new content written, not yet in
        place) while a run of the other build starts: that one is refused, as a second run is
        refused by the first, and must not take the first one's file for one left behind. With
        a second name the transfer file is written where it lies, and no file of ours stands
        beside it: the hold on the transfer file itself must be seen."""
        for second_name in (False, True):
            for holder, other in (("windows", "linux"), ("linux", "windows")):
                name = f"both-{holder}-first" + ("-linked" if second_name else "")
                scene = Scene(self, holder, name)
                scene.make()
                scene.write(scene.record, AS_IS)
                scene.write(scene.transfer, b"earlier")
                second = os.path.join(scene.outside, "second-name.txt")
                if second_name:
                    os.link(scene.transfer, second)
                go = os.path.join(scene.drive, "go")
                held = subprocess.Popen(scene.probe_command(scene.commands_file(
                    [("H", TRANSFER, f"from {holder}", GO)], "holder")), stdout=subprocess.PIPE,
                    text=True)
                faults = []
                if held.stdout.readline().strip() != "holding":
                    faults.append("the holder did not begin")
                writing = scene.beside()
                runner = Scene(self, other, name)
                said = [runner.run([("B", TRANSFER)]), runner.run([("C", RECORD, TRANSFER)])]
                runner.stop_wineserver()
                if said != [[ACCESS_DENIED], [ACCESS_DENIED]]:
                    faults.append(f"the {other} build's runs said {said} while the {holder} "
                                  "build's was writing, not Access denied")
                if len(writing) != (0 if second_name else 1) or scene.beside() != writing:
                    faults.append(f"the writing run's file: {writing}, then {scene.beside()}")
                with open(go, "w", encoding="utf-8"):
                    pass
                rest = held.stdout.read().split()
                held.wait(timeout=60)
                scene.stop_wineserver()
                if rest != ["ok"]:
                    faults.append(f"the {holder} build's run then said {rest}")
                faults += expect_transfer(scene, f"from {holder}".encode())
                faults += expect_nothing_beside(scene)
                if second_name and read(second) != f"from {holder}".encode():
                    faults.append(f"the second name: {describe(read(second))}")
                self.report(f"both builds at once: the {other} build's run while the {holder} "
                            "build's is writing" +
                            (" a transfer file of two names" if second_name else ""), faults)

    def taken_on_an_odd_fs(self):
        """On a FUSE file system that cannot read back what it makes (odd_fs.py), a run's own
        file is taken away while the run writes (by a look of the other build's where locks
        fail, or by a careless user): the run writes its content where the transfer file lies,
        and says ok. Before, it read its file back to do so, and the transfer file was left
        empty with "Unknown Run-Time error : 1009." or "Invalid file handle"."""
        for build in BOTH:
            scene = Scene(self, build, f"odd-taken-{build}")
            scene.make()
            odd_fs(scene)
            daemon = subprocess.Popen(["/usr/bin/python3", ODD_FS, scene.real, scene.folder],
                                      stderr=subprocess.DEVNULL)
            faults = []
            try:
                for _ in range(100):
                    if os.path.ismount(scene.folder):
                        break
                    time.sleep(0.1)
                held = subprocess.Popen(scene.probe_command(scene.commands_file(
                    [("H", TRANSFER, "new", GO)], "holder")), stdout=subprocess.PIPE, text=True)
                if held.stdout.readline().strip() != "holding":
                    faults.append("the run did not begin")
                for name in os.listdir(scene.folder):
                    if ".project1-" in name:
                        os.remove(os.path.join(scene.folder, name))
                with open(os.path.join(scene.drive, "go"), "w", encoding="utf-8"):
                    pass
                said = held.stdout.read().split()
                held.wait(timeout=60)
                if said != ["ok"]:
                    faults.append(f"the run said {said}")
            finally:
                scene.stop_wineserver()
                subprocess.run(["fusermount3", "-u", scene.folder], capture_output=True,
                               check=False)
                daemon.wait(timeout=30)
            content = read(os.path.join(scene.real, TRANSFER_NAME))
            if content != b"new":
                faults.append(f"the transfer file: {describe(content)}")
            self.report(f"{build}: our file taken away while a run writes, on a file system "
                        "that cannot read back what it makes", faults)

    def changed_while_writing(self):
        """A run is writing (its new content written, not yet in place) when someone changes the
        place: the folder moved away and a link to another folder put in its place, or the
        transfer file moved aside and a folder made at its name. The run must write nothing
        outside the folder it checked, and where it is refused, the file that was the transfer
        file keeps what it held."""
        def folder_for_link(scene):
            shutil.move(scene.folder, scene.folder + ".moved")
            os.symlink(scene.outside, scene.folder)
            return scene.folder + ".moved"

        def file_for_folder(scene):
            os.rename(scene.transfer, os.path.join(scene.folder, "saved.txt"))
            os.mkdir(scene.transfer)
            return scene.folder

        def file_for_link(scene):
            os.rename(scene.transfer, os.path.join(scene.folder, "saved.txt"))
            os.symlink(os.path.join(scene.outside, TRANSFER_NAME), scene.transfer)
            return scene.folder

        # With a second name the transfer file is written where it lies, at the commit.
        changes = [("the folder moved away and a link to another folder put in its place",
                    folder_for_link, False),
                   ("the transfer file moved aside and a folder made at its name",
                    file_for_folder, False),
                   ("the transfer file, with a second name, moved aside and a folder made at "
                    "its name", file_for_folder, True),
                   ("the transfer file, with a second name, moved aside and a link put at its "
                    "name", file_for_link, True)]
        for number, (what, change, second_name) in enumerate(changes):
            for build in BOTH:
                scene = Scene(self, build, f"changed-{build}-{number}")
                scene.make()
                scene.write(scene.record, AS_IS)
                scene.write(scene.transfer, b"earlier")
                if second_name:
                    os.link(scene.transfer, os.path.join(scene.outside, "second-name.txt"))
                victim = os.path.join(scene.outside, TRANSFER_NAME)
                scene.write(victim, b"victim")
                held = subprocess.Popen(scene.probe_command(scene.commands_file(
                    [("H", TRANSFER, "new", GO)], "holder")), stdout=subprocess.PIPE, text=True)
                faults = []
                if held.stdout.readline().strip() != "holding":
                    faults.append("the run did not begin")
                now = change(scene)
                with open(os.path.join(scene.drive, "go"), "w", encoding="utf-8"):
                    pass
                said = held.stdout.read().splitlines()
                held.wait(timeout=60)
                scene.stop_wineserver()
                if read(victim) != b"victim":
                    faults.append(f"the file outside the folder: {describe(read(victim))}")
                earlier = [os.path.join(now, n) for n in os.listdir(now)
                           if os.path.isfile(os.path.join(now, n)) and read(os.path.join(now, n))
                           in (b"earlier", b"new")]
                if said == [ACCESS_DENIED]:
                    if not any(read(path) == b"earlier" for path in earlier):
                        faults.append("refused, and the earlier transfer file lost what it held")
                    if second_name and \
                            read(os.path.join(scene.outside, "second-name.txt")) != b"earlier":
                        faults.append("refused, and the transfer file's second name lost what "
                                      "it held")
                elif said == ["ok"]:
                    if not any(read(path) == b"new" for path in earlier):
                        faults.append("ok, and the new content is not in the folder checked")
                else:
                    faults.append(f"the run said {said}")
                self.report(f"{build}: {what} while a run writes", faults)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    windows_build, linux_build, work = (os.path.abspath(p) for p in sys.argv[1:4])
    if os.geteuid() != 0:
        # The scenes need a second user, mounts and chattr.
        os.execvp("sudo", ["sudo", "--", sys.executable, "-B", os.path.abspath(__file__)] +
                  sys.argv[1:])
    test = EdgesTest(windows_build, linux_build, work)
    for needed in (test.linux_probe, test.windows_probe,
                   os.path.join(test.template, "system.reg")):
        if not os.path.exists(needed):
            print(f"not ok - {needed} is missing: build the linux and windows presets first, "
                  "and make the Wine prefix (wine-run --init)")
            sys.exit(1)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    os.chmod(work, 0o755)
    started = time.monotonic()
    test.table()
    test.both_at_once()
    test.taken_on_an_odd_fs()
    test.changed_while_writing()
    print(f"{test.failures} failed, in {time.monotonic() - started:.0f} s")
    sys.exit(1 if test.failures else 0)


if __name__ == "__main__":
    main()
