#!/usr/bin/env bash
# End-to-end tests of the Linux program on Wayland, under a real compositor: sway, headless,
# with no display and no input devices. swaymsg reads the windows (title, app id) and closes
# them as their close box does; wtype types as a user would, through sway's virtual keyboard.
#
#   wayland_test.sh <program> <work folder>
#
# sway refuses to run as root: as root, sway, wtype and the program run as nobody (65534),
# in a fresh folder under /tmp (the work folder may lie where nobody can reach), from a copy
# of the program; otherwise in the work folder. The user's folders in it (run/, home/, bin/,
# logs/, screenshots/) are removed and made anew, so the run stops when either folder cannot
# be made, or when the work folder is /. Each case starts the program on a fresh demo C: drive
# holding the sample records and checks the transfer file and the exit code; GTK's criticals
# and sanitizer reports in the program's output fail it. A case is a function run by one
# run_case line at the end (common.sh). Screenshots (when grim is installed) and each case's
# output end up in the work folder, in screenshots/ and logs/.
#
# Needs the Debian packages sway and wtype (and grim for the screenshots).
#
# Two things about keys on Wayland, which the way keys are sent here accounts for:
# - Each wtype run brings its own virtual keyboard, with a keymap of just the keys it sends.
#   With no other keyboard in the seat, the seat has no keyboard between runs: a client binds
#   its keyboard only when the seat gains one, too late for the first key press, which GTK
#   never sees. A wtype that sends nothing and stays keeps a keyboard in the seat all along.
# - GTK 3 finds the key of a key binding (Escape closing a dialog, Return activating) by
#   looking through the keymap, and misses the highest key code of it. In a keymap of one
#   key, as "wtype -k Return" makes, Return is that key. So every wtype run here ends with a
#   key that does nothing (VoidSymbol), to be the highest one.
# GTK reads a keymap as it arrives but handles the keys later, with the keymap then in force:
# one wtype run a step, and the next only once the program has shown what the keys did.
# shellcheck source-path=SCRIPTDIR
set -uo pipefail

usage="usage: wayland_test.sh <program> <work folder>"
program_source=$(realpath "${1:?$usage}")
mkdir -p "${2:?$usage}" || exit 2
work=$(cd "$2" && pwd) || exit 2
[ "$work" != / ] || { echo "wayland_test.sh: the work folder is /: name another" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
samples="$here/../../samples/ZDatabase"
expected="$here/expected"

for tool in sway swaymsg wtype setpriv; do
    command -v "$tool" >/dev/null || { echo "not ok - $tool is missing (apt-get install sway wtype)"; exit 1; }
done

# --- The user, and its folders -------------------------------------------------------------

own=$work  # the user's own files
if [ "$(id -u)" -eq 0 ]; then
    own=$(mktemp -d /tmp/project1-wayland.XXXXXX) ||
        { echo "not ok - no folder for the user under /tmp"; exit 1; }
    chmod 0755 "$own"
fi
run="${own:?}/run"      # XDG_RUNTIME_DIR: the user's own, mode 0700
home="$own/home"        # the demo home
bin="$own/bin"          # the copy of the program
logs="$own/logs"
shots="$own/screenshots"
rm -rf "$run" "$home" "$bin" "$logs" "$shots" "$work/logs" "$work/screenshots"
mkdir -p "$run" "$home" "$bin" "$logs" "$shots"
cp "$program_source" "$bin/project1"
chmod 0700 "$run"
chmod -R a+rX "$bin"

# "${user[@]}" runs a command as the user, in the user's environment, and is the command
# itself: started with &, $! is the process that runs it.
uid=$(id -u)
user=(env -i)
if [ "$uid" -eq 0 ]; then
    uid=65534
    chown -R "$uid:$uid" "$run" "$home" "$logs" "$shots"
    user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups env -i)
fi
user+=(PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" XDG_RUNTIME_DIR="$run" LC_ALL=C.UTF-8)
as_user() { "${user[@]}" "$@"; }
as_user test -w "$run" -a -w "$home" -a -r "$bin/project1" ||
    { echo "not ok - user $uid cannot reach its folder $own"; exit 1; }

source "$here/common.sh"
program_file="$bin/project1"
shots_final="$work/screenshots"
# GTK's criticals and sanitizer reports are faults; its warnings are shown.
output_faults='-CRITICAL|ERROR|runtime error'
drive_c="$home/.wine/drive_c"
transfer="$drive_c/$PROJECT1_TRANSFER_BELOW_C"
transfer_folder="$drive_c/$PROJECT1_TRANSFER_FOLDER_BELOW_C"
data="$drive_c/$PROJECT1_DATA_BELOW_C"

# --- The compositor ------------------------------------------------------------------------

# Its windows float, as on most desktops, rather than fill the screen as sway tiles them.
# Keys do not repeat: a release that comes late on a busy machine would otherwise repeat a
# key in GTK (which repeats on its own on Wayland), as an Escape that closes the next window.
cat >"$own/sway.config" <<'EOF'
output HEADLESS-1 resolution 1280x800
xwayland disable
for_window [app_id="^project1$"] floating enable
input type:keyboard repeat_rate 0
EOF
chmod a+r "$own/sway.config"

cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "${keyboard:-}" ] && kill "$keyboard" 2>/dev/null
    [ -n "${sway:-}" ] && kill "$sway" 2>/dev/null
    wait 2>/dev/null
    rm -rf "${own:?}/run"
    # What the user wrote, back to whoever ran the tests, in the work folder.
    if [ "$own" != "$work" ]; then
        cp -r "$logs" "$shots" "$work/"
        rm -rf "${own:?}"
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

"${user[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$own/sway.config" >"$logs/sway.log" 2>&1 &
sway=$!

sway_sockets() {
    local socket
    socket=$(find "$run" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
    [ -n "$socket" ] && [ -S "$run/sway-ipc.$uid.$sway.sock" ] || return 1
    user+=(WAYLAND_DISPLAY="$socket" SWAYSOCK="$run/sway-ipc.$uid.$sway.sock")
}
if ! poll 30 sway_sockets; then
    echo "not ok - sway did not start:"
    sed 's/^/    /' "$logs/sway.log"
    exit 1
fi

# The keyboard that stays, before any program starts: a wtype that waits an hour (its most,
# in microseconds, is a little over that).
"${user[@]}" wtype -s 3600000 &
keyboard=$!
has_keyboard() { as_user swaymsg -t get_seats | grep -q '"type": "keyboard"'; }
poll 30 has_keyboard || { echo "not ok - no virtual keyboard in sway's seat"; exit 1; }

# --- The hooks of common.sh, and helpers ---------------------------------------------------

start() {
    if [ "$uid" -ne "$(id -u)" ]; then chown -R "$uid:$uid" "$home/.wine"; fi
    "${user[@]}" GDK_BACKEND=wayland GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
        ASAN_OPTIONS=detect_leaks=0 "$bin/project1" >"$output" 2>&1 &
    program=$!
}

# The one window titled $1, of app id project1: as a sway criterion.
window() { echo "[title=\"^$1\$\" app_id=\"^project1\$\"]"; }

focus_window() { poll 30 as_user swaymsg -q "$(window "$1") focus"; }

list_windows() { as_user swaymsg -t get_tree | grep -E '"(name|app_id)"' | sed 's/^ *//'; }

# The whole output, where the window floats alone; on Wayland it shows once it has drawn.
window_shot() { screen_shot "$1"; }

screen_shot() { command -v grim >/dev/null && as_user grim "$1" 2>/dev/null; }

# Closes the window titled $1 as its close box does.
close() { as_user swaymsg -q "$(window "$1") kill"; }

# Types into the focused window, in one wtype run (see the top of this file).
keys() { as_user wtype "$@" -k VoidSymbol; }

# With the transfer folder missing: Esc in the dialog, then OK on the error box; true when the
# window "Setup" has come up, and has the keyboard.
to_setup_window() {
    await "$PROJECT1_DIALOG_TITLE" && keys -k Escape &&
        await "project1" && keys -k Return &&
        await "$PROJECT1_WINDOW_CAPTION"
}

# --- Cases ---------------------------------------------------------------------------------

case_close_box_of_the_dialog() {
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        shot dialog
        close "$PROJECT1_DIALOG_TITLE"
    fi
    expect_exit 0
    expect_transfer blank.txt
}

case_escape_in_the_dialog() {
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        keys -k Escape
    fi
    expect_exit 0
    expect_transfer blank.txt
}

case_typed_record() {
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        keys -M ctrl -k l -m ctrl novak.txt -k Return
    fi
    expect_exit 0
    expect_transfer novak.txt
}

case_close_box_of_the_error_box() {
    rm -rf "$transfer_folder"
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        close "$PROJECT1_DIALOG_TITLE"
        if await "project1"; then
            shot error-box
            close "project1"
        fi
    fi
    expect_exit 1
    [ -e "$transfer_folder" ] && fail "the transfer folder appeared"
}

case_close_box_of_the_window() {
    rm -rf "$transfer_folder"
    start
    if to_setup_window; then
        shot window
        close "$PROJECT1_WINDOW_CAPTION"
    fi
    expect_exit 1
    [ -e "$transfer_folder" ] && fail "the transfer folder appeared"
}

case_setup_runs_again() {
    rm -rf "$transfer_folder"
    start
    if to_setup_window; then
        mkdir -p "$transfer_folder" && chown "$uid:$uid" "$transfer_folder"
        keys -k space  # the button has the focus
        if await "$PROJECT1_DIALOG_TITLE"; then
            keys -M ctrl -k l -m ctrl novak.txt -k Return
        fi
    fi
    expect_exit 0
    expect_transfer novak.txt
}

# --- The run ------------------------------------------------------------------------------

run_case "the dialog comes up titled, of app id project1; its close box writes the blank file" \
    case_close_box_of_the_dialog
run_case "Esc in the dialog writes the blank file" case_escape_in_the_dialog
run_case "a record typed in the dialog is converted" case_typed_record
run_case "a missing transfer folder: the error box comes up, its close box ends with exit 1" \
    case_close_box_of_the_error_box
run_case "a missing transfer folder: OK shows the Setup window, closing it ends with exit 1" \
    case_close_box_of_the_window
run_case "Setup in the window runs the task again" case_setup_runs_again

finish
