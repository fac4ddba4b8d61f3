#!/usr/bin/env bash
# Startup benchmark under Wine: time from starting project1.exe to its file dialog mapped on
# the X display, beside a minimal Win32 program that only shows the same dialog, in one run
# and alternating, with a wineserver already running. Run by hand:
#
#   bench/startup/startup_wine.sh [rounds]      (after building the windows preset)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/bench/startup/common.sh"
build="$root/build/windows"
rounds=${1:-15}

export WINEPREFIX="$build/bench-wineprefix"
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; "$build/wine-run" --stop; rm -rf "$work"' EXIT
start_display
export WINE_DISPLAY="$DISPLAY"

"$build/wine-run" --init
"$build/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
drive_c="$WINEPREFIX/drive_c"
eval "$(/usr/bin/python3 "$root/tools/facts.py" --shell)"
mkdir -p "$drive_c/$PROJECT1_DATA_BELOW_C" "$drive_c/$PROJECT1_TRANSFER_FOLDER_BELOW_C"
cp "$root/samples/ZDatabase/"* "$drive_c/$PROJECT1_DATA_BELOW_C/"

compare project1.exe dialog_only.exe 1.2 -- "$build/wine-run" "$build/src/project1/project1.exe" \
    -- "$build/wine-run" "$build/bench/startup/dialog_only.exe"
