# Shared by the startup benchmarks: a virtual display, the map-waiting X client, one timed
# start to the file dialog, and the report.
# shellcheck shell=bash
# The benchmark that sources this sets root (the checkout), work (its scratch folder) and
# rounds (how many timed starts of each command).
# shellcheck disable=SC2154

# Starts Xvfb and the X client in $work; sets DISPLAY and $xvfb.
start_display() {
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    # shellcheck disable=SC2034  # the benchmark's own, to end the display with
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    cc -O2 -o "$work/xwaitmap" "$root/tests/e2e/xwaitmap.c" -lX11
}

dialog_shown() { xdotool search --onlyvisible --name "^Open existing file\$" >/dev/null 2>&1; }

# Starts the command; prints the milliseconds from its start to its dialog on screen, then
# closes the dialog and waits until it is gone and the program has settled.
measure() {
    local line
    line=$("$work/xwaitmap" -t 30000 "Open existing file" -- "$@")
    echo "${line##* }"
    sleep 0.5
    for _ in $(seq 100); do
        dialog_shown || break
        xdotool windowfocus "$(xdotool search --onlyvisible --name "^Open existing file\$" | head -1)" \
            key Escape 2>/dev/null
        sleep 0.2
    done
    sleep 1
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'
}

# Runs both commands alternately $rounds times (after one warm-up start of each) and prints
# the medians and their ratio against the target.
#   compare <label> <baseline label> <target> -- <command…> -- <baseline command…>
compare() {
    local label=$1 base_label=$2 target=$3
    shift 4
    local -a ours_cmd=() base_cmd=()
    while [ "$1" != "--" ]; do ours_cmd+=("$1"); shift; done
    shift
    base_cmd=("$@")
    measure "${ours_cmd[@]}" >/dev/null
    measure "${base_cmd[@]}" >/dev/null
    local -a ours=() base=()
    for _ in $(seq "$rounds"); do
        ours+=("$(measure "${ours_cmd[@]}")")
        base+=("$(measure "${base_cmd[@]}")")
    done
    local m_ours m_base
    m_ours=$(median "${ours[@]}")
    m_base=$(median "${base[@]}")
    printf '%-16s start to dialog: median %s ms   (%s)\n' "$label" "$m_ours" "${ours[*]}"
    printf '%-16s start to dialog: median %s ms   (%s)\n' "$base_label" "$m_base" "${base[*]}"
    awk -v a="$m_ours" -v b="$m_base" -v t="$target" -v l="$label" -v bl="$base_label" 'BEGIN {
        printf "ratio %s / %s: %.2fx (target <= %.2fx: %s)\n", l, bl, a/b, t, (a/b <= t ? "met" : "MISSED")}'
}

# Lays out in the home folder $1 $2 prefixes of each Wine manager project1 looks in, each with
# its record as the manager writes it, and an empty ~/.wine; prints the drive C: of the first
# Lutris prefix, where the editions go.
lay_out_managers() {
    local home=$1 count=$2 i steam="$1/.local/share/Steam"
    mkdir -p "$home/.wine/drive_c" "$home/.config/lutris/games" "$home/.config/heroic/GamesConfig" \
        "$steam/steamapps"
    printf '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n' "$steam" \
        >"$steam/steamapps/libraryfolders.vdf"
    for i in $(seq "$count"); do
        mkdir -p "$home/Games/game$i/drive_c" "$home/.local/share/bottles/bottles/Bottle$i/drive_c" \
            "$home/.local/share/wineprefixes/prefix$i/drive_c" \
            "$home/.PlayOnLinux/wineprefix/App$i/drive_c" "$home/.cxoffice/Bottle$i/drive_c" \
            "$steam/steamapps/compatdata/$((1000 + i))/pfx/drive_c" \
            "$home/Games/Heroic/Prefixes/Game$i/drive_c"
        printf 'game:\n  prefix: %s\nname: game%s\n' "$home/Games/game$i" "$i" \
            >"$home/.config/lutris/games/game$i-1700000000.yml"
        printf '{"Game%s": {"winePrefix": "%s"}, "version": "v0"}\n' "$i" \
            "$home/Games/Heroic/Prefixes/Game$i" >"$home/.config/heroic/GamesConfig/Game$i.json"
    done
    echo "$home/Games/game1/drive_c"
}
