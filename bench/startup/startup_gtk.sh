#!/usr/bin/env bash
# Startup benchmark on Linux: time from starting project1 to its file dialog mapped on the X
# display, beside `zenity --file-selection` showing a dialog of the same title and folder, in
# one run and alternating. Run by hand:
#
#   bench/startup/startup_gtk.sh [rounds] [--managers]   (after building the release preset)
#
# With --managers the home folder holds ten prefixes of each Wine manager that project1 looks
# in, the editions in one of Lutris', as a user of several managers has it; without, the
# editions are in ~/.wine alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tools/common.sh"
source "$root/bench/startup/common.sh"
ensure_packages zenity xvfb xdotool libx11-dev
rounds=${1:-15}
managers=${2:-}

work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
start_display
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 HOME="$work/home"
eval "$(/usr/bin/python3 "$root/tools/facts.py" --shell)"
drive="$HOME/.wine/drive_c"
if [ "$managers" = --managers ]; then
    drive=$(lay_out_managers "$HOME" 10)
fi
data="$drive/$PROJECT1_DATA_BELOW_C"
mkdir -p "$data" "$drive/$PROJECT1_TRANSFER_FOLDER_BELOW_C"
cp "$root/samples/ZDatabase/"* "$data/"

compare project1 zenity 1.0 -- "$root/build/release/src/project1/project1" \
    -- zenity --file-selection --title "Open existing file" --filename "$data/"
