#!/usr/bin/env bash
# Tests of the shell tools on small fixtures: the checks of what the zip holds on a zip that
# lacks a file, the check of the documents' links on good links and broken ones, a failed run
# of tools/package, start_xvfb (tests/e2e/common.sh) when another server takes the number of
# its display first, the archive the Debian 13 test finds in apt configurations of its own, the
# locale of a language and man's page for it in a manual tree of its own, the hunspell dictionary
# of a language in apt configurations of their own, and the scripts that remove folders they
# make, given folders they must refuse: run as root in a box of their own, where they could harm
# nothing else.
#   tools/shell_test.sh
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e=$here/../tests/e2e
source "$here/common.sh"

# The inner parts below mount over what they use, and do so only in a mount namespace other
# than their caller's (named in $1): never over the machine's own folders.
mount_namespace() { readlink /proc/self/ns/mnt; }
in_own_namespace() {
    if [ -z "$1" ] || [ "$(mount_namespace)" = "$1" ]; then
        echo "    not in a mount namespace of its own: nothing mounted, nothing run" >&2
        return 1
    fi
}

# start_xvfb, in a /tmp of its own (a mount namespace: no other run's display is touched), when
# another server takes display :10, the first free number, between start_xvfb's look at its
# lock and the start of its own server, and answers before that one has died on the lock.
if [ "${1:-}" = --display-taken ]; then
    in_own_namespace "${2:-}" || exit 1
    source "$e2e/common.sh"
    mount -t tmpfs tmpfs /tmp || exit 1
    # shellcheck disable=SC2317  # run by poll, and in place of Xvfb by start_xvfb
    answers() { xdpyinfo -display "$1" >/dev/null 2>&1; }
    # shellcheck disable=SC2317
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

# A script of tests/e2e run as root in a box: a root of its own, a tmpfs, in which the machine's
# /usr and /etc are read-only and /dev/null is the one device, in a mount namespace and a network
# of its own. What a wrong rm -rf /run, or of /, could reach is the box, gone with the namespace.
# In the box: /run/marker, the victim of such an rm; /file, a file; /ro, a read-only folder;
# /up, a link to /; /work, a folder; /project1.deb, a file; /e2e, the scripts, read-only; /tmp,
# read-only when asked.
#   shell_test.sh --in-box <caller's mount namespace> <box: an empty folder> <log>
#                 rw|ro <what the script must say> <script> <its arguments…>
# It holds when the script fails, says it, and has left the box as it was, to the file times.
if [ "${1:-}" = --in-box ]; then
    in_own_namespace "$2" || exit 1
    PATH=$PATH:/usr/sbin:/sbin  # chroot, for a user that is not root
    box=$3 log=$4 tmp=$5 message=$6
    shift 6
    read_only_bind() {  # <folder here> <where in the box>
        mkdir -p "$box$2" && mount --bind "$1" "$box$2" && mount -o remount,bind,ro "$box$2"
    }
    make_box() {
        local dir
        mount -t tmpfs -o mode=0755 tmpfs "$box" || return 1
        # The machine's programs, libraries and settings, as they are laid out here.
        for dir in usr etc bin sbin lib lib32 lib64 libx32; do
            if [ -L "/$dir" ]; then
                cp -P "/$dir" "$box/$dir" || return 1
            elif [ -d "/$dir" ]; then
                read_only_bind "/$dir" "/$dir" || return 1
            fi
        done
        read_only_bind "$e2e" /e2e && mkdir -m 0755 "$box/dev" "$box/ro" "$box/run" "$box/work" &&
            mkdir -m 1777 "$box/tmp" && touch "$box/dev/null" "$box/run/marker" &&
            mount --bind /dev/null "$box/dev/null" && mount -t tmpfs -o ro tmpfs "$box/ro" &&
            mount -t tmpfs -o "$tmp,mode=1777" tmpfs "$box/tmp" &&
            echo file >"$box/file" && ln -s / "$box/up" && : >"$box/project1.deb"
    }
    listing() { find "$box" "$box/tmp" -xdev -printf '%P %y %m %s %T@\n' | sort; }
    make_box || { echo "    no box: nothing run"; exit 1; }
    before=$(listing)
    chroot "$box" /usr/bin/timeout 30 /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/ LC_ALL=C.UTF-8 bash "/e2e/$1" "${@:2}" >"$log" 2>&1 </dev/null
    status=$? held=0
    if [ "$status" -eq 0 ]; then echo "    it ended with success"; held=1; fi
    grep -q -F -e "$message" "$log" || { echo "    it did not say: $message"; held=1; }
    [ -f "$box/run/marker" ] || { echo "    /run/marker is gone"; held=1; }
    after=$(listing)
    [ "$after" = "$before" ] ||
        { echo "    it changed the box:" && diff <(echo "$before") <(echo "$after"); held=1; }
    [ "$held" -eq 0 ] || tail -n 20 "$log" | sed 's/^/    # /'
    exit "$held"
fi

work=$(mktemp -d) || exit 1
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

# The links of the documents: check_links is quiet for links that lead to files, in every form
# a link takes, and for what is no link to check; else it names each broken link, with the file
# and line that hold it, and fails.
links=$work/links
mkdir -p "$links/docs/shots"
touch "$links/target.md" "$links/docs/page.md" "$links/docs/shots/shot.png"
cat >"$links/good.md" <<'EOF'
# Good

[A file](target.md), ![an image](docs/shots/shot.png), [a part](docs/page.md#part), [a
folder](docs/), [in angle brackets](<target.md>), [with a title](target.md "Title"),
[with %-escapes](docs/shots/%73hot.png).
[A page](https://example.org/gone.md), [mail](mailto:someone@example.org), [here](#good).
No link in code: `[text](gone.md)`, `` `[text](gone.md)` ``, and

   ```sh
   echo "[text](gone.md)"

   echo "[text](gone.md)"
   ```
EOF
printf '[Up](../target.md), [beside](page.md).\n' >"$links/docs/up.md"
printf '# Missing\n\nSee [this](nowhere.md).\n' >"$links/missing.md"
printf 'See [the page](docs/page.md).\n' >"$links/docs/rooted.md"
printf 'See [its part](nowhere.md#part).\n' >"$links/anchor.md"
printf 'A shot:\n![shot](docs/shots/none.png)\n' >"$links/image.md"
printf 'See [this](/target.md).\n' >"$links/absolute.md"
# shellcheck disable=SC2016  # Markdown's backticks
printf 'A lone ` and [this](nowhere.md).\n\nThen `code`.\n' >"$links/backtick.md"
# $1: holds or fails; $2: all it says, its lines parted by ";" (none when it holds); then the
# files, from the fixture's top folder.
links_checked() {
    local expect=$1 said=$2 status
    shift 2
    (cd "$links" && check_links "$@") >"$work/out" 2>&1
    status=$?
    if [ "$expect" = holds ] && [ "$status" -ne 0 ]; then echo "    it failed"; status=1
    elif [ "$expect" = fails ] && [ "$status" -eq 0 ]; then echo "    it held"; status=1
    else status=0
    fi
    [ "$(cat "$work/out")" = "$(tr ';' '\n' <<<"$said")" ] ||
        { echo "    it said:" && sed 's/^/    # /' "$work/out"; status=1; }
    return "$status"
}
while IFS='|' read -r expect files said why; do
    # shellcheck disable=SC2086
    case_ "check_links $expect for $why" links_checked "$expect" "$said" $files
done <<'CASES'
holds|good.md docs/up.md||links of every form that lead to files, and what is no link to check
fails|missing.md|missing.md:3: nowhere.md: no such file|a link to a file that is not there
fails|docs/rooted.md|docs/rooted.md:1: docs/page.md: no such file|a path taken from the top, not from its file's folder
fails|anchor.md|anchor.md:1: nowhere.md#part: no such file|a link with an anchor, to a file that is not there
fails|image.md|image.md:2: docs/shots/none.png: no such file|an image that is not there
fails|absolute.md|absolute.md:1: /target.md: an absolute path|an absolute path
fails|backtick.md|backtick.md:1: nowhere.md: no such file|a link after a lone backtick, which opens no code
fails|good.md missing.md gone.md image.md|missing.md:3: nowhere.md: no such file;gone.md: cannot be read (No such file or directory);image.md:2: docs/shots/none.png: no such file|several files: each broken link, and a file given that is not there
CASES

# A run of tools/package that fails (in a tree of the tools alone, without the sources)
# leaves behind none of an earlier run's artifacts that it was to write again.
tree=$work/tree
mkdir -p "$tree/tools"
cp "$here/package" "$here/common.sh" "$tree/tools/"
earlier=("$(zip_name 0.9 x86_64)" "$(deb_name 0.9)" "$(source_name 0.9)" "$(zip_name 0.9 x86)")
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
case_ "package --linux: $what" package_fails_leaving --linux "${earlier[0]}" "${earlier[2]}" \
    "${earlier[3]}"
case_ "package: $what" package_fails_leaving ""

if [ "$(id -u)" -eq 0 ]; then
    private=(unshare --mount --propagation private)
else
    private=(unshare --user --map-root-user --mount --propagation private)
fi
namespace=$(mount_namespace)
case_ "start_xvfb: a display whose lock names another server is passed over" \
    holds "${private[@]}" bash "$0" --display-taken "$namespace"

# The archive of a release and its security archive, as debian13_test.sh finds them in an apt
# configuration of its own (APT_CONFIG): its sources in the one-line or the deb822 format, by
# codename or by suite, and its lists empty (as images leave them) or with the Release files
# that say which release a suite is.
apt_fixture() {  # <name> <file under etc/ that gets the sources on stdin>
    local dir=$work/apt/$1
    mkdir -p "$dir/etc/sources.list.d" "$dir/parts" "$dir/lists/partial" "$dir/cache"
    : >"$dir/etc/sources.list"
    cat >"$dir/etc/$2"
    cat >"$dir/apt.conf" <<EOF
Dir::Etc::main "/dev/null";
Dir::Etc::parts "$dir/parts";
Dir::Etc::sourcelist "$dir/etc/sources.list";
Dir::Etc::sourceparts "$dir/etc/sources.list.d";
Dir::State::Lists "$dir/lists";
Dir::Cache "$dir/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Architecture "amd64";
APT::Architectures { "amd64"; };
EOF
}
# A suite's Release file in a fixture's lists, with an index, as apt-get update leaves them:
#   released <name> <archive, as apt names its files> <suite> <the codename it names>
released() {
    local lists=$work/apt/$1/lists/$2_dists_$3
    printf 'Origin: Debian\nLabel: Debian\nSuite: %s\nCodename: %s\n' "$3" "$4" >"${lists}_Release"
    : >"${lists}_main_binary-amd64_Packages"
}
apt_fixture codename-deb822 sources.list.d/debian.sources <<'EOF'
Types: deb
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main

Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
EOF
apt_fixture codename-list sources.list <<'EOF'
deb http://deb.example/debian bookworm main
deb http://deb.example/debian bookworm-updates main
deb http://security.example/debian-security bookworm-security main
EOF
# Another archive first, whose suite is called stable too, with no Release file.
apt_fixture oldstable-released sources.list <<'EOF'
deb http://chrome.example/deb/ stable main
deb http://deb.example/debian oldstable main
deb http://security.example/debian-security oldstable-security main
EOF
released oldstable-released deb.example_debian oldstable bookworm
released oldstable-released security.example_debian-security oldstable-security bookworm-security
apt_fixture stable-released sources.list.d/debian.sources <<'EOF'
Types: deb
URIs: http://deb.example/debian
Suites: stable stable-updates
Components: main

Types: deb
URIs: http://security.example/debian-security
Suites: stable-security
Components: main
EOF
released stable-released deb.example_debian stable trixie
released stable-released security.example_debian-security stable-security trixie-security
apt_fixture stable sources.list.d/debian.sources \
    <"$work/apt/stable-released/etc/sources.list.d/debian.sources"
apt_fixture stable-and-another sources.list <<'EOF'
deb http://deb.example/debian stable main
deb http://chrome.example/deb/ stable main
deb http://security.example/debian-security stable-security main
EOF
# $1: the fixture; $2: the codename; then the archive and the security archive expected: deb,
# sec (deb.example's and security.example's) or - for none.
declare -A archive=([deb]=http://deb.example/debian [sec]=http://security.example/debian-security
    [-]="")
archives_are() {
    local conf=$work/apt/$1/apt.conf main security
    main=$(APT_CONFIG=$conf bash "$e2e/debian13_test.sh" --archive-of "$2" 2>&1)
    security=$(APT_CONFIG=$conf bash "$e2e/debian13_test.sh" --archive-of "$2" -security 2>&1)
    [ "$main $security" = "${archive[$3]} ${archive[$4]}" ] ||
        { echo "    archive \"$main\", security archive \"$security\""; return 1; }
}
while read -r fixture codename main security why; do
    case_ "debian13_test.sh, the archives of $codename: $why" \
        archives_are "$fixture" "$codename" "$main" "$security"
done <<'CASES'
codename-deb822 bookworm deb sec by name, deb822 sources, empty lists
codename-list bookworm deb sec by name, one-line sources, empty lists
codename-list trixie - - none for a release the sources do not name
oldstable-released bookworm deb sec by oldstable, whose Release file names bookworm
stable-released bookworm - - none: stable's Release file names trixie
stable-released trixie deb sec by stable, whose Release file names trixie
stable bookworm deb sec by stable, empty lists: the one archive called so
stable-and-another bookworm - sec none by stable, empty lists: two archives called so
CASES

# The locale of a user of a language, as glibc lists them: the territory that repeats the
# language before the first listed, one in UTF-8 and without a modifier, and none for what no
# locale of the machine's list is of.
locale_is() {  # <language> <locale, or - for none>
    local chosen
    chosen=$(locale_of "$1") && [ "$2" != - ] && [ "$chosen" = "$2" ] && return 0
    [ "$2" = - ] && [ "$chosen" = "    no locale of $1: $SUPPORTED_LOCALES lists none in UTF-8" ] &&
        return 0
    echo "    it gave: $chosen"
    return 1
}
while read -r language expected why; do
    case_ "locale_of $language: $expected, $why" locale_is "$language" "$expected"
done <<'CASES'
sk sk_SK the one listed
de de_DE the territory that repeats the language, listed after de_AT
cs cs_CZ the first listed, none repeating the language
pt_BR pt_BR a language with its territory
fil fil_PH three letters, listed without .UTF-8
pt_XX - none for a territory not listed
xx - none for a language not listed
C - none for C, which is no language
CASES

# man_finds_page_in, in a manual tree of its own: an English page and one in each of sk, pl, cs
# and pt_BR, each saying its language. man finds each language's page in a locale of that
# language made for the check; it does not find one that is not there (ru: it finds the English
# page), and the check says so, as it does when no locale of the language can be made: one that
# the machine's list of locales does not name, or one named whose definition is not there (zz
# in a list of its own).
manual=$work/manual
man_page() {  # <folder> <what it says>
    mkdir -p "$manual/usr/share/man/$1" &&
        printf '.TH PROJECT1 1\n.SH NAME\nproject1 \\- %b\n' "$2" |
        gzip -n >"$manual/usr/share/man/$1/project1.1.gz"
}
man_page man1 "moves your data"
man_page sk/man1 "presunie va\xc5\xa1e d\xc3\xa1ta"
man_page pl/man1 "przenosi twoje dane"
man_page cs/man1 "p\xc5\x99enese va\xc5\xa1e data"
man_page pt_BR/man1 "move seus dados"
printf 'zz_ZZ.UTF-8 UTF-8\n' >"$work/SUPPORTED"
# $1: holds or fails; $2: the language; $3: the list of locales (- for the machine's); $4: what
# the check must say, <tree> for the manual tree's folder of manual pages (nothing if it holds).
man_check() {
    local said status list=$SUPPORTED_LOCALES
    [ "$3" = - ] || list=$work/$3
    said=$(SUPPORTED_LOCALES=$list man_finds_page_in "$manual" "$2")
    status=$?
    if [ "$1" = holds ] && [ "$status" -ne 0 ]; then echo "    it failed"; status=1
    elif [ "$1" = fails ] && [ "$status" -eq 0 ]; then echo "    it held"; status=1
    else status=0
    fi
    [ -z "$4" ] && [ -z "$said" ] && return "$status"
    [ -n "$4" ] && [[ $said == *"${4//<tree>/$manual/usr/share/man}"* ]] && return "$status"
    echo "    it said: $said"
    return 1
}
while IFS='|' read -r expect language list says why; do
    case_ "man_finds_page_in $expect for $language: $why" \
        man_check "$expect" "$language" "$list" "$says"
done <<'CASES'
holds|sk|-||man-db gives sk's page in sk_SK.UTF-8 (in the C locale, the English one)
holds|pl|-||man-db gives pl's page in pl_PL.UTF-8 (in the C locale, the English one)
holds|cs|-||its page
holds|pt_BR|-||a language with its territory
fails|ru|-|    man found, in ru_RU.UTF-8: <tree>/man1/project1.1.gz|no page of the language: the English one
fails|xx|-|    no locale of xx: /usr/share/i18n/SUPPORTED lists none in UTF-8|a language no locale is of
fails|zz|SUPPORTED|    no locale of zz: localedef -i zz_ZZ -f UTF-8 said: |a locale listed whose definition is not there
CASES

# The hunspell dictionary of a language, in an apt configuration of its own: named after the
# language, or after it twice, or providing hunspell-dictionary-<language>, in apt's lists or
# installed only; none for a language with none of these, and the check says so.
apt_fixture dictionaries sources.list <<<'deb http://deb.example/debian bookworm main'
released dictionaries deb.example_debian bookworm bookworm
dictionaries=$work/apt/dictionaries
cat >"$dictionaries/lists/deb.example_debian_dists_bookworm_main_binary-amd64_Packages" <<'EOF'
Package: hunspell-cs
Version: 1
Architecture: all
Provides: hunspell-dictionary, hunspell-dictionary-cs

Package: hunspell-de-at
Version: 1
Architecture: all
Provides: hunspell-dictionary, hunspell-dictionary-de

Package: hunspell-de-de
Version: 1
Architecture: all
Provides: hunspell-dictionary, hunspell-dictionary-de

Package: hunspell-pt-br
Version: 1
Architecture: all
Provides: hunspell-dictionary, hunspell-dictionary-pt-br

Package: hunspell-en-us
Version: 1
Architecture: all
Provides: hunspell-dictionary, hunspell-dictionary-en, hunspell-dictionary-en-us

Package: hunspell-en-gb
Version: 1
Architecture: all
Provides: hunspell-dictionary, hunspell-dictionary-en, hunspell-dictionary-en-gb

Package: hunspell-sr-latn
Version: 1
Architecture: all
Provides: hunspell-sr, hunspell-dictionary, hunspell-dictionary-sr
EOF
cat >"$dictionaries/status" <<'EOF'
Package: hunspell-pl
Status: install ok installed
Version: 1
Architecture: all
Provides: hunspell-dictionary, hunspell-dictionary-pl
EOF
echo "Dir::State::status \"$dictionaries/status\";" >>"$dictionaries/apt.conf"
dictionary_is() {  # <apt configuration, or - for the machine's> <language> <package, or ->
    local found status
    # shellcheck disable=SC2030  # for the one call
    found=$( ([ "$1" = - ] || export APT_CONFIG=$1; dictionary_package "$2") 2>&1)
    status=$?
    if [ "$3" = - ]; then
        [ "$status" -ne 0 ] && [[ $found == "no hunspell dictionary for $2: "* ]] && return 0
    else
        [ "$status" -eq 0 ] && [ "$found" = "$3" ] && return 0
    fi
    echo "    it gave: $found (status $status)"
    return 1
}
while read -r language package why; do
    case_ "dictionary_package $language: $package, $why" \
        dictionary_is "$dictionaries/apt.conf" "$language" "$package"
done <<'CASES'
cs hunspell-cs the package named after the language
de hunspell-de-de the one named after the language twice, before hunspell-de-at
pt_BR hunspell-pt-br a language with its territory, lowercased
en hunspell-en-gb the first of those that provide the language's dictionary
sr hunspell-sr-latn a provider, not hunspell-sr, which is but its virtual name
pl hunspell-pl installed only, not in apt's lists
xx - none, and it says so
CASES
# As Debian names them, with this machine's apt: not when its lists are empty, as images leave
# them (apt-get update reads them in).
# shellcheck disable=SC2016  # apt's own $(…)
if [ -z "$(apt-get indextargets --format '$(FILENAME)' 'Created-By: Packages' 2>/dev/null)" ]
then
    echo "skipped - dictionary_package with this machine's apt: its lists are empty"
else
    while read -r language package; do
        case_ "dictionary_package $language: $package, with this machine's apt" \
            dictionary_is - "$language" "$package"
    done <<'CASES'
cs hunspell-cs
sk hunspell-sk
de hunspell-de-de
pt_BR hunspell-pt-br
CASES
fi

# ensure_dictionaries installs the dictionaries of the languages that the translations have,
# each once; when apt does not know one, it reads apt's lists in (apt-get update), once, and then
# fails, saying so, if it still does not. apt-get and the installation are stood in for: the
# update fills the lists in from the fixture above.
apt_fixture dictionaries-unread sources.list <"$dictionaries/etc/sources.list"
unread=$work/apt/dictionaries-unread
echo "Dir::State::status \"$unread/status\";" >>"$unread/apt.conf" && : >"$unread/status"
# $1: read or empty, the lists; $2: the languages; $3: what it must do and say, lines apart by ";".
dictionaries_ensured() {
    local lists=$1 wanted=$2 status
    rm -f "$unread/lists/"*_*
    [ "$lists" = empty ] || cp "$dictionaries/lists/"*_* "$unread/lists/"
    (
        # shellcheck disable=SC2031  # this run's own, in its subshell
        export APT_CONFIG=$unread/apt.conf
        # shellcheck disable=SC2317,SC2086  # run by ensure_dictionaries; the words, one a line
        translations() { printf 'page %s file\n' $wanted; }
        # shellcheck disable=SC2317
        apt_get() {
            echo "apt-get $*"
            [ "$1" != update ] || cp "$dictionaries/lists/"*_* "$unread/lists/"
        }
        # shellcheck disable=SC2317
        ensure_packages() { echo "install $*"; }
        ensure_dictionaries
    ) >"$work/out" 2>&1
    status=$?
    [ "$(cat "$work/out")" = "$(tr ';' '\n' <<<"$3")" ] ||
        { echo "    it did and said:" && sed 's/^/    # /' "$work/out"; return 1; }
    [[ $3 == *"no hunspell dictionary"* ]] && [ "$status" -ne 0 ] && return 0
    [[ $3 != *"no hunspell dictionary"* ]] && [ "$status" -eq 0 ] && return 0
    echo "    status $status"
    return 1
}
while IFS='|' read -r lists languages does why; do
    case_ "ensure_dictionaries, $why" dictionaries_ensured "$lists" "$languages" "$does"
done <<'CASES'
read|cs de cs|install hunspell-cs hunspell-de-de|apt's lists read: each dictionary once, no update
empty|cs de|apt-get update -q;install hunspell-cs hunspell-de-de|apt's lists empty: read in, then the dictionaries
empty|cs xx|apt-get update -q;no hunspell dictionary for xx: apt knows no package hunspell-xx, hunspell-xx-xx, nor one that provides hunspell-dictionary-xx|a language without one: the update, then it says so and fails
CASES

# The scripts that remove what they make in a folder given them, given one that they must
# refuse, in the box (see --in-box above): each fails, says why, and touches nothing.
# $1: rw or ro, the box's /tmp; $2: what the script must say; $3: the script; $4: its folder. Its
# first argument, the package or the program, is /project1.deb.
refuses_in_box() {
    local box=$work/box
    mkdir -p "$box" && holds "${private[@]}" --net bash "$0" --in-box "$namespace" "$box" \
        "$work/box.log" "$1" "$2" "$3" /project1.deb "$4"
}
while IFS='|' read -r script folder tmp message why; do
    case_ "$script refuses $why, and touches nothing" \
        refuses_in_box "$tmp" "$message" "$script" "$folder"
done <<'CASES'
debian13_test.sh|/file/folder|rw|cannot make the folder /file/folder|a path through a file
debian13_test.sh|/ro/folder|rw|cannot make the folder /ro/folder|a folder in a read-only place
debian13_test.sh|/ro|rw|cannot write in the folder /ro|a read-only folder
debian13_test.sh|/|rw|the folder / is /|/
debian13_test.sh|/up|rw|the folder /up is /|a link to /
wayland_test.sh|/|rw|the work folder is /|/
wayland_test.sh|/work|ro|no folder for the user under /tmp|a /tmp it cannot write in, as root
CASES

echo "$((cases - check_failures)) passed, $check_failures failed"
[ "$check_failures" -eq 0 ]
