#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES.txt from the link map of project1.exe: the installed files that
# the link took, the Debian packages they come from, and the licences in those packages'
# copyright files, chosen as src/project1/resources/third-party-notices.in says.
#
#   third-party-notices.sh <link map> <notices.in, configured> <build folder> <objdump> <output>
#
# The output has CR LF line ends and starts with the UTF-8 byte-order mark. Every file in the
# link outside the build folder must belong to a library of notices.in, come from a Debian
# package and find its licence in the package's copyright file: else this fails, and writes
# nothing.
set -euo pipefail
set -f  # no file name expansion: the patterns of notices.in are for file names of the link
export LC_ALL=C

map=$1 libraries=$2 build=$3 objdump=$4 out=$5
rm -f "$out"  # no notices of an earlier link stay when these fail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$(realpath -e -- "$build")

fail() {
    echo "THIRD-PARTY-NOTICES.txt: $*" >&2
    exit 1
}

# The values of one field of paragraph <n> of a file laid out as a Debian copyright file
# (comment lines starting with #): each occurrence's lines, its continuation lines without
# their indent and " ." as an empty line, then a line "--".
field() {  # file, paragraph, field name
    awk -v want="$2" -v name="$3" '
        function close_value() { if (on) print "--"; on = 0 }
        /^#/ { next }
        /^[ \t]*$/ { close_value(); open = 0; next }
        !open { open = 1; para++ }
        /^[^ \t]/ {
            close_value()
            i = index($0, ":")
            if (para == want && i > 0 && substr($0, 1, i - 1) == name) {
                on = 1
                value = substr($0, i + 1)
                sub(/^[ \t]+/, "", value)
                print value
            }
            next
        }
        on { line = $0; sub(/^[ \t]/, "", line); if (line == ".") line = ""; print line }
        END { close_value() }' "$1"
}
value() { field "$@" | sed '/^--$/d'; }  # a field that occurs once
paragraphs() {  # file
    awk '/^#/ { next } /^[ \t]*$/ { open = 0; next } !open { open = 1; n++ } END { print n + 0 }' "$1"
}

# Text wrapped at spaces into lines of at most 96 characters, each line after the first indented.
wrap() {  # indent of the following lines, text…
    local indent=$1
    shift
    printf "%s\n" "$*" | tr " " "\n" | awk -v indent="$indent" '
        $0 == "" { next }
        { if (line != "" && length(line) + 1 + length($0) > 96) { print line; line = indent $0 }
          else line = (line == "" ? $0 : line " " $0) }
        END { if (line != "") print line }'
}

# The packages that installed a file (its path as given, else with symlinks resolved).
packages_of() {
    local candidate
    for candidate in "$1" "$(realpath -e -- "$1" 2>/dev/null || true)"; do
        [ -n "$candidate" ] || continue
        dpkg-query -S "$candidate" 2>/dev/null | awk -v path="$candidate" '
            /^diversion / { next }
            substr($0, length($0) - length(path) - 1) == ": " path {
                n = split(substr($0, 1, length($0) - length(path) - 2), names, ", ")
                for (i = 1; i <= n; i++) { sub(/:.*/, "", names[i]); print names[i]; found = 1 }
            }
            END { exit !found }' && return 0
    done
    return 1
}

# The library of notices.in that claims a file of a package: its paragraph number.
library_of() {  # package, file name
    local n pattern
    for ((n = 2; n <= library_count; n++)); do
        [[ " $(value "$libraries" "$n" Package | tr '\n' ' ') " == *" $1 "* ]] || continue
        for pattern in $(value "$libraries" "$n" Files); do
            # shellcheck disable=SC2053
            [[ $2 == $pattern ]] && { echo "$n"; return 0; }
        done
    done
    return 1
}

# The source files of an object or of an archive's members, as their DWARF line tables name
# them, relative to the package's source tree (installed headers left out):
# "<member>\tS\t<source file>"; "<member>\tI\t-" for a member that holds import data, the
# stubs through which a program calls a DLL, which have no source file of their own.
sources_of() {  # object or archive
    "$objdump" -h --dwarf=rawline "$1" | awk '
        function normal(path,    n, part, i, out, depth, stack) {
            n = split(path, part, "/")
            depth = 0
            for (i = 1; i <= n; i++) {
                if (part[i] == "" || part[i] == ".") continue
                if (part[i] == ".." && depth > 0) depth--
                else stack[++depth] = part[i]
            }
            out = ""
            for (i = 1; i <= depth; i++) out = out (i > 1 ? "/" : "") stack[i]
            return out
        }
        function flush(    s) {
            if (member == "") return
            if (idata) print member "\tI\t-"
            for (s in sources) print member "\tS\t" s
            for (s in sources) delete sources[s]
        }
        /^In archive / { next }
        /^[^ \t].*:[ \t]+file format / {
            flush()
            member = $0
            sub(/:[ \t]+file format .*/, "", member)
            idata = 0
            table = ""
            next
        }
        /^ *[0-9]+ \.idata\$/ { idata = 1; next }
        /The Directory Table/ { table = "dir"; for (d in dirs) delete dirs[d]; next }
        /The File Name Table/ { table = "file"; next }
        /Line Number Statements/ { table = ""; next }
        table != "" && /^  [0-9]+\t/ {
            n = split($0, col, "\t")
            name = col[n]
            if (name ~ /^\(/) name = substr(name, index(name, "): ") + 3)
            if (table == "dir") { dirs[col[1] + 0] = name; next }
            if (name ~ /^</) next  # not a file: the definitions built into the compiler
            # In DWARF 5 directory 0 is the folder the compiler ran in, the source tree.
            if (name !~ /^\//) name = ((col[2] + 0) in dirs ? dirs[col[2] + 0] "/" : "") name
            if ((0 in dirs) && dirs[0] ~ /^\// && index(name, dirs[0] "/") == 1)
                name = substr(name, length(dirs[0]) + 2)
            if (name !~ /^\//) sources[normal(name)] = 1
        }
        END { flush() }'
}

# From a machine-readable copyright file, for the source files listed in a file: its header,
# the paragraphs that cover those files (DEP-5: the last paragraph whose Files: matches),
# each with its Files: naming the files it covers, then the stand-alone License paragraphs
# they name without giving the text themselves.
dep5_notice() {  # source file list, copyright file
    awk '
        function pattern_re(glob,    re, i, c) {
            re = "^"
            for (i = 1; i <= length(glob); i++) {
                c = substr(glob, i, 1)
                if (c == "*") re = re ".*"
                else if (c == "?") re = re "."
                else if (c ~ /[A-Za-z0-9_\/-]/) re = re c
                else if (c == "\\" || c == "^") re = re "\\" c
                else re = re "[" c "]"
            }
            return re "$"
        }
        function covers(p, file,    n, i, pats) {
            n = split(files[p], pats, /[ \t]+/)
            for (i = 1; i <= n; i++) if (pats[i] != "" && file ~ pattern_re(pats[i])) return 1
            return 0
        }
        # A paragraph as the file has it; one that covers files names them under Files:.
        function print_paragraph(p, covering,    k, n, i, list) {
            if (printed++) print ""
            n = split(covering, list, "\n")
            for (i = 1; i <= n; i++) print (i == 1 ? "Files: " : "       ") list[i]
            for (k = 1; k <= lines[p]; k++) if (n == 0 || fieldof[p, k] != "Files") print text[p, k]
        }
        FILENAME == ARGV[1] { wanted[++nwanted] = $0; next }
        /^[ \t]*$/ { open = 0; next }
        !open { open = 1; np++ }
        {
            k = ++lines[np]
            text[np, k] = $0
            if ($0 ~ /^[^ \t]/) {
                current = substr($0, 1, index($0, ":") - 1)
                rest = substr($0, index($0, ":") + 1)
                sub(/^[ \t]+/, "", rest)
                sub(/[ \t]+$/, "", rest)
                if (current == "Format") header[np] = 1
                if (current == "Files") { isfiles[np] = 1; files[np] = rest }
                if (current == "License") licence[np] = rest
            } else {
                if (current == "Files") files[np] = files[np] " " $0
                if (current == "License") hastext[np] = 1
            }
            fieldof[np, k] = current
        }
        END {
            for (s = 1; s <= nwanted; s++) {
                winner = 0
                for (p = 1; p <= np; p++) if (isfiles[p] && covers(p, wanted[s])) winner = p
                if (!winner) { print "no paragraph covers " wanted[s] > "/dev/stderr"; exit 1 }
                covered[winner] = covered[winner] "\n" wanted[s]
            }
            for (p = 1; p <= np; p++) if (header[p]) print_paragraph(p, "")
            for (p = 1; p <= np; p++) {
                if (!(p in covered)) continue
                print_paragraph(p, substr(covered[p], 2))
                if (hastext[p]) continue
                expr = licence[p]
                gsub(/,/, " ", expr)
                gsub(/ with [^ ]+ exception/, "", expr)
                m = split(expr, names, /[ \t]+/)
                for (i = 1; i <= m; i++) {
                    if (names[i] == "and" || names[i] == "or" || names[i] == "") continue
                    found = 0
                    for (q = 1; q <= np; q++)
                        if (!isfiles[q] && !header[q] && licence[q] == names[i] && hastext[q]) {
                            needed[q] = 1
                            found = 1
                        }
                    if (!found) {
                        print "no text for the licence " names[i] > "/dev/stderr"
                        exit 1
                    }
                }
            }
            for (q = 1; q <= np; q++) if (q in needed) print_paragraph(q, "")
        }' "$1" "$2"
}

# The part of a file from the line that matches one regex to the line before the one that
# matches another, without trailing empty lines.
section_of() {  # file, start regex, end regex
    START=$2 END=$3 awk '
        done { next }
        on && $0 ~ ENVIRON["END"] { done = 1; next }
        on { line[++n] = $0; next }
        $0 ~ ENVIRON["START"] { on = 1; line[++n] = $0 }
        END {
            if (!done) exit 1
            while (n > 0 && line[n] ~ /^[ \t]*$/) n--
            for (i = 1; i <= n; i++) print line[i]
        }' "$1"
}

# --- What the link took ------------------------------------------------------------------

# "<file>\t<member>" for each archive member the link took, "<file>\t-" for each object.
awk '
    NR == 1 { members = /^Archive member included/; next }
    /^(Allocating common symbols|Discarded input sections|Memory Configuration)/ { members = 0 }
    members && /^[^ \t]/ {
        i = index($1, "(")
        if (i < 2 || substr($1, length($1)) != ")") {
            print "unreadable: " $0 > "/dev/stderr"
            exit 1
        }
        print substr($1, 1, i - 1) "\t" substr($1, i + 1, length($1) - i - 1)
    }
    /^LOAD / && NF == 2 && $2 !~ /\.a$/ { print $2 "\t-" }
    /^Linker script and memory map/ { complete = 1 }
    END { exit !complete }' "$map" | sort -u >"$work/linked" || fail "$map is not a link map"

library_count=$(paragraphs "$libraries")
# "<library>\t<package>\t<file as the map names it>\t<its path>" for each linked file not ours.
while read -r file; do
    path=$(cd "$build" && realpath -m -s -- "$file")
    case $path in "$build"/*) continue ;; esac  # project1's own code
    packages=$(packages_of "$path") ||
        fail "$path, linked into project1.exe, belongs to no Debian package: its licence is unknown"
    library="" package=""
    for package in $packages; do
        library=$(library_of "$package" "${path##*/}") && break
    done
    [ -n "$library" ] ||
        fail "$path (Debian package $packages), linked into project1.exe, is no library's" \
            "of ${libraries##*/}"
    printf '%s\t%s\t%s\t%s\n' "$library" "$package" "$file" "$path"
done < <(cut -f1 "$work/linked" | sort -u) >"$work/inputs"

# --- The notices ---------------------------------------------------------------------------

notice=$work/notice
{
    title=$(value "$libraries" 1 Title)
    echo "$title"
    echo "${title//?/=}"
    echo
    value "$libraries" 1 Text
} >"$notice"

for ((n = 2; n <= library_count; n++)); do
    awk -F '\t' -v n="$n" '$1 == n' "$work/inputs" >"$work/mine"
    [ -s "$work/mine" ] || continue
    name=$(value "$libraries" "$n" Library)
    licence=$(value "$libraries" "$n" Licence)
    value "$libraries" "$n" Sources >"$work/named"
    {
        echo
        echo
        echo "$name"
        echo "${name//?/-}"
        echo
        value "$libraries" "$n" About
        echo
        # shellcheck disable=SC2046
        wrap "  " "Linked from:" $(cut -f4 "$work/mine" | sed 's|.*/||' | sort -u | sed '$!s/$/,/')
    } >>"$notice"
    for package in $(cut -f2 "$work/mine" | sort -u); do
        echo "$package $(dpkg-query -W -f='${Version}' "$package")"
    done >"$work/versions"
    # shellcheck disable=SC2046
    wrap "  " "Debian packages:" $(sed '$!s/$/,/' "$work/versions") >>"$notice"

    case $licence in
    dep5)
        for package in $(cut -f2 "$work/mine" | sort -u); do
            copyright=/usr/share/doc/$package/copyright
            [ -f "$copyright" ] || fail "$copyright is missing: no licence for $name"
            head -n 1 "$copyright" | grep -q '^Format:' ||
                fail "$copyright is not machine-readable, as ${libraries##*/} says of $name"
            : >"$work/sources"
            while IFS=$'\t' read -r _ _ file path; do
                sources_of "$path" >"$work/dwarf" || fail "$objdump cannot read $path"
                if [ "$(awk -F '\t' -v f="$file" '$1 == f { print $2 }' "$work/linked")" = - ]; then
                    members=$(cut -f1 "$work/dwarf" | sort -u)
                else
                    members=$(awk -F '\t' -v f="$file" '$1 == f { print $2 }' "$work/linked")
                fi
                while read -r member; do
                    awk -F '\t' -v m="$member" '$1 == m && $2 == "S" { print $3; found = 1 }
                        $1 == m && $2 == "I" { found = 1 }
                        END { exit !found }' "$work/dwarf" >>"$work/sources" ||
                        awk -v m="${path##*/}($member)" '$1 == m { print $2; found = 1 }
                            END { exit !found }' "$work/named" >>"$work/sources" ||
                        fail "${path##*/}($member): its debug information names no source" \
                            "file, so its licence is unknown; give it under Sources: of" \
                            "$name in ${libraries##*/}"
                done <<<"$members"
            done < <(awk -F '\t' -v p="$package" '$2 == p' "$work/mine")
            sort -u -o "$work/sources" "$work/sources"
            {
                echo
                wrap "" "From $copyright, the copyright file of $package: its header, the" \
                    "paragraphs that cover the source files linked, each with its Files: field" \
                    "naming those files, and the licences that they name."
                echo
                dep5_notice "$work/sources" "$copyright" || fail "$copyright: see above"
            } >>"$notice"
        done
        ;;
    sections)
        # Packages built from one source share one copyright file: it is quoted once.
        for package in $(cut -f2 "$work/mine" | sort -u); do
            copyright=/usr/share/doc/$package/copyright
            [ -f "$copyright" ] || fail "$copyright is missing: no licence for $name"
            echo "$(sha256sum <"$copyright" | cut -d' ' -f1) $package"
        done >"$work/copyrights"
        field "$libraries" "$n" Section >"$work/sections"
        for sum in $(cut -d' ' -f1 "$work/copyrights" | sort -u); do
            sharing=$(awk -v s="$sum" '$1 == s { print $2 }' "$work/copyrights" | sort)
            copyright=/usr/share/doc/$(head -n 1 <<<"$sharing")/copyright
            {
                echo
                wrap "" "From $copyright, the copyright file of" \
                    "$(awk 'NR > 1 { printf " and " } { printf "%s", $0 }' <<<"$sharing"):"
                while read -r start && read -r end && read -r _; do
                    echo
                    section_of "$copyright" "$start" "$end" ||
                        fail "$copyright: no part from /$start/ to the line before /$end/"
                done <"$work/sections"
            } >>"$notice"
        done
        ;;
    *) fail "${libraries##*/}: Licence: $licence of $name is neither dep5 nor sections" ;;
    esac
done

printf '\357\273\277' >"$out.tmp"
sed 's/$/\r/' "$notice" >>"$out.tmp"
mv "$out.tmp" "$out"
