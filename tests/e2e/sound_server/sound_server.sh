#!/usr/bin/env bash
# The real game beside a real sound server (PulseAudio on a private socket, with a null sink
# whose monitor is recorded), as when PulseAudio or PipeWire restarts or a headset is pulled:
#   - the menu music is heard, and the game shows in the server's mixer as "Velkaro";
#   - a new default output (a headset plugged in) takes the game's sound;
#   - the server is killed (SIGKILL): the game runs on, drawing frames;
#   - the server is started again: the music is heard again within 3 s;
#   - a game started while no server runs is heard within 3 s of one appearing;
#   - a server that hangs (SIGSTOP) neither stops the frames nor holds up leaving the game.
# Heard means an RMS over 0.5 s of at least a quarter of the level before the loss.
#
# Usage: sound_server.sh VELKARO OUTDIR, from the folder that holds Data.dat.
set -euo pipefail
game=$1
out=$2
rm -rf "$out"
mkdir -p "$out/home" "$out/run"
. "$(dirname "$0")/../common/lib.sh"

# The game finds the test's server and no other; it looks for a server by itself, as it
# does on a desktop, instead of the silent output the other tests ask for.
unset ALSOFT_DRIVERS SDL_AUDIODRIVER
export HOME=$out/home XDG_RUNTIME_DIR=$out/run PULSE_RUNTIME_PATH=$out/run
export PULSE_SERVER=unix:$out/run/native PULSE_CLIENTCONFIG=$out/client.conf
# No client may start a server of its own once the test's one is gone.
echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
rate=44100

server_pid=
started_at=
# start_server: PulseAudio with only a null sink and a socket; it runs as root here, which
# it allows (with a warning) outside system mode. The server is back (started_at) once it
# answers.
start_server() {
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
        --log-target=stderr -L "module-native-protocol-unix socket=$out/run/native auth-anonymous=1" \
        -L "module-null-sink sink_name=test_sink" >>"$out/pulse.log" 2>&1 &
    server_pid=$!
    started+=("$server_pid")
    local _
    for _ in $(seq 200); do
        if pactl info >/dev/null 2>&1; then
            started_at=$(date +%s.%N)
            return 0
        fi
        sleep 0.05
    done
    fail "PulseAudio did not start"
}

kill_server() {
    kill -KILL "$server_pid"
    wait "$server_pid" 2>/dev/null || true
}

# record NAME UNTIL: what the sink plays from now until UNTIL (a `date +%s.%N` time), as raw
# 16-bit mono in $out/NAME.raw; NAME.end is when the recorder was stopped.
record() {
    parec -d test_sink.monitor --raw --format=s16le --channels=1 --rate=$rate --latency-msec=20 \
        >"$out/$1.raw" 2>>"$out/parec.log" &
    local recorder=$!
    sleep "$(awk -v u="$2" -v n="$(date +%s.%N)" 'BEGIN { d = u - n; printf "%.3f", (d > 0 ? d : 0) }')"
    date +%s.%N >"$out/$1.end"
    kill "$recorder"
    wait "$recorder" 2>/dev/null || true
}

# levels NAME [UNTIL]: the RMS of each 0.5 s of a recording, one a line. With UNTIL (a
# `date +%s.%N` time), only those that were played by then, counted back from when the
# recording ended (the sample last recorded was played no later than that).
levels() {
    python3 - "$out/$1.raw" $rate "$(cat "$out/$1.end")" "${2:-}" <<'EOF'
import array, math, sys
samples = array.array("h", open(sys.argv[1], "rb").read())
rate, ended = int(sys.argv[2]), float(sys.argv[3])
until = float(sys.argv[4]) if sys.argv[4] else ended
step = rate // 2
last = len(samples) - int(max(0.0, ended - until) * rate)
for start in range(last % step, last - step + 1, step):
    window = samples[start:start + step]
    print(int(math.sqrt(sum(s * s for s in window) / step)))
EOF
}

# heard NAME LEVEL UNTIL: true when some 0.5 s of the recording played by UNTIL reaches a
# quarter of LEVEL.
heard() {
    levels "$1" "$3" | awk -v want="$(($2 / 4))" '$1 >= want { found = 1 } END { exit !found }'
}

# frames_run NAME: two screenshots a second apart differ (the backdrop moves).
frames_run() {
    shot "$1-a"
    sleep 1
    shot "$1-b"
    [ "$(compare -metric AE "$out/$1-a.png" "$out/$1-b.png" null: 2>&1 || true)" != 0 ]
}

start_display

# --- a server that goes away and comes back ---------------------------------------------
start_server
start_game "$game" windowed 90
xdotool windowfocus "$window" 2>/dev/null || true
sleep 3
record before "$(awk -v n="$(date +%s.%N)" 'BEGIN { printf "%.3f", n + 2 }')"
mapfile -t before < <(levels before)
echo "before the loss, RMS of each 0.5 s: ${before[*]}"
level=$(printf '%s\n' "${before[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
[ "${level:-0}" -gt 300 ] || fail "the menu music is not heard before the loss (median RMS ${level:-none})"
pactl list sink-inputs | grep -q 'application.name = "Velkaro"' || fail "no \"Velkaro\" in the server's mixer"

# sink_of_game: the number of the output the game's sound goes to.
sink_of_game() { pactl list short sink-inputs | awk 'NR == 1 { print $2 }'; }
pactl load-module module-null-sink sink_name=headset >/dev/null
pactl set-default-sink headset
headset=$(pactl list short sinks | awk '$2 == "headset" { print $1 }')
for _ in $(seq 30); do
    [ "$(sink_of_game)" = "$headset" ] && break
    sleep 0.1
done
[ "$(sink_of_game)" = "$headset" ] || fail "the game's sound stayed on the old output after the default changed"
pactl set-default-sink test_sink
echo "a new default output took the game's sound"

kill_server
sleep 2
kill -0 "$game_pid" 2>/dev/null || fail "velkaro ended when the server was killed"
frames_run lost || fail "no new frames while the server is gone"
echo "server killed: the game runs on and draws"

# seconds_on N: N seconds after the server came back.
seconds_on() { awk -v s="$started_at" -v n="$1" 'BEGIN { printf "%.3f", s + n }'; }

start_server
# Recorded from when the server answers for longer than needed; only what was played in
# the first 3 s after that counts.
record back "$(seconds_on 4)"
mapfile -t back < <(levels back "$(seconds_on 3)")
echo "after the return, RMS of each 0.5 s within 3 s: ${back[*]}"
heard back "$level" "$(seconds_on 3)" || fail "not heard within 3 s of the server's return"
kill -0 "$game_pid" 2>/dev/null || fail "velkaro ended"
grep -q "The sound device was lost" "$out/velkaro.log" || fail "the log does not say the sound was lost"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
mv "$out/velkaro.log" "$out/velkaro-lost.log"
kill_server

# --- a server that appears after the start -----------------------------------------------
start_game "$game" windowed 90
xdotool windowfocus "$window" 2>/dev/null || true
sleep 3
frames_run no_server || fail "no frames without a server"
start_server
record appeared "$(seconds_on 4)"
mapfile -t appeared < <(levels appeared "$(seconds_on 3)")
echo "a server appeared after the start, RMS of each 0.5 s within 3 s: ${appeared[*]}"
heard appeared "$level" "$(seconds_on 3)" || fail "not heard within 3 s of a server appearing"
grep -q "No sound device" "$out/velkaro.log" || fail "the log does not say the game started without sound"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
mv "$out/velkaro.log" "$out/velkaro-appeared.log"

# --- a server that hangs -------------------------------------------------------------------
start_game "$game" windowed 90
xdotool windowfocus "$window" 2>/dev/null || true
sleep 3
kill -STOP "$server_pid"
sleep 1
frames_run hung || fail "no new frames while the server hangs"
# Asked to close (as the desktop does at logout), it leaves within a few seconds.
asked_at=$(date +%s.%N)
kill "$game_pid"
wait_exit 15 "$asked_at"
echo "server hung: the game runs on and left $elapsed s after it was asked to, code $code"
kill -CONT "$server_pid"
echo "PASS"
