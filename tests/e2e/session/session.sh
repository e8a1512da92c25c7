#!/usr/bin/env bash
# One whole session of the real game in a window: the main menu with its highlight moving,
# the instructions and back, a game with its HUD, a planet picked where the screenshot shows
# it, its orbit reshaped with the mouse and its speed changed with the wheel, released, a
# pause that freezes the system, back to the menu and out through Exit. Then a second start
# in full screen that is closed with the window's close button.
#
# Usage: session.sh VELKARO OUTDIR, from the folder that holds Data.dat. With
# VELKARO_E2E_DOCS set to a folder, the menu and play screenshots are also written there.
set -euo pipefail
game=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/../common/lib.sh"
export ALSOFT_DRIVERS=null

start_display
start_game "$game" windowed
geometry=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$geometry" = 800x600 ] || fail "with Space held the window is $geometry, not 800x600"
xdotool mousemove --window "$window" 795 5

# The menu items are centred at x 400: Start Game at y 440, Instructions 490, Exit 540.
item() { near "$1" "300x36+250+$(($2 - 5))" "$text_colour" 8; }
highlighted() { # HIGHLIGHTED-Y PICTURE: that item and no other is highlighted
    local y
    for y in 440 490 540; do
        if [ "$y" = "$1" ]; then
            [ "$(item "$2" "$y")" -gt 50 ] || return 1
        else
            [ "$(item "$2" "$y")" -lt 5 ] || return 1
        fi
    done
}
# Screens fade through black for a second or so: each check looks again until it holds.
until_shot 15 menu highlighted 440 || fail "\"Start Game\" is not the one highlighted item on the menu"
key Down
until_shot 5 menu-instructions highlighted 490 || fail "Down does not move the highlight to \"Instructions\""
echo "menu: the highlight moves from Start Game to Instructions"

# Instructions, and back with Escape. The band checked (y 285 to 395) holds four lines of
# instructions and nothing of the menu, whose logo and highlighted item share their colour;
# the count is only reached once the fade from the menu is over and the screen takes keys.
instruction_lines() { [ "$(near "$1" 600x110+100+285 'rgb(0,118,150)' 12)" -gt 4000 ]; }
key Return
until_shot 10 instructions instruction_lines || fail "no instruction lines after Enter on \"Instructions\""
lines=$(near "$out/instructions.png" 600x110+100+285 'rgb(0,118,150)' 12)
key Escape
until_shot 10 menu-again highlighted 440 || fail "Escape does not lead back to a fresh menu"
echo "instructions: $lines text pixels; Escape leads back to a fresh menu"

# Start Game: the Play HUD.
hud() { [ "$(near "$1" 400x30+0+0 "$text_colour")" -gt 100 ] && [ "$(near "$1" 220x130+0+465 "$text_colour")" -gt 200 ]; }
key Return
until_shot 10 play hud || fail "no Play HUD after Enter on \"Start Game\""
echo "play: HUD text pixels top $(near "$out/play.png" 400x30+0+0 "$text_colour")," \
    "counts $(near "$out/play.png" 220x130+0+465 "$text_colour")"

# Pick a planet where the screenshot shows it; while one is selected the game shows
# "Selected Planets Velocity" at the top right. Pausing shows "PAUSED".
velocity_shown() { [ "$(near "$1" 380x30+420+0 "$text_colour")" -gt 200 ]; }

# AdjustOrbit: the selected ring (full 0x6464FF dashes, besides white ones) follows the
# mouse: the ellipse's horizontal factor is the mouse's x / 800 x 2.5, held to 0.5..2.3,
# times the orbit radius of 127..171 pixels. Top-left: at most 171 px wide; bottom-right:
# at least 584 px wide.
ring_width() { # PICTURE
    convert "$1" -alpha off -fuzz 6% -fill black +opaque 'rgb(100,100,255)' -fill white -opaque 'rgb(100,100,255)' \
        -format '%@' info: 2>/dev/null | sed 's/x.*//'
}
narrow() { w=$(ring_width "$1") && [ "$w" -gt 50 ] && [ "$w" -lt 200 ]; }
# A planet's orbit radius is anything from 108 to 195 px (the sun's size and the planet's
# own are drawn at random), so the wide ring is judged against the same planet's narrow one:
# its factors go from 0.5 to 2.3, 4.6 times as wide, unless it then reaches past both sides
# of the picture.
wide() { w=$(ring_width "$1") && { [ "$w" -ge $((small * 4)) ] || [ "$w" -ge 780 ]; }; }
move_in_window() { xdotool mousemove --window "$window" "$1" "$2"; }
shape_orbit pick_planet move_in_window || fail "$reason"
paused_text=$(near "$out/paused-$picked.png" 300x70+250+40 "$text_colour")
[ "$paused_text" -gt 300 ] || fail "no PAUSED text ($paused_text pixels)"
echo "planet picked at ($px, $py) on try $picked of round $rounds; PAUSED text pixels $paused_text"
echo "orbit: ring ${small} px wide with the mouse top-left, ${w} px bottom-right"

# The wheel changes the shown velocity.
convert "$out/orbit-wide.png" -crop 80x26+715+2 +repage "$out/velocity-before.png"
velocity_changed() {
    convert "$1" -crop 80x26+715+2 +repage "$out/velocity-after.png"
    # compare exits 1 when the pictures differ.
    changed=$(compare -metric AE "$out/velocity-before.png" "$out/velocity-after.png" null: 2>&1 || true)
    [ "${changed%% *}" -gt 20 ]
}
xdotool click --repeat 5 --delay 80 4
until_shot 5 wheel velocity_changed || fail "the velocity did not change with the wheel ($changed pixels)"
echo "wheel: $changed pixels of the velocity changed"
if [ -n "${VELKARO_E2E_DOCS:-}" ]; then convert "$out/wheel.png" -resize 400x300 "$VELKARO_E2E_DOCS/play.png"; fi

# Release with a click; back to Running.
xdotool mousemove --window "$window" 700 400 click 1
released() { [ "$(near "$1" 380x30+420+0 "$text_colour")" -lt 20 ]; }
until_shot 5 released released || fail "the planet was not released"

# Paused, nothing of the system moves (the star backdrop does); running, the planets move.
# Compared: where bodies are (the planet mask of find_planet, eroded less), outside the
# sun's glow, which lies over the scrolling stars. A body's soft edge lies over the
# scrolling backdrop too, so single pixels at edges come and go: only differences that
# are solid after an erosion count.
bodies() { # PICTURE OUT
    convert "$1" -alpha off -separate -evaluate-sequence min -threshold 15% -fill black \
        -draw "circle 400,300 460,300" -morphology Erode Disk:3 "$2"
}
moving() { # A B
    bodies "$1" "$out/bodies-a.png"
    bodies "$2" "$out/bodies-b.png"
    # compare exits 1 when the pictures differ, which is the point here.
    { compare -compose src -highlight-color white -lowlight-color black "$out/bodies-a.png" \
        "$out/bodies-b.png" png:- 2>/dev/null || true; } |
        convert - -colorspace gray -morphology Erode Disk:2 -format '%[fx:int(mean*w*h+0.5)]' info:
}
shot running-1
sleep 1
shot running-2
key p
paused() { [ "$(near "$1" 300x70+250+40 "$text_colour")" -gt 300 ]; }
until_shot 5 paused-a paused || fail "no PAUSED text after P"
sleep 1
shot paused-b
running_moved=$(moving "$out/running-1.png" "$out/running-2.png")
paused_moved=$(moving "$out/paused-a.png" "$out/paused-b.png")
echo "pause: moving pixels running $running_moved, paused $paused_moved"
# A bright star passing a body's edge can join it for a few pixels that survive the
# erosion (seen: 4 pixels); a body that moves in a second changes hundreds.
[ "$paused_moved" -le 20 ] || fail "something moved while paused ($paused_moved pixels)"
[ "$running_moved" -gt 50 ] || fail "nothing moved while running ($running_moved pixels)"
key p
resumed() { [ "$(near "$1" 300x70+250+40 "$text_colour")" -lt 50 ]; }
until_shot 5 resumed resumed || fail "still PAUSED after P"

# Escape to the menu; Exit ends the program by itself about a second later.
key Escape
until_shot 10 menu-end highlighted 440 || fail "Escape does not lead back to the menu"
if [ -n "${VELKARO_E2E_DOCS:-}" ]; then convert "$out/menu-end.png" -resize 400x300 "$VELKARO_E2E_DOCS/menu.png"; fi
xdotool keydown Down sleep 0.2 keyup Down sleep 0.2 keydown Down sleep 0.2 keyup Down sleep 0.2
# Timed from before Enter goes down: on a busy machine starting xdotool again for the key's
# release takes a good part of a second, which timing from there would leave out.
enter_at=$(date +%s.%N)
xdotool keydown Return
xdotool keyup Return
wait_exit 10 "$enter_at"
echo "exit: code $code, $elapsed s after Enter"
[ "$code" = 0 ] || fail "exit code $code after Exit"
awk -v e="$elapsed" 'BEGIN { exit !(e >= 0.8 && e <= 4.0) }' || fail "exit came $elapsed s after Enter"

# Full screen (Space not held): the picture fills the screen, and the close button ends
# the program cleanly.
start_wm
start_game "$game" fullscreen
# The menu scaled by 1.28: Start Game highlighted around y 440 * 1.28.
full_menu() {
    geometry=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    [ "$geometry" = 1024x768 ] && [ "$(near "$1" 384x46+320+557 "$text_colour" 8)" -gt 50 ]
}
until_shot 15 fullscreen full_menu || fail "no full-screen menu (a $geometry window)"
python3 "$(dirname "$0")/../common/close_window.py" "$window"
wait_exit 10
echo "close button: code $code after $elapsed s"
[ "$code" = 0 ] || fail "exit code $code after the close button"
echo "PASS"
