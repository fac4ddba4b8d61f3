#!/usr/bin/env bash
# End-to-end tests of the Linux program through the accessibility bus, as a screen reader
# drives it: a virtual X display, a D-Bus session of its own with the AT-SPI bus, and the cases
# of atspi_test.py (run by the system's python3, which has pyatspi).
#
#   atspi_test.sh <build dir> [--program <file>]
#
# Screenshots (of the window and the error box on scaled displays, and of failing cases) go to
# <build dir>/screenshots.
# Needs the Debian packages at-spi2-core, python3-pyatspi and dbus-daemon (dbus-run-session).
# shellcheck source-path=SCRIPTDIR
set -uo pipefail

usage="usage: atspi_test.sh <build dir> [--program <file>]"
build=$(cd "${1:?$usage}" && pwd) || exit 2  # the cases remove and make e2e-atspi/home in it
program_file=$build/src/project1/project1
[ "${2:-}" = --program ] && program_file=$(realpath "${3:?$usage}")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work="$build/e2e-atspi"
mkdir -p "$work"

for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null ||
        { echo "not ok - $tool is missing (apt-get install dbus-daemon at-spi2-core)"; exit 1; }
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null ||
    { echo "not ok - pyatspi is missing (apt-get install python3-pyatspi)"; exit 1; }

source "$here/common.sh"
start_xvfb "$work/display"
trap 'kill "$xvfb" 2>/dev/null' EXIT
build_xwaitmap "$build/xwaitmap" || exit 1
# A Czech locale of the test's own (LOCPATH), from the definitions of Debian's package locales:
# the machine need have none generated.
locales="$work/locales"
mkdir -p "$locales"
[ -f "$locales/cs_CZ.UTF-8/LC_CTYPE" ] ||
    localedef -i cs_CZ -f UTF-8 "$locales/cs_CZ.UTF-8" >/dev/null 2>&1 ||
    [ -f "$locales/cs_CZ.UTF-8/LC_CTYPE" ] ||
    { echo "not ok - no Czech locale (localedef -i cs_CZ; apt-get install locales)"; exit 1; }

# The session's bus starts the accessibility bus (at-spi-bus-launcher) when it is first asked
# for it, and takes it down when the session ends.
dbus-run-session -- /usr/bin/python3 "$here/atspi_test.py" "$program_file" "$work" \
    "$build/xwaitmap" "$build/screenshots" "$locales" 2>&1 |
    grep -v -e '^dbus-daemon\[' -e '^SpiRegistry daemon is running'
exit "${PIPESTATUS[0]}"
