#!/usr/bin/python3
"""The prefixes a Wine manager packaged by Debian really makes, found by the Linux program.

    managers_test.py <program> <work folder>

winetricks (Debian's contrib: fetched with apt-get download into the work folder, once, and
unpacked there, nothing installed) makes a named prefix as its users make one,
`winetricks prefix=<name>`, in a home folder of the test's own; the editions' folders are then
made on that prefix's C:, as their installers would. The program, started without a display,
says before it stops which prefix holds each edition: it must be that one, by winetricks. Once
more with XDG_DATA_HOME set, which winetricks and the program both follow. The other managers
have no Debian package (Lutris, Bottles, Heroic, CrossOver), need one from outside the archive
at run time (Steam), or make prefixes only through their windows (PlayOnLinux): their layouts
are the unit tests' (wine_prefixes_test.cpp).
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import texts as project_facts  # pylint: disable=wrong-import-position

FACTS = project_facts.Facts()
ARCHIVE = "deb http://deb.debian.org/debian bookworm contrib"


def winetricks(work):
    """The winetricks script of Debian's package, unpacked in the work folder."""
    script = os.path.join(work, "winetricks", "usr", "bin", "winetricks")
    if os.path.exists(script):
        return script
    apt = os.path.join(work, "apt")
    os.makedirs(os.path.join(apt, "lists", "partial"), exist_ok=True)
    with open(os.path.join(apt, "sources.list"), "w", encoding="utf-8") as sources:
        sources.write(ARCHIVE + "\n")
    options = ["-q", "-o", f"Dir::Etc::SourceList={apt}/sources.list",
               "-o", "Dir::Etc::SourceParts=/dev/null", "-o", f"Dir::State::Lists={apt}/lists",
               "-o", "APT::Sandbox::User=root"]
    subprocess.run(["apt-get", *options, "update"], check=True, capture_output=True)
    subprocess.run(["apt-get", *options, "download", "winetricks"], check=True,
                   capture_output=True, cwd=apt)
    package = next(os.path.join(apt, f) for f in os.listdir(apt) if f.endswith(".deb"))
    subprocess.run(["dpkg-deb", "-x", package, os.path.join(work, "winetricks")], check=True)
    return script


def run_case(program, script, work, name, xdg_data):
    home = os.path.join(work, "home-" + name)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    env = {k: v for k, v in os.environ.items()
           if k not in ("WINEPREFIX", "DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME",
                        "XDG_CONFIG_HOME")}
    env.update(HOME=home, WINEDEBUG="-all", ASAN_OPTIONS="detect_leaks=0")
    if xdg_data:
        env["XDG_DATA_HOME"] = os.path.join(home, xdg_data)
    made = subprocess.run([script, "--unattended", "prefix=zorvanith", "list-installed"],
                          env=env, capture_output=True, text=True, timeout=300, check=False)
    data_home = env.get("XDG_DATA_HOME", os.path.join(home, ".local", "share"))
    prefix = os.path.join(data_home, "wineprefixes", "zorvanith")
    faults = []
    if not os.path.isdir(os.path.join(prefix, "drive_c")):
        faults.append(f"winetricks made no prefix at {prefix} (exit {made.returncode}): "
                      f"{made.stdout[-300:]} {made.stderr[-300:]}")
        return faults
    drive = os.path.join(prefix, "drive_c")
    os.makedirs(os.path.join(drive, FACTS.below_c(FACTS.transfer_folder)))
    os.makedirs(os.path.join(drive, FACTS.below_c(FACTS.data_folder)))
    ran = subprocess.run([program], env=env, capture_output=True, text=True, timeout=60,
                         check=False)
    for edition, folder in (("paid", FACTS.transfer_folder), ("free", FACTS.data_folder)):
        line = "project1: " + project_facts.fill_in(
            FACTS.prefix_found, [FACTS.editions_folders[edition], folder, prefix, "winetricks"])
        if line not in ran.stderr.splitlines():
            faults.append(f"the program did not say {line!r}; it said {ran.stderr!r}")
    if ran.returncode != FACTS.exit_codes["not_written"]:
        faults.append(f"exit code {ran.returncode} without a display")
    return faults


def main():
    program, work = (os.path.abspath(p) for p in sys.argv[1:3])
    os.makedirs(work, exist_ok=True)
    script = winetricks(work)
    failures = 0
    for name, xdg_data, what in (("default", None, "in ~/.local/share/wineprefixes"),
                                 ("xdg", "data", "with XDG_DATA_HOME set")):
        faults = run_case(program, script, work, name, xdg_data)
        failures += bool(faults)
        print(f"{'not ok' if faults else 'ok'} - a prefix winetricks made, {what}")
        for fault in faults:
            print(f"    {fault}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
