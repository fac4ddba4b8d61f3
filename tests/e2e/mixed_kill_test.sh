#!/usr/bin/env bash
# Both builds on one transfer file at once, each cutting its runs short at random instants: the
# Linux build's driver (kill_driver, by kill -9, SIGTERM and SIGHUP) and the Windows build's
# under Wine (kill_driver.exe, by TerminateProcess). Whatever the two do, the transfer file must
# hold a whole content, a run let through must complete or be refused by the other's live run,
# and once both have ended, one more run leaves nothing of either beside the transfer file.
#
#   mixed_kill_test.sh <linux kill_driver> <windows build dir>
set -uo pipefail

usage="usage: mixed_kill_test.sh <linux kill_driver> <windows build dir>"
driver=${1:?$usage}
windows=$(cd "${2:?$usage}" && pwd) || exit 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work="$windows/mixed-kill"
rm -rf "${work:?}"
# The drivers lay the transfer file out below their folder as it lies below C:.
eval "$(/usr/bin/python3 "$here/../../tools/facts.py" --shell)" || exit 2
transfer_folder="$work/$PROJECT1_TRANSFER_FOLDER_BELOW_C"
transfer_name=${PROJECT1_TRANSFER_BELOW_C##*/}
mkdir -p "$transfer_folder"
# One record for both, 13 lines of 400 KB; the transfer file blank to begin with.
/usr/bin/python3 -c '
import sys
line = ("Řádek Жук " * 27000).encode()
sys.stdout.buffer.write(b"".join(line + b"\n" for _ in range(13)))' >"$work/record.txt"
cp "$here/expected/blank.txt" "$transfer_folder/$transfer_name"

"$driver" "$work" 400 11 mixed &
linux=$!
"$windows/wine-run" "$windows/tests/kill_driver.exe" "Z:${work//\//\\}" 100 12 mixed &
wine=$!
failed=0
wait "$linux" || failed=1
wait "$wine" || failed=1

# Both have ended: a last run removes what the cut ones of either left.
"$driver" "$work" 0 13 mixed >/dev/null || failed=1
left=$(find "$transfer_folder" -mindepth 1 -maxdepth 1 ! -name "$transfer_name" -printf "%f\n")
if [ -n "$left" ]; then
    echo "not ok - after both ended and a last run, beside the transfer file: $left"
    failed=1
fi
exit "$failed"
