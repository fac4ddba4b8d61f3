#!/usr/bin/env bash
# Tests of the shell tools on small fixtures: the checks of what the zip holds on a zip that
# lacks a file, a failed run of tools/package, and start_xvfb (tests/e2e/common.sh) when another
# server takes the number of its display first.
#   tools/shell_test.sh
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"

# start_xvfb, in a /tmp of its own (a mount namespace: no other run's display is touched), when
# another server takes display :10, the first free number, between start_xvfb's look at its
# lock and the start of its own server, and answers before that one has died on the lock.
if [ "${1:-}" = --display-taken ]; then
    source "$here/../tests/e2e/common.sh"
    mount -t tmpfs tmpfs /tmp || exit 1
    answers() { xdpyinfo -display "$1" >/dev/null 2>&1; }
    Xvfb() {
        if [ "$1" = :10 ]; then
            command Xvfb :10 -nolisten tcp -nolisten local 2>/dev/null &
            echo $! >/tmp/other
            poll 10 answers :10
        fi
        exec Xvfb "$@"  # the server itself, as $! of start_xvfb
    }
    start_xvfb /tmp/number
    status=$?
    number=$(cat /tmp/number 2>/dev/null)
    # shellcheck disable=SC2154  # xvfb: start_xvfb's server
    if [ "$status" -ne 0 ] || [ "$number" != 11 ] || [ "$DISPLAY" != :11 ] ||
        [ "$(tr -d ' ' </tmp/.X11-lock)" != "$xvfb" ]; then
        echo "    display :$number (status $status), expected :11, its own"
        status=1
    fi
    kill "$xvfb" "$(cat /tmp/other)" 2>/dev/null
    exit "$status"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cases=0
case_() { cases=$((cases + 1)) && check "$@"; }  # as check, counted
# A command that holds or fails, as expected; its output is shown when not.
holds() { "$@" >"$work/out" 2>&1 || { sed 's/^/    # /' "$work/out"; return 1; }; }
fails() { ! "$@" >"$work/out" 2>&1 || { sed 's/^/    # /' "$work/out"; return 1; }; }
sorted() { printf '%s\n' "$@" | LC_ALL=C sort | xargs; }

# The zip's texts: each check holds for a file that has what it checks, fails for one that
# lacks it, and fails for a file that is not in the zip.
printf 'a\r\nb\r\n' >"$work/crlf.txt"
printf 'a\nb\r\n' >"$work/lf.txt"
# Longer than a pipe holds, its fault in front: a check must read it to the end.
{ printf 'a\n' && seq -f '%g\r' 20000; } >"$work/lf-long.txt"
printf 'project1 @PROJECT_VERSION@\r\n' >"$work/placeholder.txt"
# Headings: the title and a heading in Czech (its letters count once each, not by their bytes).
printf '\xef\xbb\xbfproject1 1.2.1\r\n==============\r\n\r\nCo je nov\xc3\xa9ho\r\n------------\r\n' \
    >"$work/headings.txt"
printf 'project1 1.2.10\r\n==============\r\n' >"$work/short.txt"
printf 'Text\r\n\r\n-----\r\n' >"$work/alone.txt"
(cd "$work" && zip -q texts.zip crlf.txt lf.txt lf-long.txt placeholder.txt headings.txt \
    short.txt alone.txt)
while read -r expect test file; do
    case_ "zip: $test $expect for $file" "$expect" "$test" "$work/texts.zip" "$file"
done <<'CASES'
holds has_crlf_lines crlf.txt
fails has_crlf_lines lf.txt
fails has_crlf_lines lf-long.txt
fails has_crlf_lines missing.txt
holds no_placeholders_left crlf.txt
fails no_placeholders_left placeholder.txt
fails no_placeholders_left missing.txt
holds headings_underlined headings.txt
fails headings_underlined short.txt
fails headings_underlined alone.txt
fails headings_underlined missing.txt
CASES

# A run of tools/package that fails (in a tree of the tools alone, which cannot configure)
# leaves behind none of an earlier run's artifacts that it was to write again.
tree=$work/tree
mkdir -p "$tree/tools"
cp "$here/package" "$here/common.sh" "$tree/tools/"
earlier=("$(zip_name 0.9)" "$(deb_name 0.9)" "$(source_name 0.9)")
# $1: the option (or none), then the artifacts of the earlier run that must be left.
package_fails_leaving() {
    rm -rf "$tree/dist" && mkdir "$tree/dist"
    (cd "$tree/dist" && touch "${earlier[@]}" other)
    # shellcheck disable=SC2086
    fails "$tree/tools/package" $1 "$tree/dist" || return 1
    shift
    # shellcheck disable=SC2035
    [ "$(cd "$tree/dist" && sorted *)" = "$(sorted "$@" other)" ] ||
        { echo "    left: $(cd "$tree/dist" && sorted *)"; return 1; }
}
what="a failed run leaves no artifact of an earlier one that it would write"
case_ "package --windows: $what" package_fails_leaving --windows "${earlier[1]}" "${earlier[2]}"
case_ "package --linux: $what" package_fails_leaving --linux "${earlier[0]}" "${earlier[2]}"
case_ "package: $what" package_fails_leaving ""

if [ "$(id -u)" -eq 0 ]; then
    private=(unshare --mount --propagation private)
else
    private=(unshare --user --map-root-user --mount --propagation private)
fi
case_ "start_xvfb: a display whose lock names another server is passed over" \
    holds "${private[@]}" bash "$0" --display-taken

echo "$((cases - check_failures)) passed, $check_failures failed"
[ "$check_failures" -eq 0 ]
