#!/usr/bin/env bash
# Startup benchmark under Wine: time from starting project1.exe to its file dialog mapped on
# the X display, beside a minimal Win32 program that only shows the same dialog, in one run
# and alternating, with a wineserver already running. Run by hand:
#
#   bench/startup/startup_wine.sh [rounds]      (after building the windows preset)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build/windows"
rounds=${1:-15}

export WINEPREFIX="$build/bench-wineprefix"
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; "$build/wine-run" --stop; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" WINE_DISPLAY=":$(cat "$work/display")"
cc -O2 -o "$work/xwaitmap" "$root/tests/e2e/xwaitmap.c" -lX11

"$build/wine-run" --init
"$build/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
drive_c="$WINEPREFIX/drive_c"
mkdir -p "$drive_c/Zorvanith/ZDatabase" "$drive_c/WooFqDaz9"
cp "$root/samples/ZDatabase/"* "$drive_c/Zorvanith/ZDatabase/"

dialog_shown() { xdotool search --onlyvisible --name "^Open existing file\$" >/dev/null 2>&1; }

measure() {  # one start of $1; prints milliseconds to the dialog
    local line
    line=$("$work/xwaitmap" -t 30000 "Open existing file" -- "$build/wine-run" "$1")
    echo "${line##* }"
    sleep 0.5
    for _ in $(seq 100); do  # close it, and wait until it is gone
        dialog_shown || break
        xdotool key Escape
        sleep 0.2
    done
    sleep 1  # the program ends; the next start begins from a quiet wineserver
}

declare -a ours base
measure "$build/src/project1/project1.exe" >/dev/null  # warm the caches for both
measure "$build/bench/startup/dialog_only.exe" >/dev/null
for i in $(seq "$rounds"); do
    ours+=("$(measure "$build/src/project1/project1.exe")")
    base+=("$(measure "$build/bench/startup/dialog_only.exe")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
m_ours=$(median "${ours[@]}")
m_base=$(median "${base[@]}")
echo "project1.exe    start to dialog: median ${m_ours} ms   (${ours[*]})"
echo "dialog_only.exe start to dialog: median ${m_base} ms   (${base[*]})"
awk -v a="$m_ours" -v b="$m_base" 'BEGIN {printf "ratio project1 / minimal program: %.2fx (target <= 1.20x: %s)\n", a/b, (a/b <= 1.2 ? "met" : "MISSED")}'
