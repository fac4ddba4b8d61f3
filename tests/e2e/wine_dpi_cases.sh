# Cases of gui_test.sh in wine mode at other display scales: Wine's LogPixels, which the
# DPI-aware program reads as its monitor's DPI, and which gui_test.sh's start sets from $dpi.
# The window (client area 400 x 197) and its button (at 130, 38, 75 x 25) are designed at 96
# DPI; at each DPI both are scaled by DPI / 96, rounded, and the window is centred by its scaled
# client size. Child windows have no X window of their own, so wintree.exe reads the window as
# Windows sees it. Sourced by gui_test.sh, whose helpers and variables it uses.
# shellcheck shell=bash disable=SC2154  # gui_test.sh's variables

wintree="$build/tests/wintree.exe"

# A length of the design at $dpi, rounded as MulDiv rounds.
at_dpi() { echo $((($1 * dpi + 48) / 96)); }

# Reads the window "Setup" (wintree.exe's arguments after the title: $@) into wx, wy, ww, wh
# (the window), cw, ch (its client area) and bx, by, bw, bh (the button).
read_tree() {
    local tree
    tree=$("$build/wine-run" "$wintree" "$PROJECT1_WINDOW_CAPTION" "$@" | tr -d '\r')
    read -r _ wx wy ww wh <<<"$(grep '^window ' <<<"$tree")"
    read -r _ _ _ cw ch <<<"$(grep '^client ' <<<"$tree")"
    read -r _ _ bx by bw bh _ <<<"$(grep '^child Button ' <<<"$tree")"
    echo "    # $dpi DPI: client area $cw x $ch, button at $bx, $by, $bw x $bh, window at $wx, $wy"
}

# The button as the design scaled to $dpi has it.
expect_button() {
    local button
    button="$(at_dpi 130), $(at_dpi 38), $(at_dpi 75) x $(at_dpi 25)"
    [ "$bx, $by, $bw x $bh" = "$button" ] || fail "button at $bx, $by, $bw x $bh, expected $button"
}

# The window in $window, as the design scaled to $dpi has it and centred.
check_scaled() {
    read_tree
    local client
    client="$(at_dpi 400) x $(at_dpi 197)"
    [ "$cw x $ch" = "$client" ] || fail "client area $cw x $ch, expected $client"
    expect_button
    # Centred on the 1920 x 1080 desktop by the client size.
    local centre="$(((1920 - cw) / 2)), $(((1080 - ch) / 2))"
    [ "$wx, $wy" = "$centre" ] || fail "window at $wx, $wy, expected $centre"
    # And the X window stands where Windows has it.
    read_geometry "$window"
    [ "$x $y $w $h" = "$wx $wy $ww $wh" ] ||
        fail "X window $x $y $w $h, Windows has $wx $wy $ww $wh"
    if [ "$dpi" = 144 ]; then shot windows-window-144dpi; fi
}

# Starts the program with the transfer folder missing and lets the failure pass: the window
# stays, in $window.
window_after_failure() {
    rm -rf "$transfer_folder"
    start
    await "$PROJECT1_DIALOG_TITLE" || return 1
    xdotool key Escape
    await "project1" || return 1
    xdotool key Return
    await "$PROJECT1_WINDOW_CAPTION"
}

# $1: the DPI.
case_scaled_window() {
    local dpi=$1
    if window_after_failure; then
        check_scaled
        xdotool key alt+F4  # closes the window, which ends the program
    fi
    expect_exit 1  # no run has completed
}

# Wine has one DPI for every monitor: wintree.exe sends what Windows sends on such a move. Wine
# draws the frame at its own DPI, 4 pixels wide with a 19-pixel title bar, at 96 DPI here.
case_moved_to_another_scale() {
    local dpi=96
    if window_after_failure; then
        dpi=144
        read_tree --dpi-changed 144 100 50 $((600 + 8)) $((296 + 27))
        [ "$wx $wy $ww $wh" = "100 50 608 323" ] ||
            fail "window $wx $wy $ww $wh, suggested 100 50 608 323"
        expect_button
        dpi=96  # and back, from the design again: nothing has drifted
        read_tree --dpi-changed 96 100 50 $((400 + 8)) $((197 + 27))
        [ "$cw x $ch" = "400 x 197" ] || fail "client area $cw x $ch, expected 400 x 197"
        expect_button
        xdotool key alt+F4
    fi
    expect_exit 1
}
