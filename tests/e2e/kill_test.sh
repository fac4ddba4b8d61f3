#!/usr/bin/env bash
# Runs cut short at random instants, and what they leave: the transfer file holds the earlier
# file or the complete new one, whatever the instant, and the next run leaves no file of ours
# beside it.
#
#   kill_test.sh <kill_driver> <linux build dir>
#
# First the driver's runs, a few hundred, over a large record and over a slow folder
# (kill_driver.cpp); then a handful on the program itself, on a virtual display: a large record
# typed into its dialog, and the program killed at a random instant after Return, by kill -9,
# SIGTERM or SIGHUP.
# shellcheck source-path=SCRIPTDIR
set -uo pipefail

usage="usage: kill_test.sh <kill_driver> <linux build dir>"
driver=${1:?$usage}
build=$(cd "${2:?$usage}" && pwd) || exit 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work="$build/e2e-kill"
rm -rf "${work:?}"
mkdir -p "$work"
failed=0

"$driver" "$work/driver" 300 1 large || failed=1
"$driver" "$work/driver" 150 2 slow || failed=1

# --- The program itself -------------------------------------------------------------------

source "$here/common.sh"
start_xvfb "$work/display"
trap 'kill "$xvfb" 2>/dev/null' EXIT
build_xwaitmap "$build/xwaitmap" || exit 1
program_file=$build/src/project1/project1
home="$work/home"
drive_c="$home/.wine/drive_c"
transfer="$drive_c/$PROJECT1_TRANSFER_BELOW_C"
data="$drive_c/$PROJECT1_DATA_BELOW_C"
mkdir -p "$data" "${transfer%/*}"
# A record of 13 lines of 1.5 MB, and what it and Cancel leave.
/usr/bin/python3 -c '
import sys
line = ("Řádek Жук " * 110000).encode()
sys.stdout.buffer.write(b"".join(line + b"\n" for _ in range(13)))' \
    >"$data/big.txt"
blank="$here/expected/blank.txt"

# Starts the program, types the record's name into its dialog and presses Return; the program's
# process goes to $program.
pick_big() {
    HOME="$home" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0 \
        "$program_file" >"$work/program.log" 2>&1 &
    program=$!
    local line
    line=$("$build/xwaitmap" -t 30000 "$PROJECT1_DIALOG_TITLE") || { echo "not ok - no dialog"; return 1; }
    xdotool windowfocus --sync "${line%% *}"
    xdotool key ctrl+l
    sleep 0.3
    xdotool type --delay 10 big.txt
    xdotool key Return
}

# The converted record, from a run let through, and the time a run takes after Return.
cp "$blank" "$transfer"
pick_big || exit 1
start=$(date +%s%N)
wait "$program"
took=$((($(date +%s%N) - start) / 1000))
converted="$work/converted.txt"
cp "$transfer" "$converted"
if cmp -s "$converted" "$blank"; then
    echo "not ok - the run let through did not convert the record"
    exit 1
fi

earlier=0 whole=0
for signal in KILL TERM HUP KILL TERM HUP; do
    cp "$blank" "$transfer"
    pick_big || { failed=1; continue; }
    at=$((RANDOM * took / 32767))
    sleep "$(printf '0.%06d' "$at")"
    kill -s "$signal" "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    if cmp -s "$transfer" "$blank"; then
        earlier=$((earlier + 1))
    elif cmp -s "$transfer" "$converted"; then
        whole=$((whole + 1))
    else
        echo "not ok - SIG$signal after $at us left a transfer file of $(stat -c %s "$transfer") bytes"
        failed=1
    fi
done
# The next run that completes leaves nothing of ours beside the transfer file.
pick_big && wait "$program"
left=$(find "${transfer%/*}" -mindepth 1 -maxdepth 1 ! -name "${transfer##*/}" -printf "%f\n")
if [ -n "$left" ]; then
    echo "not ok - after a completed run, beside the transfer file: $left"
    failed=1
fi
echo "6 runs of the program cut short (a run taking $took us after Return): $earlier left the" \
    "earlier file, $whole the new one whole; nothing of ours left after the next run"
exit "$failed"
