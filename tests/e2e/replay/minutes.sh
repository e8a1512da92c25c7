#!/usr/bin/env bash
# A replay repeats the game it recorded: a session is played on real X input (the menu, a
# game, planets picked, their orbits reshaped, their speed changed with the wheel and the
# keys, pauses) for more than a game minute, paused and ended; `--replay last` of it at 8x
# logs the same state hash at every game minute as the session (VELKARO_STATE_LOG) and ends
# on the same calendar and counts.
#
# Usage: minutes.sh VELKARO OUTDIR, from the folder that holds Data.dat.
set -euo pipefail
game=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/../common/lib.sh"
. "$(dirname "$0")/lib.sh"

export ALSOFT_DRIVERS=null VELKARO_STATE_LOG=1

minutes() { grep -o 'Game minute .*' "$1" || true; }

start_display
launch session
key Return
sleep 3
began=$(date +%s)
picks=0
# Play until a game minute has been logged and a few seconds more, at most 150 s.
while [ $(($(date +%s) - began)) -lt 150 ]; do
    grep -q "The game (lost" "$out/session.log" &&
        fail "the session's game was lost after $picks picks, before a game minute"
    # Early on a collision can end the game: the orbit is reshaped a little only.
    if pick_planet; then
        picks=$((picks + 1))
        xdotool mousemove_relative 12 0 sleep 0.3 mousemove_relative -- -12 8 sleep 0.3
        xdotool click 4 sleep 0.2 click 4 sleep 0.2 click 5
        xdotool keydown equal sleep 0.3 keyup equal keydown minus sleep 0.3 keyup minus
        xdotool click 1
    fi
    sleep 8
    [ -n "$(minutes "$out/session.log")" ] && [ $(($(date +%s) - began)) -gt 70 ] && break
done
key p
sleep 1
shot session-end
kill -TERM "$game_pid"
wait_exit 20
[ "$code" -eq 0 ] || fail "the session ended with code $code"
minutes "$out/session.log" >"$out/session-minutes.txt"
[ -s "$out/session-minutes.txt" ] || fail "the session logged no game minute in $(($(date +%s) - began)) s"
grep -q "is recorded in" "$out/session.log" || fail "the session's game was not recorded"
echo "session: $picks planets picked, $(wc -l <"$out/session-minutes.txt") game minutes logged"

launch replay --replay last
key equal equal equal
for _ in $(seq 120); do
    grep -q "The replay is over" "$out/replay.log" && break
    sleep 0.5
done
grep -q "The replay is over" "$out/replay.log" || fail "the replay did not end within 60 s"
sleep 1
shot replay-end
key Escape
wait_exit 10
[ "$code" -eq 0 ] || fail "the replay ended with code $code"
minutes "$out/replay.log" >"$out/replay-minutes.txt"
diff "$out/session-minutes.txt" "$out/replay-minutes.txt" >&2 ||
    fail "the replay's state at the game minutes is not the session's"

calendar "$out/session-end.png" "$out/calendar-session.png"
calendar "$out/replay-end.png" "$out/calendar-replay.png"
differing=$(compare -metric AE "$out/calendar-session.png" "$out/calendar-replay.png" null: 2>&1 || true)
echo "the session's and the replay's calendar and counts differ in $differing pixels"
# A star behind the edge of a letter may tip a pixel over; another digit changes a hundred.
[ "$differing" -le 30 ] || fail "the replay ends on another calendar or count than the session"
echo "PASS"
