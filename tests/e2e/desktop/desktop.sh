#!/usr/bin/env bash
# The real game in a window on a desktop-like display (openbox), as a player uses it beside
# other programs:
#   - another window takes the focus: the game stops (two screenshots seconds apart are
#     equal, the process sleeps) and goes on when its window is activated again;
#   - minimised: the process sleeps, and the game goes on once the window is back;
#   - Alt+Enter and F11 switch between full screen and an 800 x 600 window from the menu,
#     and the Enter of Alt+Enter chooses nothing;
#   - resized and maximised, the picture stays whole and centred with black bars, and a
#     planet is picked and its orbit reshaped with the mouse in the maximised window.
#
# Usage: desktop.sh VELKARO OUTDIR, from the folder that holds Data.dat.
set -euo pipefail
game=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/../common/lib.sh"
export ALSOFT_DRIVERS=null

# The checks below read the picture (see `picture`) whatever the window's size.
# lit Y SHOT: the menu item at picture y Y (Start Game 440, Instructions 490, Exit 540) is
# highlighted and no other is.
item() { near "$1.picture.png" "300x36+250+$(($2 - 5))" "$text_colour" 8; }
lit() {
    local y
    picture "$2"
    for y in 440 490 540; do
        if [ "$y" = "$1" ]; then
            [ "$(item "$2" "$y")" -gt 50 ] || return 1
        else
            [ "$(item "$2" "$y")" -lt 5 ] || return 1
        fi
    done
}
hud() {
    picture "$1"
    [ "$(near "$1.picture.png" 400x30+0+0 "$text_colour")" -gt 100 ] &&
        [ "$(near "$1.picture.png" 220x130+0+465 "$text_colour")" -gt 200 ]
}
velocity_shown() {
    picture "$1"
    [ "$(near "$1.picture.png" 380x30+420+0 "$text_colour")" -gt 150 ]
}
# The selected planet's ring (0x6464FF dashes) follows the mouse: its width in the picture's
# pixels. Measured in the window's pixels, where resampling has not yet blurred the dashes.
ring_width() {
    local window_width pw _
    window_width=$(convert "$1" -alpha off -fuzz 6% -fill black +opaque 'rgb(100,100,255)' -fill white \
        -opaque 'rgb(100,100,255)' -format '%@' info: 2>/dev/null | sed 's/x.*//')
    read -r pw _ < <(picture_rect $(identify -format '%w %h\n' "$1"))
    echo $((${window_width:-0} * 800 / pw))
}
narrow() { w=$(ring_width "$1") && [ "$w" -gt 50 ] && [ "$w" -lt 200 ]; }
# A planet's orbit radius is anything from 108 to 195 px (the sun's size and the planet's
# own are drawn at random), so the wide ring is judged against the same planet's narrow one:
# its factors go from 0.5 to 2.3, 4.6 times as wide, unless it then reaches past both sides
# of the picture.
wide() { w=$(ring_width "$1") && { [ "$w" -ge $((small * 4)) ] || [ "$w" -ge 780 ]; }; }

# differing A B: how many pixels of two screenshots differ.
differing() {
    # compare exits 1 when the pictures differ.
    { compare -metric AE "$1" "$2" null: 2>&1 || true; } | awk '{ printf "%d\n", $1 }'
}
# changed_from EARLIER LATER: the game has moved on (the stars alone change a good part of
# the picture within a few frames).
changed_from() { [ "$(differing "$1" "$2")" -gt 1000 ]; }

# --- the process --------------------------------------------------------------------------

# cpu_use SECONDS: the game's CPU time over that long, in % of one core (all its threads,
# the software renderer's included).
cpu_use() {
    local stat=/proc/$game_process/stat t0 t1 s0 s1
    t0=$(awk '{ print $14 + $15 }' "$stat")
    s0=$(date +%s.%N)
    sleep "$1"
    t1=$(awk '{ print $14 + $15 }' "$stat")
    s1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$(getconf CLK_TCK)" \
        'BEGIN { printf "%.1f\n", (b - a) / hz / (e - s) * 100 }'
}
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# wait_for SECONDS CHECK...: until CHECK succeeds; false after SECONDS.
wait_for() {
    local seconds=$1 from=$SECONDS
    shift
    until "$@"; do
        [ $((SECONDS - from)) -lt "$seconds" ] || return 1
        sleep 0.1
    done
}
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
geometry_is() { [[ "$(window_geometry)" == $1 ]]; }
unmapped() { xwininfo -id "$window" | grep -q 'Map State: IsUnMapped'; }

start_display
start_desktop_wm
start_game "$game" windowed 450
game_process=$(pgrep -P "$game_pid")
wait "$space_holder"
geometry_is '800x600+*' || fail "with Space held the window is $(window_geometry), not 800x600"
xdotool mousemove --window "$window" 795 5

until_shot 15 menu lit 440 || fail "no menu with \"Start Game\" highlighted"
key Return
until_shot 20 play hud || fail "no Play HUD after Enter on \"Start Game\""

# --- another window takes the focus -------------------------------------------------------

running=$(cpu_use 2)
# A small window in the corner, beside the game's; the window manager gives it the focus.
xmessage -geometry 90x40+0+0 "another program" &
started+=($!)
other=$(timeout 10 xdotool search --sync --name '^xmessage$' | head -n 1) || fail "no second window"
xdotool windowactivate --sync "$other"
wait_for 15 active_is "$other" || fail "the other window did not get the focus"
# The game stops with the next frame it would run; what is on screen stays.
stopped_now() {
    shot away-1
    sleep 0.5
    shot away-2
    [ "$(differing "$out/away-1.png" "$out/away-2.png")" -eq 0 ]
}
wait_for 15 stopped_now || fail "the game goes on while another window has the focus"
shot away-1
away_cpu=$(cpu_use 3)
shot away-2
changed=$(differing "$out/away-1.png" "$out/away-2.png")
echo "focus elsewhere: $changed pixels changed over 3 s; CPU $away_cpu % of a core (running: $running %)"
[ "$changed" -eq 0 ] || fail "$changed pixels changed while another window had the focus"
below "$away_cpu" 5 || fail "the game used $away_cpu % of a core while another window had the focus"

xdotool windowactivate --sync "$window"
until_shot 15 back changed_from "$out/away-2.png" || fail "the game did not go on when its window was activated again"
echo "focus back: $(differing "$out/away-2.png" "$out/back.png") pixels changed"

# --- minimised ----------------------------------------------------------------------------

xdotool windowminimize --sync "$window"
wait_for 15 unmapped || fail "the window was not minimised"
minimised_cpu=$(cpu_use 3)
echo "minimised: CPU $minimised_cpu % of a core"
below "$minimised_cpu" 5 || fail "the game used $minimised_cpu % of a core while minimised"
xdotool windowactivate --sync "$window"
wait_for 15 active_is "$window" || fail "the window did not come back"
shot restored-1
until_shot 15 restored-2 changed_from "$out/restored-1.png" || fail "the game did not go on after it was restored"
hud "$out/restored-2.png" || fail "no Play HUD after the window was restored"
echo "restored: the game goes on"

# --- full screen and back -----------------------------------------------------------------

key Escape
until_shot 20 menu-again lit 440 || fail "Escape does not lead back to the menu"
key Down
until_shot 15 menu-down lit 490 || fail "Down does not move the highlight to \"Instructions\""
# After each switch the menu must be drawn at the new size and stay, with "Instructions"
# highlighted: an Enter that reached the game would open the instructions, fading the menu
# out within a second.
switch() { # KEYS NAME GEOMETRY
    local from i=0
    xdotool key "$1"
    wait_for 15 geometry_is "$3" || fail "$1 did not give a $3 window (it is $(window_geometry))"
    until_shot 15 "$2" lit 490 || fail "no menu with \"Instructions\" highlighted after $1 ($2.png)"
    # The last screenshot is taken 2 s or more after the first.
    from=$(date +%s.%N)
    while :; do
        i=$((i + 1))
        shot "$2-later-$i"
        lit 490 "$out/$2-later-$i.png" || fail "the menu went after $1 ($2-later-$i.png)"
        awk -v a="$from" -v b="$(date +%s.%N)" 'BEGIN { exit !(b - a >= 2) }' && break
    done
    echo "$1: $(window_geometry), the menu stays ($i more screenshots over 2 s)"
}
switch alt+Return alt-enter-full '1024x768+0+0'
switch alt+Return alt-enter-window '800x600+*'
switch F11 f11-full '1024x768+0+0'
switch F11 f11-window '800x600+*'

# --- resized and maximised ----------------------------------------------------------------

bars() { # SHOT: black bars beside or above and below the picture, "left right" or "top bottom" maxima
    local w h x y W H
    read -r W H < <(identify -format '%w %h\n' "$1")
    read -r w h x y < <(picture_rect "$W" "$H")
    if [ "$x" -gt 0 ]; then
        echo "$(convert "$1" -crop "${x}x${H}+0+0" -format '%[fx:int(maxima*255)]' info:)" \
            "$(convert "$1" -crop "$((W - x - w))x${H}+$((x + w))+0" -format '%[fx:int(maxima*255)]' info:)"
    else
        echo "$(convert "$1" -crop "${W}x${y}+0+0" -format '%[fx:int(maxima*255)]' info:)" \
            "$(convert "$1" -crop "${W}x$((H - y - h))+0+$((y + h))" -format '%[fx:int(maxima*255)]' info:)"
    fi
}
for size in "1000 600" "700 700"; do
    read -r width height <<<"$size"
    xdotool windowsize --sync "$window" "$width" "$height"
    wait_for 15 geometry_is "${width}x${height}+*" || fail "the window did not become ${width}x${height}"
    until_shot 15 "resized-${width}x${height}" lit 490 || fail "no menu in the ${width}x${height} window"
    read -r first second < <(bars "$out/resized-${width}x${height}.png")
    echo "resized to ${width}x${height}: the menu in the middle, bars of brightness $first and $second"
    [ "$first" = 0 ] && [ "$second" = 0 ] || fail "the bars of the ${width}x${height} window are not black"
done

wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
maximised() { geometry_is '1024x*+0+*' && [ "$(window_geometry | sed 's/^1024x\([0-9]*\).*/\1/')" -gt 700 ]; }
wait_for 15 maximised || fail "the window was not maximised (it is $(window_geometry))"
until_shot 15 maximised lit 490 || fail "no menu in the maximised window"
read -r width height < <(identify -format '%w %h\n' "$out/maximised.png")
read -r w h x y < <(picture_rect "$width" "$height")
echo "maximised: $(window_geometry), the picture ${w}x${h} at $x,$y"

# A game in the maximised window: a planet is picked where the window shows it, and its
# orbit follows the mouse, so the mouse maps into the picture at this size.
key Up
until_shot 15 maximised-menu lit 440 || fail "Up does not move the highlight back to \"Start Game\""
key Return
until_shot 20 maximised-play hud || fail "no Play HUD in the maximised window"
# Planets are looked for in the picture and clicked where the window shows them.
picture_in=picture_of place_in=to_window
move_in_picture() {
    local wx wy
    read -r wx wy < <(to_window "$1" "$2")
    xdotool mousemove --window "$window" "$wx" "$wy"
}
shape_orbit pick_planet move_in_picture 15 || fail "in the maximised window, $reason"
echo "maximised game: planet picked on try $picked of round $rounds; ring ${small} px wide top-left, ${w} px bottom-right"

python3 "$(dirname "$0")/../common/close_window.py" "$window"
wait_exit 10
echo "close button: code $code after $elapsed s"
[ "$code" = 0 ] || fail "exit code $code after the close button"
echo "PASS"
