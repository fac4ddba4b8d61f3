#!/usr/bin/env bash
# Reads the built project1.exe as a file: its resources (the icon group MAINICON with its six
# images, the manifest and its entries, the form resource TFORM1, no version resource) and
# what it imports (only DLLs that ship with Windows, no C++ runtime beside it, and nothing that
# Windows 7 lacks).
#   exe_resources_test.sh <project1.exe> <version, as project() gives it>
set -uo pipefail
exe=$1
version=$2
work=$(mktemp -d) || exit 1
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

# Per-monitor DPI aware (the window scales itself; Windows stretches nothing), and written for
# Windows 7, 8, 8.1 and 10/11, so that none runs it in a compatibility mode.
check "manifest: dpiAware true/pm" grep -q \
    '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
    "$work/manifest"
check "manifest: dpiAwareness PerMonitorV2, PerMonitor" grep -q \
    '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>' \
    "$work/manifest"
check "manifest: the compatibility section" grep -q \
    '<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">' "$work/manifest"
for os in "7 35138b9a-5d96-4fbd-8e2d-a2440225f93a" "8 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38" \
    "8.1 1f676c76-80e1-4239-95bb-83d0f6d0da78" "10/11 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"; do
    check "manifest: supported on Windows ${os%% *}" grep -q "<supportedOS Id=\"{${os#* }}\"/>" \
        "$work/manifest"
done
# The processor the manifest names for the program itself, as Windows' side-by-side loader
# compares it with the program file's own: x86 for a 32-bit (i386) program, amd64 for an x86-64
# one. Wine reads past a mismatch; Windows refuses to start the program (a side-by-side error).
manifest_architecture() {
    local format named wanted
    format=$(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
    case "$format" in
        pei-i386) wanted=x86 ;;
        pei-x86-64) wanted=amd64 ;;
        *) echo "    a program file of the format \"$format\""; return 1 ;;
    esac
    named=$(sed -n 's/.*<assemblyIdentity type="win32" name="project1" [^>]*processorArchitecture="\([^"]*\)".*/\1/p' \
        "$work/manifest")
    if [ "$named" != "$wanted" ]; then
        echo "    processorArchitecture \"$named\" in the manifest of a $format program, not $wanted"
        return 1
    fi
}
check "manifest: the program's processor, as Windows compares it with the program file" \
    manifest_architecture
# The program's version as Windows wants an assembly's: four numbers, each at most 65535; a
# manifest of another form keeps the program from starting at all.
assembly_version() {
    sed -n 's/.*<assemblyIdentity type="win32" name="project1" version="\([^"]*\)".*/\1/p' \
        "$work/manifest"
}
four_numbers() {  # the version, the numbers project() gave and as many zeros as it left out
    local got expected=$version
    got=$(assembly_version)
    while [ "$(tr -cd . <<<"$expected" | wc -c)" -lt 3 ]; do expected=$expected.0; done
    if [ "$got" != "$expected" ] || ! awk -F. 'NF == 4 {
        for (i = 1; i <= 4; i++) if ($i !~ /^[0-9]+$/ || $i > 65535) exit 1; exit 0 } { exit 1 }' \
        <<<"$got"; then
        echo "    assembly version \"$got\", expected $expected"
        return 1
    fi
}
check "manifest: the program's version, in four numbers" four_numbers
check "manifest: well-formed XML" xmllint --noout "$work/manifest"

wrestool -x --raw --type=10 --name=TFORM1 "$exe" >"$work/form"
# The form resource as the build filled it in from unit1.form.in, beside the program file.
check "TFORM1 is the form resource" cmp -s "$work/form" "$(dirname "$exe")/unit1.form"

x86_64-w64-mingw32-objdump -p "$exe" >"$work/headers"
awk '/DLL Name:/ {print tolower($3)}' "$work/headers" | sort >"$work/dlls"
check "imports only system DLLs" bash -c "! grep -v -x -E \
    'kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|ole32.dll|oleaut32.dll|shell32.dll|msvcrt.dll|advapi32.dll' \
    '$work/dlls'"
# The exe starts on Windows 7: the DPI functions of 8.1 and 10 (GetDpiForWindow,
# SystemParametersInfoForDpi, …; Windows 7's own are spelt DPI) are looked up at run time,
# never imported.
check "imports no DPI function newer than Windows 7" bash -c "! grep -E \
    '^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[A-Za-z]*Dpi' '$work/headers'"
[ "$failures" -eq 0 ] || { cat "$work/dlls" "$work/list" "$work/manifest"; exit 1; }
