#!/usr/bin/env bash
# End-to-end tests of the real program, driven as a user would: a virtual X display (Xvfb),
# xdotool to type and click, xwininfo to read where the window is, and screenshots.
#
#   gui_test.sh wine <windows build dir>      project1.exe under Wine
#   gui_test.sh gtk <linux build dir> [--wm]  the Linux program, bare or under openbox
#   … --program <file>                        another program file than the build dir's
#                                             (the one unpacked from the package, say)
#   gui_test.sh gtk … --root <dir> --program <file>
#                                             the program <file> installed in another root,
#                                             run there with chroot; the root must show this
#                                             display's socket and <build dir> at their paths
#
# Each case starts the program on a fresh demo C: drive holding the sample records, acts in
# its file dialog, error box and window, and checks the transfer file and the exit code. Under
# Wine also the whole task from the keyboard alone, and the window at 96, 120, 144 and 192 DPI
# (wine_dpi_cases.sh). A case is a function run by one run_case line at the end (common.sh).
# Screenshots go to <build dir>/screenshots; a failing case leaves one named after it. What the
# program writes in each case goes to <build dir>/e2e-logs. When every case passes, the SHA-256
# of the program file goes to <build dir>/e2e-passed.sha256, so that what ships can be proved
# to be the file that was tested.
# shellcheck source-path=SCRIPTDIR
set -uo pipefail

usage="usage: gui_test.sh wine|gtk <build dir> [--wm] [--root <dir>] [--program <file>]"
mode=${1:?$usage}
build=$(cd "${2:?$usage}" && pwd) || exit 2  # its e2e-logs/ and more are removed and made
shift 2
wm=""
program_file=""
program_root=""
while [ $# -gt 0 ]; do
    case "$1" in
        --wm) wm=--wm ;;
        --program) program_file=${2:?$usage} && shift ;;
        --root) program_root=$(realpath "${2:?$usage}") && shift ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
    shift
done
# A program in another root is named by its path there, which means nothing here.
if [ -z "$program_root" ]; then
    [ -z "$program_file" ] || program_file=$(realpath "$program_file")
elif [ "$mode" != gtk ] || [ "${program_file:0:1}" != / ]; then
    echo "gui_test.sh: --root takes gtk and the program's absolute path in that root" >&2
    exit 2
fi
in_root=()
[ -z "$program_root" ] || in_root=(chroot "$program_root")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
samples="$here/../../samples/ZDatabase"
expected="$here/expected"
shots="$build/screenshots"
logs="$build/e2e-logs"
output_faults=""
rm -f "$build/e2e-passed.sha256"  # until this run has passed
rm -rf "$logs"
mkdir -p "$shots" "$logs"

source "$here/common.sh"

# --- The display ---------------------------------------------------------------------------

start_xvfb "$build/e2e-display"
cleanup() {
    [ -n "${program:-}" ] && kill "$program" 2>/dev/null
    mode_stop
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT
mode_stop() { :; }
if [ "$wm" = "--wm" ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    # It names itself on the root window once it manages the screen.
    wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    poll 10 wm_ready || { echo "not ok - openbox did not start"; exit 1; }
fi

xwaitmap="$build/xwaitmap"
build_xwaitmap "$xwaitmap" || exit 1

# --- The program under test ----------------------------------------------------------------

case "$mode" in
wine)
    # The build's prefix, which the tests before have made (a new one costs a dozen seconds of
    # wineboot); here Wine draws its windows itself (no window manager): windows stand exactly
    # where the program puts them, and close at once.
    # (Or the prefix GUI_TEST_WINEPREFIX names: the 32-bit program in a 64-bit prefix.)
    export WINEPREFIX="${GUI_TEST_WINEPREFIX:-$build/wineprefix}"
    export WINE_DISPLAY="$DISPLAY"
    drive_c="$WINEPREFIX/drive_c"
    program_file=${program_file:-$build/src/project1/project1.exe}
    dpi=96
    start() {
        [ "$dpi" = "$log_pixels" ] || set_log_pixels "$dpi"  # each setting costs a Wine process
        "$build/wine-run" "$program_file" >"$output" 2>&1 &
        program=$!
    }
    mode_stop() { "$build/wine-run" --stop; }
    # A wineserver of the tests before runs without a display: it is ended, and the first
    # program here starts Wine's services anew, on this display.
    if [ -f "$WINEPREFIX/system.reg" ]; then
        "$build/wine-run" --stop
    else
        "$build/wine-run" --init || { echo "not ok - Wine prefix"; exit 1; }
    fi
    "$build/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    # The display's DPI as the program reads it: 96 first, over what a run stopped halfway left.
    set_log_pixels() {
        "$build/wine-run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
            /d "$1" /f >/dev/null 2>&1
        log_pixels=$1
    }
    set_log_pixels 96
    type_name() {  # over whatever the name box holds (a later showing holds the last name)
        xdotool key ctrl+a
        xdotool type --delay 30 "$1"
        xdotool key Return
    }
    # The window as the program placed it, and its client area: Wine draws a 4-pixel frame
    # and a 19-pixel caption around the client area itself.
    geometry() {
        read_geometry "$1"
        fx=$x fy=$y fw=$w fh=$h cx=$((x + 4)) cy=$((y + 23)) cw=$((w - 8)) ch=$((h - 27))
    }
    first_row=(196 64)          # the first file in the dialog's list, in its client area
    elsewhere='C:\windows\abc' # a name in another folder that exists
    missing='missing\record'    # a name in a folder that does not exist
    source "$here/wine_dpi_cases.sh"
    ;;
gtk)
    home="$build/e2e-home"
    drive_c="$home/.wine/drive_c"
    program_file=${program_file:-$build/src/project1/project1}
    # C: is the demo home's default Wine prefix, unless a case names another in wineprefix.
    start() {
        HOME="$home" WINEPREFIX="${wineprefix:-}" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
            ASAN_OPTIONS=detect_leaks=0 "${in_root[@]}" "$program_file" >"$output" 2>&1 &
        program=$!
    }
    type_name() {  # into the location box
        xdotool key ctrl+l
        sleep 0.3
        xdotool type --delay 30 "$1"
        xdotool key Return
    }
    # GTK's X window is the client area; a window manager's frame is around it, and the
    # program places the frame.
    geometry() {
        read_geometry "$1"
        local extents
        extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
        local left right top bottom
        IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
        fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
        cx=$x cy=$y cw=$w ch=$h
    }
    first_row=(200 83)
    elsewhere="$drive_c/abc"
    missing=missing/record
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

transfer="$drive_c/$PROJECT1_TRANSFER_BELOW_C"
transfer_folder="$drive_c/$PROJECT1_TRANSFER_FOLDER_BELOW_C"
data="$drive_c/$PROJECT1_DATA_BELOW_C"

# --- The hooks of common.sh, and helpers ---------------------------------------------------

# The window's id goes to $window.
focus_window() {
    local line
    line=$("$xwaitmap" -t 30000 "$1") || return 1
    window=${line%% *}
    if [ -n "$wm" ]; then
        xdotool windowactivate --sync "$window" 2>/dev/null
    else
        xdotool windowfocus --sync "$window" 2>/dev/null
    fi
}

list_windows() {
    local id
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        xdotool getwindowname "$id"
    done
}

# With its frame, as the README shows it.
window_shot() {
    sleep 1  # painted
    geometry "$window"
    import -window root -crop "${fw}x${fh}+${fx}+${fy}" +repage "$1"
}

screen_shot() { import -window root "$1" 2>/dev/null; }

# The window that an X window stands for (a box its owner), in hex; empty for none.
transient_for() { xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p'; }

unmapped() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# Where an X window is, into x, y, w, h.
read_geometry() {
    read -r x y w h < <(xwininfo -id "$1" | awk -F: '
        /Absolute upper-left X/ {x = $2 + 0} /Absolute upper-left Y/ {y = $2 + 0}
        /Width/ {w = $2 + 0} /Height/ {h = $2 + 0} END {print x, y, w, h}')
}

# --- Cases ---------------------------------------------------------------------------------

case_cancel_writes_the_blank_file() {
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        shot dialog
        xdotool key Escape
    fi
    expect_exit 0
    expect_transfer blank.txt
}

case_picked_record_is_converted() {
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        type_name novak.txt
    fi
    expect_exit 0
    expect_transfer novak.txt
}

case_missing_name_then_setup_runs_again() {
    echo "old content" >"$transfer"
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        type_name "$elsewhere"  # no such file, in another folder
        if await "project1"; then
            shot error-box
            xdotool key Return
            if await "$PROJECT1_WINDOW_CAPTION"; then
                shot window
                geometry "$window"
                # Centred by its client size on the 1920 x 1080 desktop: 760, 441.
                [ "$fx,$fy" = "760,441" ] || fail "window at $fx,$fy, expected 760,441"
                [ "$cw,$ch" = "400,197" ] || fail "client area $cw x $ch, expected 400 x 197"
                [ "$(cat "$transfer")" = "old content" ] ||
                    fail "the failed run changed the transfer file"
                # The button, at 130, 38 in the client area, 75 x 25.
                xdotool mousemove $((cx + 130 + 37)) $((cy + 38 + 12)) click 1
                # The dialog opens in the data folder again, whatever folder was used last.
                if await "$PROJECT1_DIALOG_TITLE"; then
                    type_name novak.txt
                fi
            fi
        fi
    fi
    expect_exit 0
    expect_transfer novak.txt
}

case_cancel_on_the_error_box_ends() {
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        type_name abc
        if await "project1"; then
            if [ "$mode" = gtk ]; then
                # With no window of the program on screen, the box must not get lost: it has
                # a taskbar entry and the program's icon.
                xprop -id "$window" _NET_WM_STATE | grep -q SKIP_TASKBAR &&
                    fail "the error box stays out of the taskbar"
                xprop -id "$window" -len 8 _NET_WM_ICON | grep -q 'Icon (' ||
                    fail "the error box has no icon"
            fi
            xdotool key Escape
        fi
    fi
    expect_exit 1
    [ -f "$transfer" ] && fail "a transfer file was written"
}

case_missing_transfer_folder_fails() {
    rm -rf "$transfer_folder"
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        xdotool key Escape
        if await "project1"; then
            xdotool key Escape
        fi
    fi
    expect_exit 1
    [ -e "$transfer_folder" ] && fail "the transfer folder appeared"
}

case_typed_name_in_a_missing_folder() {
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        type_name "$missing"
        if await "project1"; then
            xdotool key Escape
        fi
    fi
    expect_exit 1
}

case_double_click_on_a_name_with_a_hacek() {
    rm "$data"/*.txt
    cp "$samples/černý.txt" "$data/"
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        geometry "$window"
        xdotool mousemove $((cx + first_row[0])) $((cy + first_row[1])) \
            click --repeat 2 --delay 80 1
    fi
    expect_exit 0
    expect_transfer černý.txt
}

# Names on C: in other cases than the program spells them, as an installer may have made them:
# the dialog opens in the data folder all the same and lists NOVAK.TXT under *.txt, and the
# record picked goes to the transfer file there is, in whatever case.
case_names_in_another_case() {
    local top=${PROJECT1_DATA_BELOW_C%%/*} sub=${PROJECT1_DATA_BELOW_C#*/}
    local name=${transfer##*/}
    # Only the names below C: change case: the drive's own path is the build folder's.
    local lowered=$drive_c/${PROJECT1_TRANSFER_FOLDER_BELOW_C,,}
    mv "$data" "$drive_c/$top/${sub,,}"
    mv "$drive_c/$top" "$drive_c/${top^^}"
    mv "$transfer_folder" "$lowered"
    local folder=$drive_c/${top^^}/${sub,,} transfer=$lowered/${name^^}
    rm "$folder"/*.txt
    cp "$samples/novak.txt" "$folder/NOVAK.TXT"
    echo "old content" >"$transfer"
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        shot dialog-other-case
        geometry "$window"
        xdotool mousemove $((cx + first_row[0])) $((cy + first_row[1])) \
            click --repeat 2 --delay 80 1
    fi
    expect_exit 0
    expect_transfer novak.txt
    [ "$(ls "${transfer%/*}")" = "${name^^}" ] ||
        fail "the transfer folder holds $(find "${transfer%/*}" -mindepth 1 -maxdepth 1 -printf '%f ')"
}

# Another program holds the transfer file, as the paid edition may: however it shares it, the
# run says "Access denied" and the file keeps its content; let go, the next run writes it.
case_held_transfer_file() {
    local share access=$2 holder message
    share=$1
    echo "old content" >"$transfer"
    "$build/wine-run" "$build/tests/hold_file.exe" "$PROJECT1_TRANSFER_FILE" "$share" "$access" \
        >"$logs/holder.log" 2>&1 &
    holder=$!
    poll 10 grep -q held "$logs/holder.log" || fail "the holder did not take the file"
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        xdotool key Escape
        if await "project1"; then
            message=$("$build/wine-run" "$build/tests/wintree.exe" project1 | tr -d '\r' |
                sed -n 's/^child Static [-0-9]* [-0-9]* [-0-9]* [-0-9]* //p' | grep . | head -1)
            [ "$message" = "Access denied." ] || fail "the box says \"$message\""
            xdotool key Escape
        fi
    fi
    expect_exit 1
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    [ "$(cat "$transfer")" = "old content" ] || fail "the held transfer file was changed"
}

# Return and space press the focused button, Esc does nothing in the window, and the focus
# comes back to the button when a box closes. The box of the automatic run has no owner; a
# later one belongs to the window.
case_keyboard_alone() {
    rm -rf "$transfer_folder"
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        xdotool key Escape  # the blank transfer file, in a folder that is missing
        if await "project1"; then
            [ -z "$(transient_for "$window")" ] || fail "the first box has an owner"
            xdotool key Return
            if await "$PROJECT1_WINDOW_CAPTION"; then
                local main=$window
                xdotool key Escape Return
                if await "$PROJECT1_DIALOG_TITLE"; then
                    xdotool key Escape
                    if await "project1"; then
                        [ "$(transient_for "$window")" = "$main" ] ||
                            fail "the second box does not belong to the window"
                        xdotool key Return
                        poll 10 unmapped "$window" || fail "the second box stays"
                        mkdir -p "$transfer_folder"
                        xdotool key space  # the window is not given the keyboard: it has it
                        if await "$PROJECT1_DIALOG_TITLE"; then
                            type_name novak.txt
                        fi
                    fi
                fi
            fi
        fi
    fi
    expect_exit 0
    expect_transfer novak.txt
}

# Another drive than the demo home's, which has no transfer folder.
case_wineprefix_names_the_drive() {
    rm -rf "$transfer_folder" "$build/e2e-prefix" "$build/e2e-drive"
    mkdir -p "$build/e2e-prefix/dosdevices" "$build/e2e-drive/$PROJECT1_DATA_BELOW_C" \
        "$build/e2e-drive/$PROJECT1_TRANSFER_FOLDER_BELOW_C"
    cp "$samples"/* "$build/e2e-drive/$PROJECT1_DATA_BELOW_C/"
    ln -s ../../e2e-drive "$build/e2e-prefix/dosdevices/c:"
    local wineprefix=$build/e2e-prefix transfer=$build/e2e-drive/$PROJECT1_TRANSFER_BELOW_C
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        type_name novak.txt
    fi
    expect_exit 0
    expect_transfer novak.txt
}

case_window_destroyed_from_outside() {
    rm -rf "$transfer_folder"
    start
    if await "$PROJECT1_DIALOG_TITLE"; then
        xdotool key Escape
        if await "project1"; then
            xdotool key Return
            if await "$PROJECT1_WINDOW_CAPTION"; then
                xdotool windowclose "$window"  # no window manager asked: the X window is gone
            fi
        fi
    fi
    expect_exit 1
    grep -q CRITICAL "$output" && fail "criticals: $(grep CRITICAL "$output")"
}

case_relative_wineprefix_is_refused() {
    local wineprefix=relative/prefix
    start
    expect_exit 1
    grep -q 'WINEPREFIX is "relative/prefix"' "$output" ||
        fail "output: $(cat "$output")"
}

# --- The run ------------------------------------------------------------------------------

run_case "cancel writes the blank transfer file" case_cancel_writes_the_blank_file
run_case "a picked record is converted" case_picked_record_is_converted
run_case "a missing name fails, OK keeps the window, Setup runs the task again" \
    case_missing_name_then_setup_runs_again
run_case "Cancel on the error box ends the program with exit code 1" \
    case_cancel_on_the_error_box_ends
run_case "a missing transfer folder fails with Invalid filename" \
    case_missing_transfer_folder_fails
run_case "a typed name in a missing folder is accepted, and fails as Invalid filename" \
    case_typed_name_in_a_missing_folder
run_case "a file named with č, picked by double-click, is converted" \
    case_double_click_on_a_name_with_a_hacek
run_case "names in other cases: NOVAK.TXT is listed and picked, DATZDATA.TXT replaced" \
    case_names_in_another_case
if [ "$mode" = wine ]; then
    run_case "the whole task from the keyboard alone" case_keyboard_alone
    run_case "the transfer file held, shared for reading: Access denied" \
        case_held_transfer_file 1 read
    run_case "the transfer file held, shared for everything: Access denied" \
        case_held_transfer_file 7 read
    for scale in 96 120 144 192; do
        run_case "at $scale DPI the window and its button are scaled, and the window is centred" \
            case_scaled_window "$scale"
    done
    run_case \
        "moved to a monitor of another scale, the window takes the suggested size and rescales" \
        case_moved_to_another_scale
fi
if [ "$mode" = gtk ] && [ -n "$wm" ]; then
    # Under a window manager, which gives a window the keyboard as it comes up and back to the
    # window when its box closes.
    run_case "the whole task from the keyboard alone" case_keyboard_alone
fi
if [ "$mode" = gtk ]; then
    run_case "WINEPREFIX names the prefix, and its dosdevices/c: link the drive" \
        case_wineprefix_names_the_drive
    run_case "the window destroyed from outside ends the program like a close" \
        case_window_destroyed_from_outside
    run_case "a relative WINEPREFIX is refused before any window" \
        case_relative_wineprefix_is_refused
fi

finish || exit 1
sha256sum <"$program_root$program_file" | cut -d' ' -f1 >"$build/e2e-passed.sha256"
