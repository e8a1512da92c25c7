#!/usr/bin/env bash
# The real game records what is played: a game is started and played on real X input, the
# program is killed (SIGKILL) past its first flush, `--resume` goes on with the game paused,
# and the recording of the resumed game, played back twice at 8x with `--replay last`, ends
# on the same picture both times, with the calendar the resumed game showed. A cut file is
# refused with its reason.
#
# Usage: replay.sh VELKARO OUTDIR, from the folder that holds Data.dat.
set -euo pipefail
game=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/../common/lib.sh"
. "$(dirname "$0")/lib.sh"

export ALSOFT_DRIVERS=null
kept=$XDG_STATE_HOME/velkaro

# settled NAME: a screenshot in $out/NAME.png once two taken a second apart are the same;
# false after 20 s.
settled() {
    local _
    shot "$1"
    for _ in $(seq 20); do
        sleep 1
        cp "$out/$1.png" "$out/$1-before.png"
        shot "$1"
        [ "$(compare -metric AE "$out/$1-before.png" "$out/$1.png" null: 2>&1 || true)" = 0 ] && return 0
    done
    return 1
}

start_display

launch play
shot menu
key Return
sleep 3
xdotool mousemove --window "$window" 400 300 click 1 sleep 0.5 mousemove --window "$window" 520 340 sleep 0.5 click 1
# Past the first flush, five seconds of play.
sleep 8
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null || true
files=("$kept"/game-*.velkaro-replay)
[ ${#files[@]} -eq 1 ] || fail "${#files[@]} recordings kept after the killed game, not 1"
killed=${files[0]}
echo "killed mid-game: $(basename "$killed"), $(stat -c %s "$killed") bytes"

head -c 30 "$killed" >"$out/cut-header.velkaro-replay"
set +e
"$game" --replay "$out/cut-header.velkaro-replay" 2>"$out/refused.log"
code=$?
set -e
if [ "$code" -ne 1 ] || ! grep -q "ends inside its header" "$out/refused.log"; then
    fail "a file cut in its header gave exit code $code: $(cat "$out/refused.log")"
fi

launch resume --resume
sleep 3
shot resumed
paused=$(near "$out/resumed.png" 300x70+250+40 "$text_colour")
[ "$paused" -gt 200 ] || fail "the resumed game is not paused (PAUSED text pixels: $paused)"
kill -TERM "$game_pid"
wait_exit 20
[ "$code" -eq 0 ] || fail "the resumed game ended with code $code"
[ ! -e "$killed" ] || fail "the killed game's file is still kept after it was resumed"
grep -q "is recorded in $kept/game-" "$out/resume.log" || fail "the log names no recording"

for run in 1 2; do
    launch "replay-$run" --replay last
    key equal equal equal
    for _ in $(seq 60); do
        grep -q "The replay is over" "$out/replay-$run.log" && break
        sleep 0.5
    done
    grep -q "The replay is over" "$out/replay-$run.log" || fail "replay $run did not end within 30 s"
    # Orbit rings fade in a little with every picture drawn, also after the last frame, and
    # fewer pictures were drawn at 8x: the last picture is taken once the rings are full.
    settled "replayed-$run" || fail "the picture after replay $run still changes after 20 s"
    key Escape
    wait_exit 10
    [ "$code" -eq 0 ] || fail "replay $run ended with code $code"
done

calendar "$out/resumed.png" "$out/calendar-resumed.png"
calendar "$out/replayed-1.png" "$out/calendar-replayed.png"
same=$(compare -metric AE "$out/replayed-1.png" "$out/replayed-2.png" null: 2>&1 || true)
calendar_same=$(compare -metric AE "$out/calendar-resumed.png" "$out/calendar-replayed.png" null: 2>&1 || true)
echo "pixels differing: between the two replays' last pictures $same, the calendar of the resumed game and the replay $calendar_same"
[ "$same" = 0 ] || fail "two replays of one recording end on different pictures ($same pixels)"
# A star behind the edge of a letter may tip a pixel over; another digit changes a hundred.
[ "$calendar_same" -le 30 ] || fail "the replay ends on another calendar than the resumed game showed"
echo "PASS"
