#!/usr/bin/python3
"""End-to-end cases of the Linux program as a screen reader sees and drives it, over AT-SPI.

    atspi_test.py <program> <work folder> <xwaitmap> <screenshots folder> [<locales folder>]

Runs inside a D-Bus session on an X display (atspi_test.sh provides both), with the
accessibility bus and an event listener registered, as a screen reader has them. Each case
starts the program on a fresh demo C: drive whose transfer folder is missing, reads the
accessible tree at each stage (the file dialog, the error box, the window), answers the dialog
with Esc and the box with Return, creates the transfer folder, presses Setup one way or
another, types a record's name in the dialog and checks the converted record and the exit
code. A program that stops answering fails its case with a backtrace, not a test timeout; so
does any other error in a case, its setting up included, and the next case runs all the same.

The last cases look at the window and the error box on scaled displays (GDK_SCALE=2, and text
at Xft.dpi 144): screenshots linux-window-*.png and linux-error-box-*.png, the window's size
and place, and the button's text clear of the button's border; and at the task in a Czech
locale (given by its folder, made for the test): GTK's Czech words on the buttons of the
dialog and the box, the program's own texts in English, screenshots linux-*-cs.png.
"""
import gettext
import os
import shutil
import subprocess
import sys
import time
import traceback

import pyatspi
from gi.repository import Gio, GLib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import texts as project_facts  # pylint: disable=wrong-import-position

FACTS = project_facts.Facts()
SAMPLES = os.path.join(HERE, "..", "..", "samples", "ZDatabase")
EXPECTED = os.path.join(HERE, "expected")
DIALOG = FACTS.dialog_title
BOX_TEXT = f"{FACTS.messages[3]}.\n\n{FACTS.box_lines[0]}\n{FACTS.box_lines[1]}"


class Failed(Exception):
    pass


def pump():
    """Handles what the accessibility bus has sent us: the events a screen reader listens to."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def poll(what, probe, seconds=30):
    """The first true result of probe(), tried every 0.1 s. A probe that raises (the program not
    answering on the accessibility bus, or a window going away under it) has not succeeded yet."""
    end = time.monotonic() + seconds
    while True:
        pump()
        try:
            result = probe()
        except Exception:  # pylint: disable=broad-except
            result = None
        if result:
            return result
        if time.monotonic() > end:
            raise Failed(what)
        time.sleep(0.1)


def descendants(accessible):
    yield accessible
    for child in accessible:
        if child is not None:
            yield from descendants(child)


def remove(path):
    """Whatever an earlier run left at this path, a folder or a file, gone; a folder made
    read-only in it too."""
    def writable(function, failed, _):
        os.chmod(os.path.dirname(failed), 0o700)
        function(failed)

    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, onerror=writable)
    elif os.path.lexists(path):
        os.remove(path)


def has_state(accessible, state):
    return accessible.getState().contains(state)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class Focus:
    """The accessible that last gained the focus, as the registered listener heard it."""

    def __init__(self):
        self.role = None
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")

    def on_focus(self, event):
        try:
            if event.detail1:
                self.role = event.source.getRole()
        except GLib.Error:
            pass  # a program that does not answer: the wait for the focus fails


class Program:
    """One run of the program on a fresh demo C: drive whose transfer folder is missing, or in a
    home folder that `layout` lays out: layout(home) makes it and gives the drives C: of the
    free and the paid edition."""

    def __init__(self, program, work, environment=None, layout=None):
        self.work = work
        home = os.path.join(work, "home")
        remove(home)
        os.makedirs(home)
        self.drive_c = os.path.join(home, ".wine", "drive_c")
        free_drive, paid_drive = layout(home) if layout else (self.drive_c, self.drive_c)
        shutil.copytree(SAMPLES, os.path.join(free_drive, FACTS.below_c(FACTS.data_folder)))
        self.transfer_folder = os.path.join(paid_drive, FACTS.below_c(FACTS.transfer_folder))
        env = dict(os.environ, HOME=home, GSETTINGS_BACKEND="memory",
                   ASAN_OPTIONS="detect_leaks=0")
        env.pop("NO_AT_BRIDGE", None)  # the point of these cases: GTK's accessibility bridge
        env.pop("WINEPREFIX", None)
        env.update(environment or {})
        self.stderr = os.path.join(work, "stderr")
        remove(self.stderr)
        with open(self.stderr, "wb") as stderr:
            self.process = subprocess.Popen([program], env=env, stderr=stderr)

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def top_levels(self, name, role=None):
        """The program's windows on screen with this accessible name (and role)."""
        return [w for w in self.application()
                if w is not None and w.name == name and (role is None or w.getRole() == role)
                and has_state(w, pyatspi.STATE_SHOWING)]

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(30)


class Case:
    def __init__(self, program, work, xwaitmap, focus, environment=None, layout=None):
        self.run = Program(program, work, environment, layout)
        self.xwaitmap = xwaitmap
        self.focus = focus
        self.x_window = None  # the X window last activated

    def activate(self, title):
        """Waits for the X window of this title and gives it the keyboard, as a window manager
        gives a new window the focus."""
        try:
            line = subprocess.run([self.xwaitmap, "-t", "30000", title], check=True,
                                  capture_output=True, text=True).stdout
        except subprocess.CalledProcessError as error:
            raise Failed(f'no window "{title}"') from error
        self.x_window = line.split()[0]
        xdotool("windowfocus", "--sync", self.x_window)

    def file_dialog(self, first):
        """The dialog, by its title: alone on screen the first time, over the window later."""
        self.activate(DIALOG)
        poll(f'no accessible "{DIALOG}"', lambda: self.run.top_levels(DIALOG))
        if first and self.run.top_levels("Setup"):
            raise Failed("the window is on screen under the first dialog")

    def alert(self):
        """The box on screen: an alert, named after its title, "project1"."""
        self.activate("project1")
        box = poll("no alert", lambda: [w for w in self.run.application()
                                        if w is not None and w.getRole() == pyatspi.ROLE_ALERT
                                        and has_state(w, pyatspi.STATE_SHOWING)])[0]
        if box.name != "project1":
            raise Failed(f'the box is named "{box.name}", not "project1"')
        return box

    def error_box(self):
        """The box: an alert named after its title, whose text is the message and the two lines
        that say what OK and Cancel do; the window is not on screen yet."""
        box = self.alert()
        texts = [a.name for a in descendants(box) if a.getRole() == pyatspi.ROLE_LABEL]
        if BOX_TEXT not in texts:
            raise Failed(f"the box reads {texts!r}")
        if self.run.top_levels("Setup"):
            raise Failed("the window is on screen under the error box")

    def window(self):
        """The window: a frame "Setup" whose push button "Setup" has the focus."""
        self.activate("Setup")

        def focused_button():
            frame = self.run.top_levels("Setup", pyatspi.ROLE_FRAME)[0]
            return [a for a in descendants(frame)
                    if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "Setup"
                    and has_state(a, pyatspi.STATE_FOCUSED)]

        return poll('no frame "Setup" with a focused push button "Setup"', focused_button)[0]

    def type_name(self, name):
        """Types a name into the dialog's location box, as gui_test.sh does."""
        self.focus.role = None
        xdotool("key", "ctrl+l")
        poll("the location box did not take the focus",
             lambda: self.focus.role == pyatspi.ROLE_TEXT, 10)
        xdotool("type", "--delay", "30", name)
        xdotool("key", "Return")

    def expect_end(self):
        try:
            self.run.process.wait(30)
        except subprocess.TimeoutExpired as error:
            raise Failed("the program did not end") from error
        if self.run.process.returncode != 0:
            raise Failed(f"exit code {self.run.process.returncode}, expected 0")
        transfer = os.path.join(self.run.transfer_folder, FACTS.transfer_file_name)
        if not os.path.exists(transfer):
            raise Failed("no transfer file")
        with open(transfer, "rb") as got, open(os.path.join(EXPECTED, "novak.txt"), "rb") as wanted:
            if got.read() != wanted.read():
                raise Failed("the transfer file is not the converted novak.txt")


def x_geometry(window):
    """Where an X window is and its size, in the display's pixels: without a window manager,
    a GTK window's X window is its client area."""
    info = subprocess.run(["xwininfo", "-id", window], check=True, capture_output=True,
                          text=True).stdout
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                          "Width", "Height"))


def screenshot(window, path):
    """The window once it has painted."""
    time.sleep(0.5)
    x, y, width, height = x_geometry(window)
    subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                    "+repage", path], check=True)


def text_clearance(shot, left, top, width, height):
    """How far the ink of a button's text keeps from the button's edges, in a screenshot of
    its window: the least of the four gaps between the text's dark pixels and the rectangle."""
    info = subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{left}+{top}",
                           "+repage", "-colorspace", "gray", "-threshold", "50%", "-negate",
                           "-trim", "info:-"], check=True, capture_output=True,
                          text=True).stdout.split()
    ink_width, ink_height = (int(n) for n in info[2].split("x"))
    x, y = (int(n) for n in info[3].split("+")[1:3])
    return min(x, y, width - x - ink_width, height - y - ink_height)


# --- Ways to press Setup --------------------------------------------------------------------

def click_action(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "click" not in names:
        raise Failed(f"the button's actions are {names}")
    return names.index("click")


def press_by_action(case, button):
    """The "click" action, as a screen reader sends it from its own command or a braille
    display."""
    del case
    button.queryAction().doAction(click_action(button))


def press_by_action_twice(case, button):
    """Two "click" actions sent at once, the second before the first is answered."""
    del case
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1,
                                None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    replies = []

    def answered(connection, result, _):
        try:
            replies.append(connection.call_finish(result))
        except GLib.Error as error:
            replies.append(error)

    index = click_action(button)
    for _ in range(2):
        bus.call(button.app.bus_name, button.path, "org.a11y.atspi.Action", "DoAction",
                 GLib.Variant("(i)", (index,)), GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE,
                 10000, None, answered, None)
    poll("no answer to the two clicks", lambda: len(replies) == 2, 15)
    if any(isinstance(reply, GLib.Error) for reply in replies):
        raise Failed(f"the clicks were answered {replies}")


def press_by_double_click(case, button):
    """A double click of the mouse."""
    del case
    x, y, width, height = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", str(x + width // 2), str(y + height // 2),
            "click", "--repeat", "2", "--delay", "1", "1")


def press_by_return(case, button):
    """Return, with the focus on the button."""
    del case, button
    xdotool("key", "Return")


PRESSES = [
    ("Setup pressed through AT-SPI", press_by_action),
    ("two AT-SPI clicks at once run the task once", press_by_action_twice),
    ("a double click on Setup runs the task once", press_by_double_click),
    ("Return on Setup", press_by_return),
]


# --- Scaled displays -------------------------------------------------------------------------

# GTK scales by itself: the whole window by GDK_SCALE, the text by Xft.dpi (read from the
# display's resources when no settings daemon runs, as here). Name, environment, X resources,
# display pixels per GTK pixel, and the screenshots' suffix.
SCALES = [
    ("the window and the box at GDK_SCALE=2", {"GDK_SCALE": "2"}, None, 2, "scale2"),
    ("the window and the box with Xft.dpi 144", {}, "Xft.dpi:\t144\n", 1, "144dpi"),
]

# The button's text keeps this far from its edges, in GTK's pixels: the 1-pixel border and
# some room. The text at 96 dpi keeps 5.
MIN_CLEARANCE = 3


def check_scaled(case, scale, shots, suffix):
    """The screenshots of the box and the window; the window's client area is its layout's
    400 x 197 times the scale, centred on the 1920 x 1080 screen, and the button's text keeps
    clear of its border."""
    case.file_dialog(first=True)
    xdotool("key", "Escape")
    case.error_box()
    screenshot(case.x_window, os.path.join(shots, f"linux-error-box-{suffix}.png"))
    xdotool("key", "Return")
    button = case.window()
    shot = os.path.join(shots, f"linux-window-{suffix}.png")
    screenshot(case.x_window, shot)
    x, y, width, height = x_geometry(case.x_window)
    if (width, height) != (400 * scale, 197 * scale):
        raise Failed(f"client area {width} x {height}, expected {400 * scale} x {197 * scale}")
    # GTK centres in its own pixels: a display pixel off at most.
    if abs(x - (1920 - width) // 2) > scale - 1 or abs(y - (1080 - height) // 2) > scale - 1:
        raise Failed(f"window at {x}, {y}, not centred")
    # The button's place in its window, in GTK's pixels.
    left, top, width, height = button.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    clearance = text_clearance(shot, left * scale, top * scale, width * scale, height * scale)
    if clearance < MIN_CLEARANCE * scale:
        raise Failed(f"the button's text is {clearance} pixels from its edge, in a button of"
                     f" {width} x {height}")


# --- In the user's language -------------------------------------------------------------------

def push_buttons(top_level):
    return [a.name for a in descendants(top_level)
            if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and has_state(a, pyatspi.STATE_SHOWING)]


def check_czech(case, shots):
    """The whole task in a Czech locale: the dialog's and the box's buttons read as GTK's Czech
    names them, and a screen reader finds each by that name; the titles, the box's text and
    the window stay the program's own, in English."""
    gtk = gettext.translation("gtk30", languages=["cs"])
    czech = {label: gtk.gettext(label).replace("_", "") for label in ("_Open", "_Cancel", "_OK")}
    if any(word == label.strip("_") for label, word in czech.items()):
        raise Failed(f"GTK has no Czech word for each button: {czech}")
    case.file_dialog(first=True)
    buttons = push_buttons(case.run.top_levels(DIALOG)[0])
    if czech["_Open"] not in buttons or czech["_Cancel"] not in buttons or "Open" in buttons:
        raise Failed(f"the dialog's buttons are {buttons}, expected {czech['_Open']} and "
                     f"{czech['_Cancel']}")
    screenshot(case.x_window, os.path.join(shots, "linux-dialog-cs.png"))
    xdotool("key", "Escape")
    case.error_box()
    buttons = push_buttons(case.run.top_levels("project1", pyatspi.ROLE_ALERT)[0])
    if buttons != [czech["_OK"], czech["_Cancel"]]:
        raise Failed(f"the box's buttons are {buttons}, expected {czech['_OK']} and "
                     f"{czech['_Cancel']}")
    screenshot(case.x_window, os.path.join(shots, "linux-error-box-cs.png"))
    xdotool("key", "Return")
    button = case.window()
    os.mkdir(case.run.transfer_folder)
    press_by_action(case, button)
    case.file_dialog(first=False)
    case.type_name("novak.txt")
    case.expect_end()
    print(f"    the dialog's buttons {czech['_Open']} and {czech['_Cancel']}, the box's "
          f"{czech['_OK']} and {czech['_Cancel']}")


# --- The editions' prefixes, where Wine managers put them --------------------------------------

def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def lutris_game(home, slug):
    """A prefix of Lutris' for a game, named in its game file as Lutris 0.5.12 writes it; the
    prefix's drive C:."""
    prefix = os.path.join(home, "Games", slug)
    write(os.path.join(home, ".config", "lutris", "games", f"{slug}-1700000000.yml"),
          f"game:\n  exe: {prefix}/drive_c/{slug}.exe\n  prefix: {prefix}\n"
          f"game_slug: {slug}\nname: {slug}\nsystem: {{}}\nwine:\n  version: lutris-7.2\n")
    return os.path.join(prefix, "drive_c")


def in_lutris(home):
    """Both editions in one Lutris prefix, and a ~/.wine of nothing."""
    os.makedirs(os.path.join(home, ".wine", "drive_c"))
    drive = lutris_game(home, "zorvanith")
    os.makedirs(os.path.join(drive, FACTS.below_c(FACTS.transfer_folder)))
    return drive, drive


def in_steam_and_bottles(home):
    """The free edition in a Proton prefix of Steam's Flatpak, the paid one in a bottle."""
    steam = os.path.join(home, ".var", "app", "com.valvesoftware.Steam", ".local", "share", "Steam")
    write(os.path.join(steam, "steamapps", "libraryfolders.vdf"),
          f'"libraryfolders"\n{{\n\t"0"\n\t{{\n\t\t"path"\t\t"{steam}"\n\t}}\n}}\n')
    free = os.path.join(steam, "steamapps", "compatdata", "2280", "pfx", "drive_c")
    paid = os.path.join(home, ".local", "share", "bottles", "bottles", "Paid", "drive_c")
    os.makedirs(os.path.join(paid, FACTS.below_c(FACTS.transfer_folder)))
    return free, paid


def with_decoy(home):
    """The paid edition's folder in a Lutris prefix, and a folder of its name in ~/.wine too."""
    wine = os.path.join(home, ".wine", "drive_c")
    os.makedirs(os.path.join(wine, FACTS.below_c(FACTS.transfer_folder)))
    drive = lutris_game(home, "zorvanith")
    os.makedirs(os.path.join(drive, FACTS.below_c(FACTS.transfer_folder)))
    return drive, drive


def said(case):
    with open(case.run.stderr, encoding="utf-8", errors="replace") as stderr:
        return stderr.read()


def check_found(case):
    """The dialog opens in the free edition's folder of its prefix (the name typed is found
    there), the transfer file goes to the paid edition's, and standard error says where."""
    case.file_dialog(first=True)
    case.type_name("novak.txt")
    case.expect_end()
    paid = case.run.transfer_folder.split("/drive_c/")[0]
    line = project_facts.fill_in(FACTS.prefix_found, [FACTS.editions_folders["paid"],
                                                       FACTS.transfer_folder, paid, ""])
    if line.split(" (")[0] not in said(case):
        raise Failed(f"standard error does not say {line!r}: {said(case)!r}")
    if os.path.exists(os.path.join(case.run.drive_c, FACTS.below_c(FACTS.transfer_file))):
        raise Failed("a transfer file in ~/.wine too")


def check_several(case):
    """Two prefixes hold the paid edition's folder: a box names both and says how to choose
    one; after OK the program ends with 1, and nothing is written anywhere."""
    box = case.alert()
    text = "\n".join(a.name for a in descendants(box) if a.getRole() == pyatspi.ROLE_LABEL)
    home = os.path.join(case.run.work, "home")
    for wanted in [project_facts.fill_in(FACTS.prefixes_several, [FACTS.editions_folders["paid"],
                                                                   FACTS.transfer_folder]),
                   f"    {home}/.wine (", f"    {home}/Games/zorvanith (Lutris)",
                   FACTS.prefixes_choose]:
        if wanted not in text:
            raise Failed(f"the box does not say {wanted!r}: it reads {text!r}")
    buttons = [a.name for a in descendants(box) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    if len(buttons) != 1:
        raise Failed(f"the box's buttons are {buttons}, not OK alone")
    xdotool("key", "Return")
    try:
        case.run.process.wait(30)
    except subprocess.TimeoutExpired as error:
        raise Failed("the program did not end") from error
    if case.run.process.returncode != FACTS.exit_codes["not_written"]:
        raise Failed(f"exit code {case.run.process.returncode}")
    if FACTS.prefixes_choose not in said(case):
        raise Failed(f"standard error does not say how to choose: {said(case)!r}")
    for drive in (case.run.drive_c, case.run.transfer_folder):
        for folder, _, files in os.walk(os.path.dirname(drive)):
            if FACTS.transfer_file_name in files:
                raise Failed(f"a transfer file was written in {folder}")


PREFIXES = [
    ("both editions in a Lutris prefix, an empty ~/.wine beside it", in_lutris, check_found),
    ("the free edition in Steam's Flatpak, the paid one in a bottle", in_steam_and_bottles,
     check_found),
    ("the paid edition in a Lutris prefix and a decoy of its name in ~/.wine: a box",
     with_decoy, check_several),
]


def check_press(case, press):
    """The whole task with the transfer folder missing at first, Setup pressed by `press`."""
    case.file_dialog(first=True)
    xdotool("key", "Escape")
    case.error_box()
    xdotool("key", "Return")
    button = case.window()
    os.mkdir(case.run.transfer_folder)
    press(case, button)
    case.file_dialog(first=False)
    time.sleep(0.5)  # a second task, if one ran, would have opened its dialog by now
    dialogs = len(case.run.top_levels(DIALOG))
    if dialogs != 1:
        raise Failed(f"{dialogs} file dialogs on screen")
    case.type_name("novak.txt")
    case.expect_end()


def main():
    program, work, xwaitmap, shots = sys.argv[1:5]
    locales = sys.argv[5] if len(sys.argv) > 5 else None
    os.makedirs(shots, exist_ok=True)
    # Calls to a program that does not answer give up soon, so that a freeze fails its case.
    pyatspi.setTimeout(3000, 3000)
    focus = Focus()
    results = []

    def run(name, check, environment=None, resources=None, layout=None):
        results.append(run_case(name, check, lambda: Case(program, work, xwaitmap, focus,
                                                          environment, layout), shots, resources))

    for name, press in PRESSES:
        run(name, lambda case, press=press: check_press(case, press))
    for name, layout, check in PREFIXES:
        run(name, check, layout=layout)
    for name, environment, resources, scale, suffix in SCALES:
        run(name, lambda case, scale=scale, suffix=suffix: check_scaled(case, scale, shots, suffix),
            environment, resources)
    if locales:
        run("the task in Czech, with GTK's Czech words on the buttons",
            lambda case: check_czech(case, shots),
            {"LOCPATH": locales, "LC_ALL": "cs_CZ.UTF-8", "LANG": "cs_CZ.UTF-8", "LANGUAGE": ""})
    print(f"{results.count(True)} passed, {results.count(False)} failed")
    return 0 if all(results) else 1


def run_case(name, check, new_case, shots, resources=None):
    """Runs one case and reports it; true when it passed. Any error in it, its setting up
    included, fails this case alone, with why, a screenshot and where the program is stuck; the
    program is stopped and the X resources taken away whatever happened."""
    case = None
    passed = True
    shot = None
    try:
        if resources:
            set_resources(resources)
        case = new_case()
        check(case)
    except Exception as error:  # pylint: disable=broad-except
        passed = False
        explain(error)
        shot = evidence(case, name, shots)
    finally:
        passed = clean_up(case, resources) and passed
    if passed:
        print(f"ok - {name}")
    else:
        if case is not None:
            print_output(case.run.stderr)
        print(f"not ok - {name}" + (f" (screenshot: {shot})" if shot else ""))
    return passed


def clean_up(case, resources):
    """Stops the program and takes the X resources away, each whatever the other does; true when
    both went well."""
    steps = []
    if case is not None:
        steps.append(case.run.stop)
    if resources:
        steps.append(lambda: set_resources(None))
    fine = True
    for step in steps:
        try:
            step()
        except Exception as error:  # pylint: disable=broad-except
            fine = False
            explain(error)
    return fine


def set_resources(resources):
    """The display's X resources (what xrdb sets), or none."""
    if resources:
        subprocess.run(["xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set",
                        "RESOURCE_MANAGER", resources], check=True)
    else:
        subprocess.run(["xprop", "-root", "-remove", "RESOURCE_MANAGER"], check=True)


def explain(error):
    """Why a case failed: a Failed in its own words; anything else by its type and message, where
    it was raised, and what the command it ran said."""
    if isinstance(error, Failed):
        print(f"    {error}")
        return
    print(f"    {type(error).__name__}: {error}")
    for frame in traceback.extract_tb(error.__traceback__)[-4:]:
        print(f"      {os.path.basename(frame.filename)}:{frame.lineno} in {frame.name}:"
              f" {frame.line}")
    said = getattr(error, "stderr", None)
    if isinstance(said, bytes):
        said = said.decode(errors="replace")
    for line in (said or "").splitlines()[:10]:
        print(f"      stderr: {line}")


def evidence(case, name, shots):
    """The screen as the failure left it, and where the program is stuck if it still runs;
    the screenshot's path, or None."""
    shot = os.path.join(shots, "failed-atspi-" + "".join(c if c.isalnum() else "-" for c in name)
                        + ".png")
    try:
        subprocess.run(["import", "-window", "root", shot], check=True, timeout=60)
    except (OSError, subprocess.SubprocessError) as error:
        print(f"    no screenshot: {error}")
        shot = None
    if case is not None and case.run.process.poll() is None:
        print_backtrace(case.run.process.pid)
    return shot


def print_output(path):
    """What the program wrote to its standard error."""
    try:
        with open(path, encoding="utf-8", errors="replace") as stderr:
            lines = stderr.read().splitlines()
    except OSError as error:
        lines = [f"(unreadable: {error})"]
    for line in lines[:40]:
        print(f"    stderr: {line}")


def print_backtrace(pid):
    """Where the program's main thread is stuck, when gdb is at hand."""
    if shutil.which("gdb") is None:
        return
    try:
        result = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "bt"], check=False,
                                capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        print("      (gdb gave no backtrace in 2 minutes)")
        return
    frames = [line for line in result.stdout.splitlines() if line.startswith("#")]
    for line in frames[:50]:
        print(f"      {line}")


if __name__ == "__main__":
    sys.exit(main())
