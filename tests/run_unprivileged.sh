#!/bin/sh
# Runs a test program as an unprivileged user: natively, under an emulator, or under Wine in a
# prefix of that user's own. As root it drops to nobody (65534) with setpriv, working from a
# copy in a fresh temporary folder that nobody may read; as any other user it runs the program
# as is.
#   run_unprivileged.sh native <program> [<emulator> [<its arguments>…]]
#   run_unprivileged.sh wine <program.exe> <wine-run script> [<prefix to start from>]
# A program built for another processor runs under the emulator given (qemu-user).
# Under Wine the user's prefix starts as a copy of a prefix made before, when one is given:
# making one anew costs a dozen seconds.
set -eu
mode=$1
program=$2
shift 2
wine_run=${1:-}
template=${2:-}

if [ "$(id -u)" -ne 0 ]; then
    if [ "$mode" = wine ]; then exec "$wine_run" "$program"; fi
    exec "$@" "$program"
fi

work=$(mktemp -d /tmp/project1-unprivileged.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/"
[ "$mode" = wine ] && cp "$wine_run" "$work/wine-run"
if [ "$mode" = wine ] && [ -n "$template" ] && [ -f "$template/system.reg" ]; then
    # Without the temporary files of tests that run meanwhile in that prefix: one removed while
    # it was copied made cp fail ("cannot stat").
    mkdir "$work/wineprefix"
    tar -C "$template" --exclude='./drive_c/users/*/Temp/*' -cf - . | tar -C "$work/wineprefix" -xf -
fi
chmod -R a+rX "$work"
chown -R 65534:65534 "$work"
as_nobody() {
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        env HOME="$work" TMPDIR="$work" WINEPREFIX="$work/wineprefix" "$@"
}
name=$(basename "$program")
if [ "$mode" = wine ]; then
    as_nobody "$work/wine-run" --init
    status=0
    as_nobody "$work/wine-run" "$work/$name" || status=$?
    as_nobody "$work/wine-run" --stop
    exit $status
fi
as_nobody "$@" "$work/$name"
