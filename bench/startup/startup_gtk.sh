#!/usr/bin/env bash
# Startup benchmark on Linux: time from starting project1 to its file dialog mapped on the X
# display, beside `zenity --file-selection` showing a dialog of the same title and folder, in
# one run and alternating. Run by hand:
#
#   bench/startup/startup_gtk.sh [rounds]      (after building the release preset)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tools/common.sh"
ensure_packages zenity xvfb xdotool libx11-dev
rounds=${1:-15}
program="$root/build/release/src/project1/project1"

work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
cc -O2 -o "$work/xwaitmap" "$root/tests/e2e/xwaitmap.c" -lX11

export HOME="$work/home"
data="$HOME/.wine/drive_c/Zorvanith/ZDatabase"
mkdir -p "$data" "$HOME/.wine/drive_c/WooFqDaz9"
cp "$root/samples/ZDatabase/"* "$data/"

dialog_shown() { xdotool search --onlyvisible --name "^Open existing file\$" >/dev/null 2>&1; }

measure() {  # one start of the command; prints milliseconds to the dialog
    local line
    line=$("$work/xwaitmap" -t 30000 "Open existing file" -- "$@")
    echo "${line##* }"
    sleep 0.5
    for _ in $(seq 100); do  # close it, and wait until it is gone
        dialog_shown || break
        xdotool windowfocus "$(xdotool search --onlyvisible --name "^Open existing file\$" | head -1)" \
            key Escape 2>/dev/null
        sleep 0.2
    done
    sleep 0.5
}

ours_cmd=("$program")
zenity_cmd=(zenity --file-selection --title "Open existing file" --filename "$data/")
measure "${ours_cmd[@]}" >/dev/null  # warm the caches for both
measure "${zenity_cmd[@]}" >/dev/null
declare -a ours base
for _ in $(seq "$rounds"); do
    ours+=("$(measure "${ours_cmd[@]}")")
    base+=("$(measure "${zenity_cmd[@]}")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
m_ours=$(median "${ours[@]}")
m_base=$(median "${base[@]}")
echo "project1 start to dialog: median ${m_ours} ms   (${ours[*]})"
echo "zenity   start to dialog: median ${m_base} ms   (${base[*]})"
awk -v a="$m_ours" -v b="$m_base" 'BEGIN {printf "ratio project1 / zenity: %.2fx (target <= 1.00x: %s)\n", a/b, (a/b <= 1.0 ? "met" : "MISSED")}'
