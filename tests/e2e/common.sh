# What the end-to-end scripts share: the life of one case, the checks of the exit code and the
# transfer file, a fresh demo C: drive, and the virtual X display. gui_test.sh (X11) and
# wayland_test.sh run their cases through run_case; atspi_test.sh takes only the display.
# shellcheck shell=bash disable=SC2034,SC2154  # the globals below
#
# The globals, and who sets them:
#   gui_test.sh and wayland_test.sh, before their first case:
#     samples       the sample records a fresh drive gets
#     expected      the transfer files the cases expect
#     drive_c       the demo C: drive
#     data          its folder of records
#     transfer      the transfer file (a case that moves it makes it local); the transfer
#                   folder is the folder it is in
#     program_file  the program file under test
#     shots         where screenshots are written
#     shots_final   where they end up once the script has ended (unset: $shots)
#     logs          where each case's program output is written
#     output_faults what in that output fails a case, as an extended regular expression (empty:
#                   nothing)
#   here, from the facts' one definition (tools/facts.py --shell), the program's fixed paths
#   and titles:
#     PROJECT1_DATA_FOLDER, PROJECT1_TRANSFER_FILE, PROJECT1_TRANSFER_FOLDER  on Windows (C:\)
#     PROJECT1_DATA_BELOW_C, PROJECT1_TRANSFER_BELOW_C, PROJECT1_TRANSFER_FOLDER_BELOW_C
#                   the same below the drive on Linux (a/b)
#     PROJECT1_DIALOG_TITLE, PROJECT1_WINDOW_CAPTION  the titles the cases await
#   run_case, for each case:
#     case_name     the case's name; case_file, the same made fit for a file name
#     case_failed   1 once the case has failed (fail)
#     output        the file that receives the program's output: $logs/$case_file.log
#   the harness's start hook:
#     program       the program's process; expect_exit empties it once the program has ended
#   here, across the cases:
#     passed, failures  the cases so far that passed and that failed
#   start_xvfb:
#     xvfb          Xvfb's process; DISPLAY is exported
#   gui_test.sh alone (and wine_dpi_cases.sh, which it sources):
#     build, mode, wm  its arguments
#     window        the X window that await last found
#     x, y, w, h    an X window's place and size (read_geometry)
#     fx, fy, fw, fh, cx, cy, cw, ch  a window's frame and client area (geometry)
#     dpi           wine mode: the display's DPI that start gives the program (96 unless a case
#                   makes it local)
#     wineprefix    gtk mode: the WINEPREFIX that start gives the program (empty unless a case
#                   makes it local)
#
# The hooks each harness defines, where X11 and Wayland differ:
#   start                 starts the program in the background: $program, output into $output
#   focus_window <title>  waits for the program's window with this title and gives it the
#                         keyboard; false when that did not happen
#   list_windows          the titles on screen, one a line, when a window did not come up
#   window_shot <file>    a screenshot of the window last awaited, once it has painted
#   screen_shot <file>    a screenshot of the whole screen

eval "$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../../tools/facts.py" --shell)" ||
    { echo "not ok - the facts cannot be read (tools/facts.py --shell)"; exit 1; }

passed=0
failures=0
case_name=""
case_file=""
case_failed=0
output=/dev/null
program=""

fail() {
    echo "    $*"
    case_failed=1
}

# Runs one case on a fresh drive: $1 its name, $2 the function that does it, the rest that
# function's arguments. A case fails when a check in it failed, when the program still runs at
# its end, or when the program's output has faults; then a screenshot of the screen as the
# failure left it, and the program's output is shown whatever the outcome.
run_case() {
    case_name=$1 case_file=${1//[^[:alnum:]]/-} case_failed=0 program=""
    output="$logs/$case_file.log"
    rm -f "$output"
    fresh_drive
    "${@:2}"
    local running=""
    if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
        fail "the program is still running"
        running=$program
    fi
    if [ -n "${output_faults:-}" ] && grep -qE -- "$output_faults" "$output" 2>/dev/null; then
        fail "the program reported errors:"
    fi
    local shot="${shots_final:-$shots}/failed-$case_file.png"
    [ "$case_failed" -eq 0 ] || screen_shot "$shots/failed-$case_file.png"
    if [ -n "$running" ]; then
        kill "$running" 2>/dev/null
        wait "$running" 2>/dev/null
    fi
    program=""
    [ -s "$output" ] && sed 's/^/    # /' "$output"
    if [ "$case_failed" -eq 0 ]; then
        echo "ok - $case_name"
        passed=$((passed + 1))
    else
        echo "not ok - $case_name (screenshot: $shot)"
        failures=$((failures + 1))
    fi
}

# The closing count; false when a case failed.
finish() {
    echo "$passed passed, $failures failed"
    [ "$failures" -eq 0 ]
}

# Waits for the program's window titled $1 and gives it the keyboard.
await() {
    focus_window "$1" && return 0
    fail "no window \"$1\" took the keyboard; on screen:"
    list_windows | sed 's/^/      /'
    return 1
}

# A screenshot of the window last awaited, as the README shows it: $shots/$1.png.
shot() { window_shot "$shots/$1.png"; }

# The sample records in the data folder, and the transfer folder, empty; the two folders an
# earlier case left in another case are gone too.
fresh_drive() {
    local entry
    for entry in "${drive_c:?}"/*; do
        shopt -s nocasematch
        case "${entry##*/}" in
            "${PROJECT1_DATA_BELOW_C%%/*}" | "${PROJECT1_TRANSFER_FOLDER_BELOW_C%%/*}")
                rm -rf "${entry:?}" ;;
        esac
        shopt -u nocasematch
    done
    mkdir -p "$data" "${transfer%/*}"
    cp "$samples"/* "$data/"
}

# Polls a condition every 0.1 s, for at most $1 seconds.
poll() {
    local limit=$(($1 * 10))
    shift
    for _ in $(seq "$limit"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

ended() { ! kill -0 "$program" 2>/dev/null; }

# Where the program is stuck, when gdb is at hand.
stuck_where() {
    local pid
    pid=$(pgrep -n -f "$program_file") || return 0
    command -v gdb >/dev/null &&
        gdb -p "$pid" -batch -ex "thread apply all bt" 2>/dev/null | grep -E '^(#|Thread)' |
        sed 's/^/      /' | head -60
}

# Waits for the program to end and checks its exit code.
expect_exit() {
    local status
    if ! poll 30 ended; then
        fail "the program did not end"
        stuck_where
        return
    fi
    wait "$program"
    status=$?
    program=""
    [ "$status" -eq "$1" ] || fail "exit code $status, expected $1"
}

expect_transfer() {
    if [ ! -f "$transfer" ]; then
        fail "no transfer file"
    elif ! cmp -s "$transfer" "$expected/$1"; then
        fail "transfer file differs from $1: $(od -c "$transfer" | head -3)"
    fi
}

# Starts a virtual X display of 1920 x 1080 and exports DISPLAY; its process goes to $xvfb.
# Only the socket file in /tmp/.X11-unix, no abstract socket: those are shared by every mount
# namespace of the machine, so that a program could reach another test run's display of the
# same number (one in a chroot, with a /tmp of its own, picks its number without seeing ours).
# The number is the first free one from 10 on, as the lock file /tmp/.X<n>-lock says: each
# server takes that lock, so two runs at once never share a display. (Xvfb -displayfd takes
# no lock, and without an abstract socket to collide on, two servers would take the same
# number, the second unlinking the first one's socket.) Another run's server may take the
# number between our look at its lock and our server's start: ours then dies on the lock, but
# may not have yet when the other one answers, so the number is ours once the lock names our
# server. It keeps what is set on it (X resources) when its last client leaves, instead of
# starting afresh. $1: the file that receives the display's number.
start_xvfb() {
    rm -f "$1"  # a number left by an earlier run would name another display
    local number
    for number in $(seq 10 99); do
        [ -e "/tmp/.X$number-lock" ] && continue
        Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp -nolisten local -noreset \
            2>/dev/null &
        xvfb=$!
        # Up when it answers and holds the lock; gone when another server holds the number.
        for _ in $(seq 100); do
            if xdpyinfo -display ":$number" >/dev/null 2>&1; then
                [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$number-lock")" = "$xvfb" ] || break
                echo "$number" >"$1"
                DISPLAY=":$number"
                export DISPLAY
                return 0
            fi
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.1
        done
        kill "$xvfb" 2>/dev/null
    done
    echo "no display: Xvfb did not start" >&2
    return 1
}

# Builds the map waiter ($1, from xwaitmap.c beside this file) when it is missing or older.
build_xwaitmap() {
    local source
    source="$(dirname "${BASH_SOURCE[0]}")/xwaitmap.c"
    [ -x "$1" ] && [ ! "$source" -nt "$1" ] && return 0
    cc -O2 -o "$1" "$source" -lX11
}
