# What the end-to-end scripts share: failing a case, a fresh demo C: drive, waiting for the
# program to end, checking the transfer file, and the virtual X display. Sourced by gui_test.sh,
# wayland_test.sh and atspi_test.sh; the first two set $drive_c, $data, $transfer, $samples,
# $expected, $program (the process) and $program_file (the program file it runs).
# shellcheck shell=bash

failures=0
case_name=""
case_failed=0

fail() {
    echo "    $*"
    case_failed=1
}

# The sample records in the data folder, and the transfer folder, empty.
fresh_drive() {
    rm -rf "$drive_c/Zorvanith" "$drive_c/WooFqDaz9"
    mkdir -p "$data" "$drive_c/WooFqDaz9"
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
# It keeps what is set on it (X resources) when its last client leaves, instead of starting
# afresh. $1: the file that receives the display's number.
start_xvfb() {
    rm -f "$1"  # a number left by an earlier run would name another display
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -nolisten local -noreset \
        3>"$1" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$1" ] && break; sleep 0.1; done
    DISPLAY=":$(cat "$1")"
    export DISPLAY
}

# Builds the map waiter ($1, from xwaitmap.c beside this file) when it is missing or older.
build_xwaitmap() {
    local source
    source="$(dirname "${BASH_SOURCE[0]}")/xwaitmap.c"
    [ -x "$1" ] && [ ! "$source" -nt "$1" ] && return 0
    cc -O2 -o "$1" "$source" -lX11
}
