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
# here, where nothing under it can lead to /dev or the demo home outside.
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

case "${1:-}" in
--make-root) make_root "${@:2}"; exit ;;
--run-cases) run_cases "${@:2}"; exit ;;
esac

# --- Here ----------------------------------------------------------------------------------

deb=$(realpath "${1:?$usage}")
folder=${2:?$usage}
[ -f "$deb" ] || { echo "no package file $deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || exec sudo -- bash "$0" "$deb" "$folder"
mkdir -p "$folder"
folder=$(cd "$folder" && pwd -P)
cache=$folder/cache
stamp=$cache/stamp
# One run at a time in a folder: the copy, the cases' folder and the cache are its alone.
exec 9>"$folder/lock"
flock 9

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
trap 'stop_inside; rm -rf "$folder/run" "$cache/root.new"' EXIT
trap 'echo "interrupted" >&2; exit 130' INT TERM HUP

# The archive that serves this machine's release, and its security archive, as apt reads its
# sources.
# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
archive_of() {
    # shellcheck disable=SC2016  # apt's fields
    apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' |
        awk -v release="$1" '$1 == release { sub(/\/$/, "", $2); print $2; exit }'
}
mirror=$(archive_of "$codename")
security=$(archive_of "$codename-security")
[ -n "$mirror" ] || { echo "apt's sources name no archive for $codename" >&2; exit 1; }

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
    rm -rf "$cache/root" "$cache/root.new"
    mkdir -p "$cache"
    run_inside --make-root "$cache/root.new" "$mirror" "$security" || exit 1
    mv "$cache/root.new" "$cache/root"
    echo "$want" >"$stamp"
    echo "    made in $((SECONDS - start)) s"
fi

rm -rf "$folder/run"
mkdir -p "$folder/run"
cp -a "$cache/root" "$folder/run/root"
run_inside --run-cases "$folder/run/root" "$deb" "$folder"
status=$?
rm -rf "$folder/run"
echo "Debian 13: $((SECONDS - start)) s in all"
exit "$status"
