#!/usr/bin/env bash
# The names on C: of the Linux build compared with Wine's (names_test.py): the lookup over many
# trees, then the whole program, project1.exe under Wine and the Linux build, on a virtual
# display, in a D-Bus session with the accessibility bus, over which the Linux build's error box
# is read.
#
#   names_test.sh <windows build dir> <linux build dir>
# shellcheck source-path=SCRIPTDIR
set -uo pipefail

usage="usage: names_test.sh <windows build dir> <linux build dir>"
windows=$(cd "${1:?$usage}" && pwd) || exit 2
linux=$(cd "${2:?$usage}" && pwd) || exit 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$windows/names"

source "$here/common.sh"
start_xvfb "$windows/names/display"
trap 'kill "$xvfb" 2>/dev/null' EXIT
build_xwaitmap "$windows/xwaitmap" || exit 1

dbus-run-session -- /usr/bin/python3 "$here/names_test.py" "$windows" "$linux" \
    "$windows/xwaitmap" 2>&1 | grep -v -e '^dbus-daemon\[' -e '^SpiRegistry daemon is running'
exit "${PIPESTATUS[0]}"
