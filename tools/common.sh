# Shared by the tools/ scripts: package installation and build helpers.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages each part of the work needs.
# The release preset configures the benchmarks too; the Windows preset configures GoogleTest
# from its sources.
# python3: tools/translations.py lists the files in other languages for the build.
# shellcheck disable=SC2034  # for the scripts that source this
PACKAGES_BUILD="cmake ninja-build g++ pkg-config libgtk-3-dev libbenchmark-dev python3"
# unicode-data: the Unicode data tools/make-upcase-table makes the name comparison's table from.
# shellcheck disable=SC2034  # for the scripts that source this
PACKAGES_TEST="libgtest-dev clang libclang-rt-14-dev clang-format unicode-data shellcheck"
# libxml2-utils: xmllint, which checks the manifest in the program file. acl: setfacl, for the
# transfer file with an access list in the end-to-end cases at the folder's edges;
# python3-fusepy and fuse3 for their file system of odd ways (tests/e2e/odd_fs.py).
PACKAGES_WINDOWS="g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine icoutils libxml2-utils"
PACKAGES_WINDOWS="$PACKAGES_WINDOWS acl python3-fusepy fuse3"
# The 32-bit program: Debian's i686 cross compiler, and Wine's 32-bit half (i386), which runs it
# in a 32-bit prefix and in a 64-bit one.
PACKAGES_WINDOWS="$PACKAGES_WINDOWS g++-mingw-w64-i686-posix wine32:i386"
# gdb: a backtrace of a program that does not end, in the end-to-end tests. The accessibility
# cases: a D-Bus session (dbus-daemon), the AT-SPI bus and registry, and pyatspi; locales, the
# definitions of the Czech locale their case in Czech makes for itself.
PACKAGES_GUI="xvfb xdotool x11-utils imagemagick libx11-dev openbox sway wtype grim gdb"
PACKAGES_GUI="$PACKAGES_GUI dbus-daemon at-spi2-core python3-pyatspi locales"
# The record conversion for arm64: Debian's cross compiler, and qemu-user to run its tests (the
# arm64 preset names qemu-aarch64 itself, so binfmt_misc is not needed). GoogleTest is built from
# its sources with the cross compiler.
# shellcheck disable=SC2034  # for the scripts that source this
PACKAGES_ARM64="g++-aarch64-linux-gnu qemu-user googletest"

say() { printf '\n== %s\n' "$*"; }

# Installs the packages that are missing (apt-get; sudo when not root). Costs one dpkg query
# when everything is there.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "Installing ${missing[*]}"
    # A package of another architecture (wine32:i386) needs that architecture added to dpkg
    # first, as Debian's own instructions for Wine add i386.
    local arch sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    for pkg in "${missing[@]}"; do
        [[ $pkg == *:* ]] || continue
        arch=${pkg##*:}
        { dpkg --print-architecture; dpkg --print-foreign-architectures; } | grep -qx "$arch" ||
            "${sudo[@]}" dpkg --add-architecture "$arch"
    done
    apt_get update -q
    apt_get install -y -q "${missing[@]}"
}
apt_get() {  # apt-get, asking nothing, as root
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # While another apt-get or dpkg runs (an unattended upgrade, say), wait for its lock rather
    # than fail at once ("Unable to acquire the dpkg frontend lock").
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# Configures (once) and builds one CMake preset: all of it, or the targets named after it.
build_preset() {
    local preset=$1
    shift
    if [ ! -f "$ROOT/build/$preset/CMakeCache.txt" ]; then
        cmake --preset "$preset" -S "$ROOT" >/dev/null
    fi
    if [ $# -gt 0 ]; then
        cmake --build --preset "$preset" --target "$@"
    else
        cmake --build --preset "$preset"
    fi
}

# The C and C++ sources, as clang-format (.clang-format) lays them out: quiet when they are,
# else the places that are not and how to lay them out.
check_format() {
    local files
    if in_git_checkout; then
        files=$(git -C "$ROOT" ls-files -co --exclude-standard -- '*.c' '*.cpp' '*.h')
    else
        files=$(cd "$ROOT" && find src tests bench fuzz -name '*.c' -o -name '*.cpp' -o -name '*.h')
    fi
    # shellcheck disable=SC2086
    (cd "$ROOT" && clang-format --dry-run --Werror $files) || {
        echo "Lay them out with: clang-format -i <file>…" >&2
        return 1
    }
}

# Every shell script of the project, by its name (*.sh) or its first line (#!…sh), passes the
# checks of shellcheck, each one's sourced files followed from its own folder. (A comment line
# that begins with that tool's name is read by it as a directive.)
check_shell() {
    local files=() file
    if in_git_checkout; then
        mapfile -t files < <(git -C "$ROOT" ls-files -co --exclude-standard)
    else
        mapfile -t files < <(cd "$ROOT" && find . -path ./build -prune -o -type f -print)
    fi
    local scripts=()
    for file in "${files[@]}"; do
        [ -f "$ROOT/$file" ] || continue
        if [[ $file == *.sh ]] || head -n 1 "$ROOT/$file" | grep -qE '^#!.*\b(ba)?sh\b'; then
            scripts+=("$file")
        fi
    done
    (cd "$ROOT" && shellcheck -x -P SCRIPTDIR "${scripts[@]}")
}

# The Markdown files' links, [text](path) and ![alt](path), lead to files that exist: quiet when
# they do, else each broken link with the file and line that hold it. A path is taken from the
# folder of its file, without its anchor (file.md#part); links with a scheme (https:, mailto:)
# and anchors alone (#part) are passed over, as is what stands in code (`…` or a fenced block).
# An absolute path is broken too: on the project's pages it leads elsewhere.
check_links() {  # <Markdown file>…
    /usr/bin/python3 - "$@" <<'PY'
import os, re, sys
from urllib.parse import unquote

fence_mark = re.compile(r"[ \t]*(`{3,}|~{3,})")  # in a list item too, however deep
code_span = re.compile(r"(?<!`)(`+)(?!`).*?(?<!`)\1(?!`)", re.S)
link = re.compile(r"\]\(\s*(<[^>\n]*>|[^\s)]+)")
scheme = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*:")


def without_code(text):
    """The text with its fenced blocks and code spans blanked, its lines where they were."""
    lines, fence = text.split("\n"), None
    for n, line in enumerate(lines):
        mark = fence_mark.match(line)
        if fence:
            if mark and mark.group(1)[0] == fence[0] and len(mark.group(1)) >= len(fence) \
                    and not line[mark.end():].strip():
                fence = None
            lines[n] = ""
        elif mark and not (mark.group(1)[0] == "`" and "`" in line[mark.end():]):
            fence, lines[n] = mark.group(1), ""
    blank = lambda span: re.sub(r"[^\n]", " ", span.group(0))
    # A code span ends within its paragraph; an odd backtick must not swallow the next ones.
    return "\n\n".join(code_span.sub(blank, part) for part in "\n".join(lines).split("\n\n"))


broken = 0
for path in sys.argv[1:]:
    try:
        with open(path, encoding="utf-8") as file:
            text = without_code(file.read())
    except (OSError, UnicodeDecodeError) as error:
        print(f"{path}: cannot be read ({getattr(error, 'strerror', None) or 'not UTF-8'})")
        broken += 1
        continue
    for found in link.finditer(text):
        target = found.group(1).strip("<>")
        if not target or target.startswith("#") or scheme.match(target):
            continue
        name = unquote(target.split("#", 1)[0])
        if name.startswith("/"):
            why = "an absolute path"
        elif not os.path.exists(os.path.join(os.path.dirname(path), name)):
            why = "no such file"
        else:
            continue
        print(f"{path}:{text.count(chr(10), 0, found.start()) + 1}: {target}: {why}")
        broken += 1
sys.exit(1 if broken else 0)
PY
}

# --- What ships --------------------------------------------------------------------------

# python3-debian: reads the data file of tools/third_party_notices.py, Debian's control format.
# For tools/translations.py: groff, which renders the manual pages, GLib's key-file parser
# (python3-gi), which reads the desktop entry, and hunspell (the dictionaries of the languages
# found come from ensure_dictionaries). locales: the definitions of the locales that check_deb
# makes for itself to ask man for a page as a user of its language.
PACKAGES_RELEASE="git zip unzip dpkg-dev lintian desktop-file-utils man-db osslsigncode openssl"
PACKAGES_RELEASE="$PACKAGES_RELEASE python3-debian groff-base python3-gi hunspell locales"
# The package on the current Debian release: a minimal root made by debootstrap, checked against
# the keys of the archive keyring (which holds the keys of the release after the machine's).
# shellcheck disable=SC2034  # for the scripts that source this
PACKAGES_DEBIAN13="debootstrap debian-archive-keyring"

in_git_checkout() { git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; }

# The time stamp of everything that ships: SOURCE_DATE_EPOCH when given, else the last
# commit's time; in an unpacked source archive (no git), the time git archive gave its files.
source_date_epoch() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    elif in_git_checkout; then
        git -C "$ROOT" log -1 --format=%ct
    else
        stat -c %Y "$ROOT/CMakeLists.txt"
    fi
}

# The version, written once in CMakeLists.txt's project(); a configured build holds it.
project_version() { cat "$ROOT/build/$1/version.txt"; }

# Gives a staged tree fixed modes and times, whatever the umask and the clock said.
normalise_tree() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -exec chmod 0644 {} +
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# The guides and manual pages in other languages, as tools/translations.py lists them for the
# build too: the names of the guides in the zip, the languages of the manual pages.
translations() { /usr/bin/python3 "$ROOT/tools/translations.py" --files "$ROOT/src/project1/resources"; }
translated_guides() { translations | awk '$1 == "guide" { print $4 }'; }
translated_man_languages() { translations | awk '$1 == "page" { print $2 }'; }

# The Debian package of a language's hunspell dictionary, as apt knows it (installed, or in its
# lists): hunspell-<language> (hunspell-cs; for pt_BR hunspell-pt-br), else, for a language
# without a territory, hunspell-<language>-<language> (hunspell-de-de), else the first by name
# of those that provide hunspell-dictionary-<language>. Says so on stderr when apt knows none.
dictionary_package() {  # <language>
    local name=${1,,} names
    name=${name//_/-}
    names=("hunspell-$name")
    [[ $1 == *_* ]] || names+=("hunspell-$name-$name")
    # shellcheck disable=SC2046
    first_known_package "${names[@]}" ||
        first_known_package $(apt-cache showpkg "hunspell-dictionary-$name" 2>/dev/null |
            sed -n '/^Reverse Provides:/,$p' | tail -n +2 | cut -d' ' -f1 | LC_ALL=C sort -u) ||
        {
            echo "no hunspell dictionary for $1: apt knows no package ${names[*]/%/,} nor one" \
                "that provides hunspell-dictionary-$name" >&2
            return 1
        }
}
# The first of the packages given that apt has a record of (a virtual package has none). In one
# call: apt-cache reads all its lists anew each time when it keeps no cache, as images have it.
first_known_package() {  # <package>…
    local records package
    [ $# -gt 0 ] || return 1
    # (It fails when one is unknown, having shown the others.)
    records=$(apt-cache show --no-all-versions "$@" 2>/dev/null) || true
    for package; do
        grep -x -F -e "Package: $package" <<<"$records" >/dev/null && { echo "$package"; return 0; }
    done
    return 1
}
# The dictionaries of the languages given, each package once; fails when one has none.
dictionary_packages() {  # <language>…
    local language package packages=() status=0
    for language; do
        if package=$(dictionary_package "$language"); then packages+=("$package"); else status=1; fi
    done
    [ ${#packages[@]} -eq 0 ] || printf '%s\n' "${packages[@]}" | LC_ALL=C sort -u
    return "$status"
}
# Installs the hunspell dictionary of each language of the translations (which python3 lists:
# install it first). apt may know a dictionary only once it has read its lists in (they may be
# empty, as images leave them): when one is not found, once more after apt-get update.
ensure_dictionaries() {
    local languages packages
    languages=$(translations | awk '{ print $2 }' | LC_ALL=C sort -u) || return 1
    # shellcheck disable=SC2086
    packages=$(dictionary_packages $languages 2>/dev/null) ||
        { apt_get update -q && packages=$(dictionary_packages $languages); } || return 1
    # shellcheck disable=SC2086
    ensure_packages $packages
}

# The guides and manual pages in other languages say what the English ones say, and are spelt
# right: tools/translations.py, from the sources alone.
check_translations() { /usr/bin/python3 "$ROOT/tools/translations.py" "$ROOT"; }
# The texts against the facts' one definition (tools/facts.py): their paths, the program's texts
# they quote, the messages they name, the guides' width.
check_facts() { /usr/bin/python3 "$ROOT/tools/facts.py" "$ROOT"; }

# The Windows builds that ship, each in a zip of its own: x86-64, and 32-bit x86.
# shellcheck disable=SC2034  # for the scripts that source this
WINDOWS_PRESETS="windows windows-x86"
# A Windows build's architecture as its zip names it (cmake/windows-architecture.cmake wrote
# it into the build folder): x86_64, x86.
windows_architecture() { cat "$ROOT/build/$1/windows-architecture.txt"; }

# The artifacts' names, in a folder: the zip's by the version and the architecture ('*' for
# all of them).
zip_name() { echo "project1-$1-windows-$2.zip"; }
deb_name() { echo "project1_$1_$(dpkg --print-architecture).deb"; }
source_name() { echo "project1-$1.tar.gz"; }

# True when signing was asked for (see docs/releasing.md).
signing_asked() { [ -n "${PROJECT1_SIGN_CERT:-}" ] || [ -n "${PROJECT1_SIGN_KEY:-}" ]; }

# Signs a Windows program in place with Authenticode: PROJECT1_SIGN_CERT (the certificate
# chain), PROJECT1_SIGN_KEY (its private key), PROJECT1_SIGN_PASSWORD_FILE (the key's password,
# if it has one) and PROJECT1_SIGN_TIMESTAMP_URL (a time-stamping server, optional).
sign_exe() {
    local exe=$1 args=()
    if [ -z "${PROJECT1_SIGN_CERT:-}" ] || [ -z "${PROJECT1_SIGN_KEY:-}" ]; then
        echo "Signing needs both PROJECT1_SIGN_CERT and PROJECT1_SIGN_KEY." >&2
        return 1
    fi
    [ -n "${PROJECT1_SIGN_PASSWORD_FILE:-}" ] && args+=(-readpass "$PROJECT1_SIGN_PASSWORD_FILE")
    [ -n "${PROJECT1_SIGN_TIMESTAMP_URL:-}" ] && args+=(-ts "$PROJECT1_SIGN_TIMESTAMP_URL")
    osslsigncode sign -certs "$PROJECT1_SIGN_CERT" -key "$PROJECT1_SIGN_KEY" "${args[@]}" \
        -h sha256 -n project1 -in "$exe" -out "$exe.signed" >/dev/null &&
        mv "$exe.signed" "$exe"
}

# --- Checks of what ships ----------------------------------------------------------------

check_failures=0
check() {  # check <what> <command…>: runs the command, says ok or not ok
    local what=$1
    shift
    if "$@"; then
        echo "ok - $what"
    else
        echo "not ok - $what"
        check_failures=$((check_failures + 1))
    fi
}

# Each a test of one property of what ships, quiet when it holds, saying why when not.
in_zip() { unzip -Z1 "$1" | grep -x -F -e "$2" >/dev/null || { echo "    no $2 in the zip"; return 1; }; }
# (grep reads all: with pipefail, unzip cut short by a grep -q that has seen enough fails the
# pipe, and the check would hold.)
has_crlf_lines() { in_zip "$@" && ! unzip -p "$1" "$2" | grep -v $'\r$' >/dev/null; }  # zip, file
starts_with_utf8_bom() {  # zip, file in it
    [ "$(unzip -p "$1" "$2" | head -c 3 | od -A n -t x1)" = " ef bb bf" ]
}
signature_verifies() {  # exe, CA file
    osslsigncode verify -in "$1" -CAfile "$2" >"$1.verify" 2>&1 || { cat "$1.verify"; return 1; }
}
man_page_clean() { ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>&1 >/dev/null | grep .; }
# The locale of a user of a language, as glibc's list of the locales it supports names its
# definition, in UTF-8 and without a modifier: the language's own when it has a territory (pt_BR),
# else the language in the territory that repeats it (de_DE), else in the first listed (cs_CZ).
# Says so when the list has none.
SUPPORTED_LOCALES=/usr/share/i18n/SUPPORTED
locale_of() {  # <language>
    [ -r "$SUPPORTED_LOCALES" ] ||
        { echo "    no list of locales, $SUPPORTED_LOCALES (apt-get install locales)"; return 1; }
    awk -v language="$1" '
        $2 != "UTF-8" { next }
        { name = $1; sub(/\.UTF-8$/, "", name) }
        name !~ /^[a-z]+_[A-Z]+$/ { next }
        name == language || name == language "_" toupper(language) { chosen = name; exit }
        !first && substr(name, 1, length(language) + 1) == language "_" { first = name }
        END { if (!chosen) chosen = first; if (chosen) print chosen; else exit 1 }
    ' "$SUPPORTED_LOCALES" ||
        { echo "    no locale of $1: $SUPPORTED_LOCALES lists none in UTF-8"; return 1; }
}
# man, asked for a language's page, finds it in an unpacked package (root, language) as it does
# for a user of that language: in a locale of that language (sk_SK.UTF-8 for sk), made here with
# localedef in a folder of the check's own (LOCPATH), as the machine may have none generated.
# (man-db takes the language from the locale: asked with LANGUAGE=sk in the C locale, it gives
# the English page for sk, pl and ru. It takes LOCPATH as it is not setuid, as Debian installs
# it; a setuid man would say that it cannot set the locale, and the check would fail.)
man_finds_page_in() {
    local definition locales found status=0
    definition=$(locale_of "$2") || { echo "$definition"; return 1; }
    locales=$(mktemp -d) || return 1
    found=$(localedef -i "$definition" -f UTF-8 "$locales/$definition.UTF-8" 2>&1) ||
        # (It fails on a mere warning too, having made the locale.)
        [ -f "$locales/$definition.UTF-8/LC_CTYPE" ] ||
        { echo "    no locale of $2: localedef -i $definition -f UTF-8 said: $found"; status=1; }
    if [ "$status" -eq 0 ]; then
        found=$(env -u LANGUAGE LOCPATH="$locales" LANG="$definition.UTF-8" \
            LC_ALL="$definition.UTF-8" MANPATH="$1/usr/share/man" man -w project1 2>&1)
        [ "$found" = "$1/usr/share/man/$2/man1/project1.1.gz" ] ||
            { echo "    man found, in $definition.UTF-8: $found"; status=1; }
    fi
    rm -rf "$locales"
    return "$status"
}
# A guide's headings: each line of = or - signs as long as the line above it, in characters.
headings_underlined() {  # zip, file in it
    in_zip "$@" || return 1
    unzip -p "$1" "$2" | /usr/bin/python3 -c '
import re, sys
lines = sys.stdin.buffer.read().decode("utf-8-sig").splitlines()
wrong = [f"    line {n + 1}: {len(line)} signs under \"{lines[n - 1]}\""
         for n, line in enumerate(lines)
         if re.fullmatch(r"={3,}|-{3,}", line) and len(line) != len(lines[n - 1] if n else "")]
print("\n".join(wrong), end="\n" if wrong else "")
sys.exit(bool(wrong))'
}
no_placeholders_left() {  # zip, file in it: every @NAME@ of its template filled in
    in_zip "$@" && ! unzip -p "$1" "$2" | grep -o '@[A-Z0-9_]*@'
}
lintian_clean() {
    lintian --fail-on error,warning "$1" 2>&1 | grep -v "running with root privileges"
    return "${PIPESTATUS[0]}"
}
apt_resolves() {  # a package file: apt finds everything it depends on
    local log
    log=$(apt-get install -s "$(realpath "$1")" 2>&1) || { echo "$log"; return 1; }
}
# THIRD-PARTY-NOTICES.txt: a part headed with the name of each library that project1.exe links
# statically, and among the licences winpthreads' permission notice and the GCC Runtime Library
# Exception.
names_libraries() {  # zip, file in it
    local text headings name absent=0
    text=$(unzip -p "$1" "$2" | tr -d '\r')
    headings=$(grep -B1 -x -e '-\+' <<<"$text")
    for name in "mingw-w64 runtime" winpthreads libstdc++ libgcc; do
        grep -q -F -e "$name" <<<"$headings" || { echo "    no part on $name"; absent=1; }
    done
    for name in "Permission is hereby granted, free of charge" "GCC RUNTIME LIBRARY EXCEPTION"; do
        grep -q -F -e "$name" <<<"$text" || { echo "    no licence text: $name"; absent=1; }
    done
    return "$absent"
}

# The zip: its files (the guides in other languages among them), the texts with CR LF, the
# guides and the notices with the byte-order mark, the guides filled in, the notices with a part
# on each library linked into project1.exe, and project1.exe the very file that passed the
# Windows end-to-end tests (whose SHA-256 is in $2). A signed exe (with a CA file in $3 to
# verify it against) must verify, and without its signature be that file.
# shellcheck disable=SC2086
check_zip() {
    local zip=$1 tested work exe text guides name
    name=$(basename "$zip")  # which zip, where a release has two
    tested=$(cat "$2" 2>/dev/null) || tested="(none: the Windows end-to-end tests have not passed)"
    work=$(mktemp -d) || return 1
    guides=$(translated_guides | tr '\n' ' ')
    check "$name: LICENSE.txt, README.txt, $(printf '%s, ' $guides)THIRD-PARTY-NOTICES.txt and project1.exe" \
        test "$(unzip -Z1 "$zip" | tr '\n' ' ')" = \
        "$(printf '%s\n' LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt project1.exe $guides |
            LC_ALL=C sort | tr '\n' ' ')"
    for text in LICENSE.txt README.txt $guides THIRD-PARTY-NOTICES.txt; do
        check "$name: $text has CR LF line ends" has_crlf_lines "$zip" "$text"
    done
    for text in README.txt $guides THIRD-PARTY-NOTICES.txt; do
        check "$name: $text starts with the UTF-8 byte-order mark" starts_with_utf8_bom "$zip" "$text"
    done
    for text in README.txt $guides; do
        check "$name: $text has every placeholder filled in" no_placeholders_left "$zip" "$text"
        check "$name: $text underlines each heading by its length" \
            headings_underlined "$zip" "$text"
    done
    check "$name: THIRD-PARTY-NOTICES.txt has a part with the licence of each library linked" \
        names_libraries "$zip" THIRD-PARTY-NOTICES.txt
    unzip -q -d "$work" "$zip" project1.exe
    exe=$work/project1.exe
    if [ -n "${3:-}" ]; then
        check "$name: project1.exe carries a valid Authenticode signature" \
            signature_verifies "$exe" "$3"
        osslsigncode remove-signature -in "$exe" -out "$work/unsigned.exe" >/dev/null
        exe=$work/unsigned.exe
    fi
    check "$name: project1.exe is the file that passed the end-to-end tests" \
        test "$(sha256sum <"$exe" | cut -d' ' -f1)" = "$tested"
    rm -rf "$work"
}

# The Debian package: its files, its desktop entry, manual pages (in every language: without
# warnings, and where man finds them), lintian, that apt can install it here, and the GTK and
# accessibility end-to-end tests on the program unpacked from it (screenshots and the demo home
# in the build folder $2).
check_deb() {
    local deb=$1 build=$2 work path language
    work=$(mktemp -d) || return 1
    dpkg-deb -x "$deb" "$work"
    for path in usr/bin/project1 usr/share/applications/project1.desktop \
        usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/project1.png \
        usr/share/icons/hicolor/scalable/apps/project1.svg usr/share/man/man1/project1.1.gz \
        $(translated_man_languages | sed 's|.*|usr/share/man/&/man1/project1.1.gz|') \
        usr/share/doc/project1/copyright usr/share/doc/project1/changelog.gz; do
        [ -f "$work/$path" ] || { echo "    missing: /$path"; check_failures=$((check_failures + 1)); }
    done
    check "package: desktop-file-validate" \
        desktop-file-validate "$work/usr/share/applications/project1.desktop"
    check "package: manual page without warnings" \
        man_page_clean "$work/usr/share/man/man1/project1.1.gz"
    for language in $(translated_man_languages); do
        check "package: manual page in $language without warnings" \
            man_page_clean "$work/usr/share/man/$language/man1/project1.1.gz"
        check "package: man finds the manual page in $language for that language" \
            man_finds_page_in "$work" "$language"
    done
    check "package: lintian, no error and no warning" lintian_clean "$deb"
    check "package: apt resolves its Depends" apt_resolves "$deb"
    check "package: the GTK end-to-end tests on the program it installs, on X11" \
        bash "$ROOT/tests/e2e/gui_test.sh" gtk "$build" --wm --program "$work/usr/bin/project1"
    check "package: the GTK end-to-end tests on the program it installs, on Wayland" \
        bash "$ROOT/tests/e2e/wayland_test.sh" "$work/usr/bin/project1" "$build/wayland"
    check "package: the accessibility end-to-end tests on the program it installs" \
        bash "$ROOT/tests/e2e/atspi_test.sh" "$build" --program "$work/usr/bin/project1"
    rm -rf "$work"
}
