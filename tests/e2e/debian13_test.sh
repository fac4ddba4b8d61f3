#!/usr/bin/env bash
# The package on Debian 13 (trixie): a minimal Debian 13 root made with debootstrap from the
# Debian archive this machine's apt uses, the package installed into a fresh copy of it with
# apt-get, which resolves its Depends from Debian 13's archive, and the GTK end-to-end cases of
# gui_test.sh (openbox on Xvfb, driven from here) run against the program installed there.
#
#   debian13_test.sh <package file> <folder>
#
# <folder> keeps the bare root between runs, in cache/: debootstrap's result with the release's
# updates and security updates, and apt's lists. It is made anew when it is a week old, when the
# archive changed, or when its making did not finish: it is made in root.new, renamed to root,
# and only then is its stamp written. Each run copies it to run/root, installs the package
# there (apt-get update first; without what it only recommends, so that its Depends alone must
# make the program work) and removes the copy at its end. What apt installed goes to
# <folder>/apt-installed.txt, its output to <folder>/apt.log; screenshots, the cases' logs and
# the demo home to <folder>/e2e.
#
# It needs root (debootstrap, chroot, mounts), and runs itself with sudo otherwise. Every mount
# is made in a mount namespace of its own (unshare), run as a process group of its own, which
# is ended when the run is interrupted; the kernel drops the namespace with every mount in it
# once its last process has gone. No mount is ever seen from here, so the copy is removed from
# here, where nothing under it can lead to /dev or the demo home outside (and the removal keeps
# to the folder's file system all the same).
#
# <folder> is made and resolved before anything is written or removed in it, and the run stops
# when it cannot be (a path through a file, a read-only or full file system) or when it is /:
# run/ and cache/ in it are removed whole, and those of / are the machine's.
#
# The archive is the one this machine's apt sources name for its release (archive_of, below),
# found from the sources alone when apt's lists are empty.
set -uo pipefail

usage="usage: debian13_test.sh <package file> <folder>"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
suite=trixie
max_age_minutes=$((7 * 24 * 60))

# --- Inside the mount namespace ------------------------------------------------------------

mounted=()
# mount_in <root> <path> <mount arguments…>: mounts at <path> in the root, which must not lead
# out of it (an absolute link in the root would lead to the machine's own files).
mount_in() {
    local root=$1 path=$2 target
    shift 2
    target=$(realpath -m "$root$path")
    case "$target" in
        "$root"/*) ;;
        *) echo "$path in the root leads out of it, to $target" >&2 && return 1 ;;
    esac
    mkdir -p "$target" && mount "$@" "$target" && mounted+=("$target")
}
# shellcheck disable=SC2317  # run by the trap
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R -l "${mounted[i]}"
    done
    mounted=()
}

# What apt needs to run in the root: /proc, /dev, /sys, and a name server.
enter_root() {
    mount_in "$1" /proc -t proc proc &&
        mount_in "$1" /dev --rbind /dev &&
        mount_in "$1" /sys --rbind /sys &&
        rm -f "$1/etc/resolv.conf" &&
        cp -L /etc/resolv.conf "$1/etc/resolv.conf"
}
chroot_run() {  # <root> <command…>, its output added to $log
    local root=$1
    shift
    echo "\$ $*" >>"$log"
    chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@" >>"$log" 2>&1 || {
        echo "in the root, failed: $*" >&2
        tail -n 25 "$log" | sed 's/^/    /' >&2
        return 1
    }
}

# The bare root, in <root>: debootstrap's minimal system, with the archive's sources as an
# installed Debian 13 has them, upgraded, apt's lists kept and its downloads dropped.
make_root() {
    local root=$1 mirror=$2 security=$3
    log=${root%/*}/make.log
    : >"$log"
    trap unmount_all EXIT
    debootstrap --variant=minbase "$suite" "$root" "$mirror" >>"$log" 2>&1 || {
        echo "debootstrap failed:" >&2
        tail -n 25 "$log" | sed 's/^/    /' >&2
        return 1
    }
    rm -f "$root/etc/apt/sources.list"
    {
        printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' \
            "$mirror" "$suite" "$suite"
        printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        [ -z "$security" ] ||
            printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n%s\n' \
                "$security" "$suite" 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
    } >"$root/etc/apt/sources.list.d/debian.sources"
    # No service starts in a root without an init: what a package would start stays down.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 0755 "$root/usr/sbin/policy-rc.d"
    enter_root "$root" &&
        chroot_run "$root" apt-get update &&
        chroot_run "$root" apt-get full-upgrade -y &&
        chroot_run "$root" apt-get clean
}

# Installs the package into <root> and runs the cases against the program installed there.
run_cases() {
    local root=$1 deb=$2 folder=$3
    local e2e=$folder/e2e name=${deb##*/}
    log=$folder/apt.log
    : >"$log"
    trap unmount_all EXIT
    enter_root "$root" || return 1
    install -m 0644 "$deb" "$root/tmp/$name"
    local start=$SECONDS
    chroot_run "$root" apt-get update || return 1
    # shellcheck disable=SC2016  # dpkg-query's fields
    local installed=(dpkg-query -W -f '${binary:Package} ${Version}\n')
    chroot "$root" "${installed[@]}" | sort >"$root/tmp/before"
    chroot_run "$root" apt-get install -y --no-install-recommends "/tmp/$name" || return 1
    chroot "$root" "${installed[@]}" | sort >"$root/tmp/after"
    comm -13 "$root/tmp/before" "$root/tmp/after" >"$folder/apt-installed.txt"
    echo "apt-get installed $(wc -l <"$folder/apt-installed.txt") packages from Debian 13's" \
        "archive in $((SECONDS - start)) s (list: $folder/apt-installed.txt):"
    cut -d' ' -f1 "$folder/apt-installed.txt" | fmt -w 96 | sed 's/^/    /'
    grep -E '^[0-9]+ upgraded' "$log" | tail -n 1 | sed 's/^/    /'

    # The display's socket and the cases' folder, at their paths here.
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
    mkdir -p "$e2e"
    mount_in "$root" /tmp/.X11-unix --bind /tmp/.X11-unix &&
        mount_in "$root" "$e2e" --bind "$e2e" || return 1
    bash "$here/gui_test.sh" gtk "$e2e" --wm --root "$root" --program /usr/bin/project1
}

# The archive that serves a release as this machine's apt sources name it, without its closing
# /, or nothing:
#   archive_of <codename> [<suffix>]      (archive_of bookworm; archive_of bookworm -security)
# A source names it by its codename (bookworm-security) or by a suite (oldstable-security). A
# suite is one release this year and the next one later, so a suite counts for the release
# that its Release file in apt's lists names (Codename). The lists may be empty (images often
# remove them: apt-get indextargets then lists nothing, and only --no-release-info lists the
# sources); then nothing but the sources' own naming is left. A suite named as Debian's are
# (stable, oldstable…) is then taken for this machine's release, as the sources that it runs
# from track it, when the sources name one archive alone by such names; with more (Chrome's
# archive calls its suite stable too), none is taken rather than a guess.
archive_of() {
    local codename=$1 suffix=${2:-}
    [ -n "$codename" ] || return 0
    # shellcheck disable=SC2016  # apt's fields
    {
        apt-get indextargets --format 'release $(RELEASE) $(REPO_URI) $(CODENAME)' \
            'Created-By: Packages'
        apt-get indextargets --no-release-info --format 'source $(RELEASE) $(REPO_URI)' \
            'Created-By: Packages'
    } | awk -v release="$codename$suffix" -v suffix="$suffix" '
        $1 == "release" { codename[$2 " " $3] = $4; next }
        !seen[$2 " " $3]++ { n++; suite[n] = $2; uri[n] = $3; key[n] = $2 " " $3 }
        END {
            # By its name, or by what its Release file says it is, in the sources order.
            for (i = 1; i <= n && found == ""; i++)
                if (suite[i] == release || (key[i] in codename && codename[key[i]] == release))
                    found = uri[i]
            # By a suite name without a Release file: only when one archive alone has one.
            split("oldoldstable oldstable stable testing unstable", names)
            for (k in names) debian[names[k] suffix] = 1
            for (i = 1; i <= n && found == ""; i++)
                if (suite[i] in debian && !(key[i] in codename) && !(uri[i] in named)) {
                    named[uri[i]] = 1
                    archives++
                    alone = uri[i]
                }
            if (found == "" && archives == 1) found = alone
            sub(/\/$/, "", found)
            if (found != "") print found
        }'
}

# The parts run inside the mount namespace, and archive_of for tools/shell_test.sh. The root of
# the parts inside is one that the run below made in its folder: never empty nor /, which would
# make the machine's own /etc and /dev those of the root.
case "${1:-}" in
--make-root | --run-cases)
    [ "$(realpath -m -- "${2:-/}")" != / ] || { echo "$1: no root to work in" >&2; exit 2; }
    if [ "$1" = --make-root ]; then make_root "${@:2}"; else run_cases "${@:2}"; fi
    exit
    ;;
--archive-of) archive_of "${@:2}"; exit ;;
esac

# --- Here ----------------------------------------------------------------------------------

deb=$(realpath "${1:?$usage}")
folder=${2:?$usage}
[ -f "$deb" ] || { echo "no package file $deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || exec sudo -- bash "$0" "$deb" "$folder"
# The folder, made and resolved before anything in it is touched: a folder that could not be
# made would leave its name empty, and $folder/run would be /run.
given=$folder
mkdir -p -- "$given" || { echo "cannot make the folder $given" >&2; exit 2; }
folder=$(cd -- "$given" && pwd -P)
[ -n "$folder" ] || { echo "cannot enter the folder $given" >&2; exit 2; }
[ "$folder" != / ] ||
    { echo "the folder $given is /, whose run/ and cache/ are the machine's: name another" >&2
        exit 2; }
cache=$folder/cache
stamp=$cache/stamp
# One run at a time in a folder: the copy, the cases' folder and the cache are its alone.
exec 9>"$folder/lock" || { echo "cannot write in the folder $folder" >&2; exit 2; }
flock 9 || exit 2

# Runs this script again in a mount namespace of its own, as a process group of its own, without
# the lock, and with Ctrl-C's signal back to its default (a job started with & ignores it).
inside=""
run_inside() {
    setsid env --default-signal=INT,QUIT unshare --mount --propagation private -- \
        bash "$0" "$@" 9>&- &
    inside=$!
    wait "$inside"
    local status=$?
    stop_inside
    return "$status"
}
# Ends what is left of that group: everything, when the run is interrupted.
stop_inside() {
    [ -n "$inside" ] || return 0
    if kill -0 -- "-$inside" 2>/dev/null; then
        kill -TERM -- "-$inside" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 -- "-$inside" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$inside" 2>/dev/null
    fi
    inside=""
}
trap 'stop_inside; rm -rf --one-file-system "${folder:?}/run" "${folder:?}/cache/root.new"' EXIT
trap 'echo "interrupted" >&2; exit 130' INT TERM HUP

# The archive that serves this machine's release, and its security archive, as apt's sources
# name them.
# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mirror=$(archive_of "$codename")
security=$(archive_of "$codename" -security)
[ -n "$mirror" ] || {
    echo "apt's sources name no archive for $codename: none by that name, none by a suite that" \
        "its Release file says is $codename, nor one alone by Debian's suite names (stable…)" \
        "with no Release file (apt-get update fetches those)" >&2
    exit 1
}

want="$suite $mirror $security"
root_fresh() {
    [ -d "$cache/root" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] &&
        [ -z "$(find "$stamp" -mmin "+$max_age_minutes")" ]
}
start=$SECONDS
if root_fresh; then
    echo "Debian 13 root: the one made $(date -r "$stamp" '+%Y-%m-%d %H:%M'), from $mirror"
else
    echo "Debian 13 root: made anew with debootstrap from $mirror${security:+ and $security}"
    rm -f "$stamp"
    rm -rf --one-file-system "${folder:?}/cache/root" "${folder:?}/cache/root.new"
    mkdir -p "$cache"
    run_inside --make-root "$cache/root.new" "$mirror" "$security" || exit 1
    # -T: an old root that would not go away fails the move, rather than take the new one in.
    mv -T "$cache/root.new" "$cache/root" || exit 1
    echo "$want" >"$stamp"
    echo "    made in $((SECONDS - start)) s"
fi

# A fresh copy, or none: a run/ that would not go away, or a copy cut short, stops the run.
rm -rf --one-file-system "${folder:?}/run"
mkdir "$folder/run" || exit 1
cp -a "$cache/root" "$folder/run/root" ||
    { echo "cannot copy the root to $folder/run" >&2; exit 1; }
run_inside --run-cases "$folder/run/root" "$deb" "$folder"
status=$?
rm -rf --one-file-system "${folder:?}/run"
echo "Debian 13: $((SECONDS - start)) s in all"
exit "$status"
