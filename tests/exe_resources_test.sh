#!/usr/bin/env bash
# Reads the built project1.exe as a file: its resources (the icon group MAINICON with its six
# images, the manifest, the form resource TFORM1, no version resource) and the DLLs it
# imports (only ones that ship with Windows: no C++ runtime beside it).
#   exe_resources_test.sh <project1.exe> <source dir>
set -uo pipefail
exe=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <description> <command…>
    local what=$1
    shift
    if "$@"; then echo "ok - $what"; else echo "not ok - $what"; failures=$((failures + 1)); fi
}

wrestool -l "$exe" >"$work/list"
check "icon group MAINICON" grep -q -- "--type=14 --name='MAINICON'" "$work/list"
check "no version resource" bash -c "! grep -q -- '--type=16' '$work/list'"

wrestool -x --type=14 --name=MAINICON "$exe" >"$work/icon.ico"
icotool -l "$work/icon.ico" >"$work/icons"
check "six 32-bit images: 256, 128, 64, 48, 32, 16" diff - "$work/icons" <<'LIST'
--icon --index=1 --width=256 --height=256 --bit-depth=32 --palette-size=0
--icon --index=2 --width=128 --height=128 --bit-depth=32 --palette-size=0
--icon --index=3 --width=64 --height=64 --bit-depth=32 --palette-size=0
--icon --index=4 --width=48 --height=48 --bit-depth=32 --palette-size=0
--icon --index=5 --width=32 --height=32 --bit-depth=32 --palette-size=0
--icon --index=6 --width=16 --height=16 --bit-depth=32 --palette-size=0
LIST
mkdir -p "$work/raw"
wrestool -x --raw --type=3 "$exe" -o "$work/raw/" 2>/dev/null
check "the 256 x 256 image is PNG-compressed" bash -c \
    "for f in '$work'/raw/*; do head -c 8 \"\$f\" | od -An -tx1 | grep -q '89 50 4e 47' && exit 0; done; exit 1"

wrestool -x --raw --type=24 --name=1 "$exe" >"$work/manifest"
check "manifest: common controls 6.0.0.0" grep -q \
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$work/manifest"
check "manifest: asInvoker, no UI access" grep -q \
    '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' "$work/manifest"

wrestool -x --raw --type=10 --name=TFORM1 "$exe" >"$work/form"
check "TFORM1 is the form resource" cmp -s "$work/form" "$src/src/project1/unit1.form"

x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort >"$work/dlls"
check "imports only system DLLs" bash -c "! grep -v -x -E \
    'kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|ole32.dll|oleaut32.dll|shell32.dll|msvcrt.dll|advapi32.dll' \
    '$work/dlls'"
[ "$failures" -eq 0 ] || { cat "$work/dlls" "$work/list"; exit 1; }
