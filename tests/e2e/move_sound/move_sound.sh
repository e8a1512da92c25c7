#!/usr/bin/env bash
# The move sound of a held planet in the real game in full screen, where a window manager
# makes the window 1024 x 768 and the picture is shown 1.28 times as large: with the mouse
# still the sound falls silent within two tuned frames of the pick and stays so; while the
# mouse moves it plays at 60. Its volume is read from outside the program: a preloaded
# library logs every gain and pitch the game gives an OpenAL source.
#
# Usage: move_sound.sh VELKARO GAIN_LOG_LIBRARY OUTDIR, from the folder that holds Data.dat.
set -euo pipefail
game=$1
gain_log=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/../common/lib.sh"
export ALSOFT_DRIVERS=null

# Only the game gets the library, not the tools that look at it.
cat >"$out/velkaro-logged" <<SCRIPT
#!/bin/sh
LD_PRELOAD="$gain_log" VELKARO_GAIN_LOG="$out/gains.log" exec "$game" "\$@"
SCRIPT
chmod +x "$out/velkaro-logged"

start_display
start_wm
start_game "$out/velkaro-logged" fullscreen 180
size=$(window_geometry | sed 's/+.*//')
menu() { picture "$1" && [ "$(near "$1.picture.png" 300x36+250+435 "$text_colour" 8)" -gt 50 ]; }
until_shot 20 menu menu || fail "no menu in full screen (a $size window)"
size=$(window_geometry | sed 's/+.*//')
[ "$size" = 1024x768 ] || fail "the full-screen window is $size, not 1024x768"
key Return
playing() { picture "$1" && [ "$(near "$1.picture.png" 400x30+0+0 "$text_colour")" -gt 100 ]; }
until_shot 20 play playing || fail "no Play HUD after Enter on \"Start Game\""

# Planets are looked for in the picture and clicked where the window shows them.
picture_in=picture_of place_in=to_window
pick_planet || fail "no planet could be picked (screenshots paused-*.png)"
read -r held_x held_y < <(pointer)
echo "planet picked at ($px, $py) on try $picked; the game put the pointer at ($held_x, $held_y)"

# Still for 4 s, moved to and fro beside where the game put it for 3 s (3 window pixels
# every 8 ms, towards the middle of the screen, so that every frame sees motion), still
# for 4 s. The motion is timed from half a second after xdotool starts, which takes a
# while on a busy machine.
now() { date +%s.%N; }
sleep 4
towards_middle=$((held_x < 512 ? 1 : -1))
steps=()
for i in $(seq 0 359); do
    offset=$(((i / 15) % 2 == 0 ? (i % 15) * 3 : 45 - (i % 15) * 3))
    steps+=(mousemove --window "$window" $((held_x + towards_middle * offset)) "$held_y" sleep 0.008)
done
launched_at=$(now)
xdotool "${steps[@]}" &
mover=$!
started+=("$mover")
sleep 0.5
moved_at=$(now)
wait "$mover"
still_at=$(now)
sleep 4
ended_at=$(now)

# The move sound is the source whose pitch the game tunes: the sum of the pointer's
# coordinates over 700, plus 1; every other source keeps the pitch it was played at.
# Each tuned frame sets its gain, then its pitch: the gains that follow are read from the
# move sound's gain lines after its first tuned pitch.
log=$out/gains.log
[ -s "$log" ] || fail "the game set no gain or pitch on any OpenAL source (no $log)"
move_source=$(awk '$3 == "pitch" && $4 != "1.000000" { n[$2]++ } END { for (s in n) print n[s], s }' "$log" |
    sort -rn | head -n 1 | cut -d' ' -f2)
[ -n "$move_source" ] || fail "no source had its pitch tuned: no planet was held"
awk -v s="$move_source" '$2 == s && $3 == "pitch" && $4 != "1.000000" { tuned = 1 }
    tuned && $2 == s && $3 == "gain" { print $1, $4 }' "$log" >"$out/move-gains.txt"
# gains FROM TO: the move sound's gains in the tuned frames between the two times, one a line.
gains() { awk -v a="$1" -v b="$2" '$1 > a && $1 < b { print $2 }' "$out/move-gains.txt"; }
# summary FROM TO: how many tuned frames there were, how many at 0.6 and at 0.
summary() { gains "$1" "$2" | awk '{ n++ } $1 == 0.6 { loud++ } $1 == 0 { quiet++ } END { printf "%d %d %d\n", n, loud, quiet }'; }
# silent_after_two FROM TO: every tuned frame from the third on was silent.
silent_after_two() { gains "$1" "$2" | awk 'NR > 2 && $1 != 0 { loud = 1 } END { exit loud }'; }

read -r still_frames still_loud still_quiet < <(summary 0 "$launched_at")
read -r moving_frames moving_loud moving_quiet < <(summary "$moved_at" "$still_at")
read -r after_frames after_loud after_quiet < <(summary "$still_at" "$ended_at")
echo "move sound (source $move_source), tuned frames at volume 60 / 0 of all:"
echo "  still after the pick: $still_loud / $still_quiet of $still_frames; first ones: $(gains 0 "$launched_at" | head -n 4 | tr '\n' ' ')"
echo "  while the mouse moves: $moving_loud / $moving_quiet of $moving_frames"
echo "  still again: $after_loud / $after_quiet of $after_frames"

# A busy machine runs the game's full-screen frames in software at 10 to 20 a second.
[ "$still_frames" -ge 10 ] || fail "only $still_frames tuned frames in the 4 s still after the pick"
silent_after_two 0 "$launched_at" || fail "with the mouse still, the move sound is not silent after two tuned frames"
[ "$moving_frames" -ge 10 ] || fail "only $moving_frames tuned frames while the mouse moved: the planet was let go"
[ $((moving_loud * 10)) -ge $((moving_frames * 9)) ] ||
    fail "while the mouse moves, the move sound is at 60 in only $moving_loud of $moving_frames tuned frames"
[ "$after_frames" -ge 10 ] || fail "only $after_frames tuned frames once the mouse was still again"
silent_after_two "$still_at" "$ended_at" || fail "with the mouse still again, the move sound does not fall silent"

python3 "$(dirname "$0")/../common/close_window.py" "$window"
wait_exit 10
[ "$code" = 0 ] || fail "exit code $code after the close button"
echo "PASS"
