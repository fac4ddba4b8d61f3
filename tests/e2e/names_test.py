#!/usr/bin/python3
"""Names on C: found by the Linux build as Wine finds them for Windows programs, compared with
Wine itself.

    names_test.py <windows build dir> <linux build dir>

The lookup, over many trees: a few hundred trees of folders and files, each spelt in varied
case (the data folder, records in Czech and Russian and in bytes that are not UTF-8, the
transfer folder and file, entries that differ only in case, dangling links), are made on the
C: drive of a Wine prefix of the test's own. names_probe.exe opens each record and creates the
transfer file under Wine, as project1.exe does, through project1's own file seam; then the
trees are made anew, byte for byte and in the same order, and the Linux names_probe does the
same. Both must reach the same files: the same bytes read, the same error codes, and the trees
the same afterwards, file for file. Two more prefixes take their drive where the kernel, not
the link's text, says dosdevices/c: leads: one whose dosdevices is itself a link, one reached
through a link whose c: points two folders up. Beside each, the drive the link's text would
name holds the same trees, so that a build looking there is caught.

The prefixes are made from the Windows build's own (wineprefix), whose Windows folders their
drives link to: a new prefix would cost a dozen seconds of wineboot. They are left in
<windows build dir>/names for a look after a failure, and made anew on each run.
"""
import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import texts as facts  # pylint: disable=wrong-import-position

# The program's fixed paths, from their one definition: the data folder's and the transfer
# folder's names below C:, and the transfer file's name.
FACTS = facts.Facts()
DATA = FACTS.below_c(FACTS.data_folder).split("/")
TRANSFER = FACTS.below_c(FACTS.transfer_folder).split("/")
TRANSFER_NAME = FACTS.transfer_file_name
# A link in the transfer folder to a file beside the transfer folder, not there yet.
THROUGH_LINK = "../" * len(TRANSFER) + "made-through-link.txt"

RECORDS = ["Novak.txt", "Černý.txt", "Петров.txt", "Žluťoučký kůň.txt", "Ůl.txt", "readme",
           "Щука.TXT", "Ёлка.txt", "Ďábel.TXT", "ǅemal.txt", "Straße.txt", "µ-list.txt",
           "ıtem.txt", "ſeal.txt", "Ω.txt", "ÿ.txt"]
# Bytes of names that are not UTF-8: leads, continuation bytes, and bytes no character has.
GARBAGE = b"Aa\x80\x9f\xa0\xbf\xc0\xc2\xc3\xdf\xe0\xe2\xed\xef\xf0\xf4\xf5\xff"


def variant(rng, name):
    """The name with each letter in a case of its own: small, capital or as it stands, where
    that is one letter (ß has no capital of one letter, ǅ is both)."""
    out = []
    for letter in name:
        forms = [f for f in {letter, letter.lower(), letter.upper()} if len(f) == 1]
        out.append(rng.choice(sorted(forms)))
    return "".join(out)


def encoded(name):
    return name.encode("utf-8") if isinstance(name, str) else name


class Tree:
    """One tree below a folder of the drive: its entries, made in order, and the commands of
    the probe, with the Windows path of the folder they are below."""

    def __init__(self):
        self.entries = []  # (kind, path below the tree as bytes, link target or None)
        self.commands = []  # (operation, path below the tree as Windows spells it, token)
        self.data = None  # the data folder below the tree, as the commands spell it

    def folder(self, path):
        self.entries.append(("folder", encoded(path), None))

    def file(self, path):
        self.entries.append(("file", encoded(path), None))

    def link(self, path, target):
        self.entries.append(("link", encoded(path), encoded(target)))

    def make(self, root, label=b""):
        """Makes the entries below root; each file holds its path there, and the label."""
        for kind, path, target in self.entries:
            full = os.path.join(os.fsencode(root), path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            if kind == "folder":
                os.makedirs(full, exist_ok=True)
            elif kind == "file":
                with open(full, "wb") as out:
                    out.write(b"file " + path + label)
            else:
                os.symlink(target, full)


def distinct_variant(rng, name, taken):
    for _ in range(20):
        spelt = variant(rng, name)
        if spelt.encode() not in taken:
            return spelt
    return None


def lookup_tree(rng, number):
    """A tree for the lookup: the data folder with records, the transfer folder with or without
    a transfer file, in varied case. The records are read by the names Wine lists them under
    (see Lookup.commands), the transfer file is created as the program spells it or not."""
    tree = Tree()
    data_parts = [variant(rng, part) for part in DATA]
    shape = rng.random()
    if shape < 0.05:
        tree.file(data_parts[0])  # a name that is a file, where a folder was expected
        folder = None
    elif shape < 0.15:
        folder = "/".join(["real"] + data_parts[1:])
        tree.folder(folder)
        tree.link(data_parts[0], "real")
    else:
        folder = "/".join(data_parts)
        tree.folder(folder)
    taken = set()
    for _ in range(rng.randint(1, 3) if folder else 0):
        if rng.random() < 0.2:
            name = bytes(rng.choice(GARBAGE) for _ in range(rng.randint(1, 5))) + b".txt"
        else:
            spelt = distinct_variant(rng, rng.choice(RECORDS), taken)
            if spelt is None:
                continue
            name = spelt.encode()
            if rng.random() < 0.25:  # another entry of the same name to Windows
                twin = distinct_variant(rng, spelt, taken | {name})
                if twin is not None:
                    taken.add(twin.encode())
                    tree.file(encoded(folder) + b"/" + twin.encode())
        if name not in taken:
            taken.add(name)
            tree.file(encoded(folder) + b"/" + name)
    if folder:
        tree.file(f"{folder}/notes.csv")
    tree.data = "\\".join(DATA if rng.random() < 0.5 else (variant(rng, p) for p in DATA))

    transfer = variant(rng, "/".join(TRANSFER))
    if rng.random() >= 0.15:
        tree.folder(transfer)
        if rng.random() < 0.1:
            twin = distinct_variant(rng, "/".join(TRANSFER), {transfer.encode()})
            if twin:
                tree.folder(twin)
        kind = rng.random()
        if kind < 0.35:
            tree.file(f"{transfer}/{variant(rng, TRANSFER_NAME)}")
        elif kind < 0.45:
            first = variant(rng, TRANSFER_NAME)
            tree.file(f"{transfer}/{first}")
            second = distinct_variant(rng, TRANSFER_NAME, {first.encode()})
            if second:
                tree.file(f"{transfer}/{second}")
        elif kind < 0.55:
            tree.link(f"{transfer}/{TRANSFER_NAME}", THROUGH_LINK)
        elif kind < 0.6:
            tree.link(f"{transfer}/{TRANSFER_NAME}", THROUGH_LINK)
            other = distinct_variant(rng, TRANSFER_NAME, {TRANSFER_NAME.encode()})
            tree.file(f"{transfer}/{other}")
    if rng.random() < 0.3:
        tree.commands.append(("R", "\\".join(DATA + ["missing.txt"]), None))
    spelt = TRANSFER + [TRANSFER_NAME]
    written = "\\".join(spelt if rng.random() < 0.7 else (variant(rng, p) for p in spelt))
    tree.commands.append(("W", written, f"token {number}"))
    return tree


# --- Prefixes ----------------------------------------------------------------------------


def link_windows_folders(template_drive, drive):
    """The drive's Windows folders, as links to the template prefix's: Wine starts from them."""
    os.makedirs(drive, exist_ok=True)
    for name in ("windows", "users", "ProgramData", "Program Files", "Program Files (x86)"):
        if os.path.exists(os.path.join(template_drive, name)):
            os.symlink(os.path.join(template_drive, name), os.path.join(drive, name))


def new_prefix(template, prefix):
    os.makedirs(os.path.join(prefix), exist_ok=True)
    for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
        shutil.copy2(os.path.join(template, name), os.path.join(prefix, name))


class Setup:
    """A Wine prefix and where its C: drive is: WINEPREFIX, the drive the kernel reaches through
    dosdevices/c:, and the one the link's text would name if it is another (the decoy)."""

    def __init__(self, name, base, template):
        self.name = name
        self.base = base
        self.template = template
        self.wineprefix = self.drive = self.decoy = None

    def make(self):
        shutil.rmtree(self.base, ignore_errors=True)
        template_drive = os.path.join(self.template, "drive_c")
        b = self.base

        def dosdevices(folder, drive_c):
            os.makedirs(folder)
            os.symlink(drive_c, f"{folder}/c:")
            os.symlink("/", f"{folder}/z:")

        if self.name == "plain":
            new_prefix(self.template, f"{b}/pfx")
            dosdevices(f"{b}/pfx/dosdevices", "../drive_c")
            self.wineprefix, self.drive = f"{b}/pfx", f"{b}/pfx/drive_c"
        elif self.name == "dosdevices a link":
            new_prefix(self.template, f"{b}/pfx")
            dosdevices(f"{b}/shared/dosdevices", "../drive_c")
            os.symlink("../shared/dosdevices", f"{b}/pfx/dosdevices")
            self.wineprefix, self.drive = f"{b}/pfx", f"{b}/shared/drive_c"
            self.decoy = f"{b}/pfx/drive_c"
        else:  # the prefix reached through a link, its c: two folders up
            new_prefix(self.template, f"{b}/real/pfx")
            dosdevices(f"{b}/real/pfx/dosdevices", "../../x")
            os.symlink("real/pfx", f"{b}/link")
            self.wineprefix, self.drive = f"{b}/link", f"{b}/real/x"
            self.decoy = f"{b}/x"
        link_windows_folders(template_drive, self.drive)
        if self.decoy:
            os.makedirs(self.decoy)

    def environment(self):
        env = dict(os.environ, WINEPREFIX=self.wineprefix, WINEDEBUG="-all")
        env.pop("DISPLAY", None)
        env.pop("WINE_DISPLAY", None)
        return env


# --- Snapshots ---------------------------------------------------------------------------


def snapshot(root):
    """Every folder, file and link below root (not through links), in the order each folder
    lists them, with each file's bytes and each link's target."""
    found = []
    root = os.fsencode(root)

    def walk(folder):
        for name in os.listdir(os.path.join(root, folder) if folder else root):
            path = os.path.join(folder, name) if folder else name
            full = os.path.join(root, path)
            if os.path.islink(full):
                found.append(("link", path, os.readlink(full)))
            elif os.path.isdir(full):
                found.append(("folder", path, None))
                walk(path)
            else:
                with open(full, "rb") as f:
                    found.append(("file", path, f.read()))

    if os.path.isdir(root):
        walk(b"")
    return found


def show(path):
    return path.decode("utf-8", "backslashreplace")


# --- The lookup over many trees -----------------------------------------------------------


class Lookup:
    def __init__(self, windows_build, linux_build):
        self.wine_run = os.path.join(windows_build, "wine-run")
        self.windows_probe = os.path.join(windows_build, "tests", "names_probe.exe")
        self.linux_probe = os.path.join(linux_build, "tests", "names_probe")
        self.template = os.path.join(windows_build, "wineprefix")
        self.work = os.path.join(windows_build, "names")
        self.failures = 0

    def make_trees(self, setup, trees):
        for root, label in ((setup.drive, b""), (setup.decoy, b" (decoy)")):
            if root is None:
                continue
            names = os.path.join(root, "names")
            shutil.rmtree(names, ignore_errors=True)
            for number, tree in enumerate(trees):
                tree.make(os.path.join(names, f"{number:03d}"), label)

    def write_commands(self, setup, name, trees, commands):
        """Writes the probe's commands file in the setup's folder: for each tree, its commands
        with paths below C:\\names\\<tree>."""
        path = os.path.join(setup.base, name)
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            for number in range(len(trees)):
                for operation, below, token in commands(number):
                    fields = [operation, f"C:\\names\\{number:03d}\\{below}"]
                    if token is not None:
                        fields.append(token)
                    out.write("\t".join(fields) + "\n")
        return path

    def run_probe(self, setup, command):
        done = subprocess.run(command, cwd=setup.base, env=setup.environment(),
                              capture_output=True, check=False)
        if done.returncode != 0:
            raise RuntimeError(f"{command[0]} ended with {done.returncode}: "
                               f"{done.stderr.decode(errors='replace')}")
        return done.stdout.decode("ascii").replace("\r", "").splitlines()

    def compare(self, setup, count, seed):
        rng = random.Random(seed)
        trees = [lookup_tree(rng, number) for number in range(count)]
        setup.make()
        self.make_trees(setup, trees)
        # Only the trees: Wine makes drive_c/windows/system32 in the prefix itself as it starts,
        # also where dosdevices/c: leads elsewhere.
        before = {root: snapshot(os.path.join(root, "names"))
                  for root in filter(None, (setup.drive, setup.decoy))}
        # Each record is read by the name Wine lists it under, in a case of its own: so the
        # names that are not UTF-8 are asked for as Windows programs see them.
        listing = self.write_commands(setup, "listing.txt", trees,
                                      lambda number: [("L", trees[number].data, None)])
        listed = self.run_probe(setup, [self.wine_run, self.windows_probe, "listing.txt"])
        for tree, answer in zip(trees, listed):
            names = [bytes.fromhex(h).decode("utf-8") for h in answer.split()[1:]]
            reads = [("R", f"{tree.data}\\{variant(rng, name)}", None) for name in names]
            tree.commands[:0] = reads
        commands = self.write_commands(setup, "commands.txt", trees,
                                       lambda number: trees[number].commands)
        os.remove(listing)
        wine = self.run_probe(setup, [self.wine_run, self.windows_probe, "commands.txt"])
        subprocess.run([self.wine_run, "--stop"], env=setup.environment(), check=False)
        wine_after = {root: snapshot(os.path.join(root, "names")) for root in before}

        self.make_trees(setup, trees)
        again = {root: snapshot(os.path.join(root, "names")) for root in before}
        if again != before:
            print(f"not ok - {setup.name}: the trees made anew are not listed as before, so "
                  "the two runs cannot be compared on this file system")
            self.failures += 1
            return
        linux = self.run_probe(setup, [self.linux_probe, commands])
        linux_after = {root: snapshot(os.path.join(root, "names")) for root in before}

        with open(commands, encoding="utf-8") as file:
            lines = file.read().splitlines()
        differing = [(line, w, l) for line, w, l in zip(lines, wine, linux) if w != l]
        if len(wine) != len(lines) or len(linux) != len(lines):
            differing.append(("(all)", f"{len(wine)} answers", f"{len(linux)} answers"))
        trees_differ = [root for root in before if wine_after[root] != linux_after[root]]
        what = (f"{setup.name}: {count} trees, {len(lines)} paths opened or created as Wine "
                f"does, the same files reached")
        if not differing and not trees_differ:
            print(f"ok - {what}")
            return
        self.failures += 1
        print(f"not ok - {what}")
        for line, w, l in differing[:20]:
            print(f"    {line}\n      Wine:  {w}\n      Linux: {l}")
        for root in trees_differ:
            w = set(wine_after[root])
            l = set(linux_after[root])
            for entry in sorted(w - l)[:10]:
                print(f"    only after Wine:  {entry[0]} {show(entry[1])}")
            for entry in sorted(l - w)[:10]:
                print(f"    only after Linux: {entry[0]} {show(entry[1])}")

# --- The whole program on a sample of trees -----------------------------------------------

DIALOG = FACTS.dialog_title
# The first row of the dialog's list, in its client area; Wine draws the frame of its windows
# itself (a 4-pixel border, a 19-pixel caption), GTK's X window is the client area.
FIRST_ROW = {"wine": (196, 64), "gtk": (200, 83)}
STEPS = ("Cancel", "a record picked", "a record typed in another case",
         "a name typed without extension")


def program_tree(rng, number):
    """A drive for the program itself: the data folder holding one record (the first row of
    the dialog), a file of another type and, in every other tree, a README without extension;
    the transfer folder and file in one of eight shapes. What the user types in each step goes
    to tree.typed."""
    tree = Tree()
    data = "/".join(variant(rng, part) for part in DATA)
    tree.folder(data)
    record = rng.choice(["Novak.txt", "Petrov.txt", "Cerny.txt", "Dvorak.txt"])
    on_disk = variant(rng, record)
    tree.file(f"{data}/{on_disk}")
    tree.file(f"{data}/notes.csv")
    if number % 2:
        tree.file(f"{data}/{variant(rng, 'README')}")
    typed = on_disk
    while typed == on_disk:
        typed = variant(rng, record)
    stem = variant(rng, "README") if number % 2 else variant(rng, record[:-4])
    tree.typed = {"a record typed in another case": typed, "a name typed without extension": stem}
    transfer = variant(rng, "/".join(TRANSFER))
    shape = number % 8
    if shape != 3:  # 3: the transfer folder is missing
        tree.folder(transfer)
    if shape == 1:
        tree.file(f"{transfer}/{variant(rng, TRANSFER_NAME)}")
    elif shape == 2:
        first = variant(rng, TRANSFER_NAME)
        tree.file(f"{transfer}/{first}")
        tree.file(f"{transfer}/{distinct_variant(rng, TRANSFER_NAME, {first.encode()})}")
    elif shape == 4:
        tree.link(f"{transfer}/{TRANSFER_NAME}", THROUGH_LINK)
    elif shape == 5:
        tree.folder(distinct_variant(rng, "/".join(TRANSFER), {transfer.encode()}))
    elif shape == 6:
        tree.file(f"{transfer}/{TRANSFER_NAME}")
    elif shape == 7:
        tree.link(f"{transfer}/{TRANSFER_NAME}", THROUGH_LINK)
        other = distinct_variant(rng, TRANSFER_NAME, {TRANSFER_NAME.encode()})
        tree.file(f"{transfer}/{other}")
    return tree


def x(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def visible(title):
    return x("xdotool", "search", "--onlyvisible", "--name", f"^{title}$", check=False).split()


class ProgramLayer:
    """The same user steps on project1.exe under Wine and on the Linux build, in one prefix."""

    def __init__(self, lookup, linux_build, xwaitmap):
        self.lookup = lookup
        self.windows_build = os.path.dirname(lookup.wine_run)
        self.exe = os.path.join(self.windows_build, "src", "project1", "project1.exe")
        self.wintree = os.path.join(self.windows_build, "tests", "wintree.exe")
        self.linux_program = os.path.join(linux_build, "src", "project1", "project1")
        self.xwaitmap = xwaitmap
        self.setup = Setup("plain", os.path.join(lookup.work, "program"), lookup.template)
        self.home = os.path.join(lookup.work, "program-home")
        self.failures = 0

    def wine_env(self):
        return dict(self.setup.environment(), WINE_DISPLAY=os.environ["DISPLAY"])

    def prepare(self):
        self.setup.make()
        os.makedirs(self.home, exist_ok=True)
        # Wine draws its windows itself, where the program puts them, at 96 DPI.
        for key, value, kind in (("HKCU\\Software\\Wine\\X11 Driver", "Managed", "REG_SZ"),
                                 ("HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD")):
            data = "N" if value == "Managed" else "96"
            subprocess.run([self.lookup.wine_run, "reg", "add", key, "/v", value, "/t", kind,
                            "/d", data, "/f"], env=self.wine_env(), capture_output=True,
                           check=True)

    def fresh_drive(self, tree):
        for name in os.listdir(self.setup.drive):
            path = os.path.join(self.setup.drive, name)
            if not os.path.islink(path):
                shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
        tree.make(self.setup.drive)

    def drive_now(self):
        """The drive as the run left it, but for the links to the template's Windows folders."""
        return [entry for entry in snapshot(self.setup.drive)
                if not (entry[0] == "link" and b"/" not in entry[1])]

    def start(self, mode):
        if mode == "wine":
            return subprocess.Popen([self.lookup.wine_run, self.exe], env=self.wine_env(),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, HOME=self.home, WINEPREFIX=self.setup.wineprefix,
                   GSETTINGS_BACKEND="memory", ASAN_OPTIONS="detect_leaks=0")
        env.pop("NO_AT_BRIDGE", None)  # the box's text is read over the accessibility bus
        return subprocess.Popen([self.linux_program], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def await_window(self, title):
        done = subprocess.run([self.xwaitmap, "-t", "30000", title], capture_output=True,
                              text=True, check=False)
        if done.returncode != 0:
            return None
        window = done.stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
        return window

    def act(self, mode, step, tree, dialog):
        if step == "Cancel":
            x("xdotool", "key", "Escape")
        elif step == "a record picked":
            info = x("xwininfo", "-id", dialog)
            left = int(info.split("Absolute upper-left X:")[1].split()[0])
            top = int(info.split("Absolute upper-left Y:")[1].split()[0])
            if mode == "wine":
                left, top = left + 4, top + 23
            column, row = FIRST_ROW[mode]
            x("xdotool", "mousemove", str(left + column), str(top + row), "click", "--repeat",
              "2", "--delay", "80", "1")
        else:
            if mode == "wine":
                x("xdotool", "key", "ctrl+a")
            else:
                x("xdotool", "key", "ctrl+l")
                time.sleep(0.3)
            x("xdotool", "type", "--delay", "30", tree.typed[step])
            x("xdotool", "key", "Return")

    def box_message(self, mode, pid):
        """The first line of the error box's text: the message."""
        if mode == "wine":
            tree = subprocess.run([self.lookup.wine_run, self.wintree, "project1"],
                                  env=self.wine_env(), capture_output=True, text=True,
                                  check=False).stdout.replace("\r", "")
            # The box's icon is a Static of its own, without text.
            texts = [line.split(" ", 6)[6] for line in tree.splitlines()
                     if line.startswith("child Static ") and len(line.split(" ", 6)) == 7]
            return next((text for text in texts if text), "(no text)")
        import pyatspi  # pylint: disable=import-outside-toplevel
        end = time.monotonic() + 10
        while time.monotonic() < end:
            for app in pyatspi.Registry.getDesktop(0):
                if app is None or app.get_process_id() != pid:
                    continue
                labels = [a.name for a in descendants(app) if a.getRole() == pyatspi.ROLE_LABEL]
                if labels:
                    return labels[0].split("\n")[0]
            time.sleep(0.2)
        return "(no text)"

    def outcome(self, mode, step, tree):
        """What the user saw and what the run left: the message (or none), the exit code, and
        the drive afterwards."""
        self.fresh_drive(tree)
        process = self.start(mode)
        message = None
        dialog = self.await_window(DIALOG)
        if dialog is None:
            message = "(no dialog)"
        else:
            self.act(mode, step, tree, dialog)
            # The task takes a moment; a program still in its dialog after this has failed.
            end = time.monotonic() + 10
            while process.poll() is None and time.monotonic() < end:
                if visible("project1"):
                    self.await_window("project1")
                    message = self.box_message(mode, process.pid)
                    x("xdotool", "key", "Escape")
                    break
                time.sleep(0.1)
        try:
            code = process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            code = "(did not end)"
        return message, code, self.drive_now()

    def compare(self, count, seed):
        rng = random.Random(seed)
        self.prepare()
        for number in range(count):
            tree = program_tree(rng, number)
            for step in STEPS:
                wine = self.outcome("wine", step, tree)
                linux = self.outcome("gtk", step, tree)
                what = f"program, tree {number}: {step}"
                if wine == linux:
                    print(f"ok - {what}: {wine[0] or 'no message'}, exit code {wine[1]}")
                    continue
                self.failures += 1
                print(f"not ok - {what}")
                print(f"    Wine:  {wine[0] or 'no message'}, exit code {wine[1]}")
                print(f"    Linux: {linux[0] or 'no message'}, exit code {linux[1]}")
                for entry in sorted(set(wine[2]) - set(linux[2])):
                    print(f"    only after Wine:  {entry[0]} {show(entry[1])} {entry[2]!r}")
                for entry in sorted(set(linux[2]) - set(wine[2])):
                    print(f"    only after Linux: {entry[0]} {show(entry[1])} {entry[2]!r}")
        subprocess.run([self.lookup.wine_run, "--stop"], env=self.wine_env(), check=False)


def descendants(accessible):
    yield accessible
    for child in accessible:
        if child is not None:
            yield from descendants(child)



def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    windows_build, linux_build = (os.path.abspath(p) for p in sys.argv[1:3])
    xwaitmap = sys.argv[3]
    for needed in (os.path.join(windows_build, "tests", "names_probe.exe"),
                   os.path.join(linux_build, "tests", "names_probe"),
                   os.path.join(linux_build, "src", "project1", "project1"),
                   os.path.join(windows_build, "src", "project1", "project1.exe"),
                   os.path.join(windows_build, "wineprefix", "system.reg")):
        if not os.path.exists(needed):
            print(f"not ok - {needed} is missing: build the linux and windows presets first, "
                  "and make the Wine prefix (wine-run --init)")
            sys.exit(1)
    lookup = Lookup(windows_build, linux_build)
    os.makedirs(lookup.work, exist_ok=True)
    for name, count, seed in (("plain", 300, 1), ("dosdevices a link", 40, 2),
                              ("prefix through a link", 40, 3)):
        lookup.compare(Setup(name, os.path.join(lookup.work, name.replace(" ", "-")),
                             lookup.template), count, seed)
    program = ProgramLayer(lookup, linux_build, xwaitmap)
    program.compare(8, 4)
    sys.exit(1 if lookup.failures or program.failures else 0)


if __name__ == "__main__":
    main()
