#!/usr/bin/env bash
# The real program in Xvfb with a window manager: -w and -f choose a window or full screen
# whatever Space does, the last of them counts, and with neither the Space rule stays. The
# window manager maximises every window, so the mode is read from the window's state
# (_NET_WM_STATE_FULLSCREEN or not) once the game has drawn a picture.
#
# Usage: window_choice.sh VELKARO DATA_DAT OUT_DIR
set -euo pipefail
game=$(realpath "$1")
pack=$(realpath "$2")
out=$(realpath -m "$3")
rm -rf "$out"
mkdir -p "$out/game"
. "$(dirname "$0")/../e2e/common/lib.sh"

cp "$pack" "$out/game/Data.dat"
cd "$out/game"
start_display
start_wm
export SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null

# Each case: the arguments, whether Space is held while the game starts, the mode.
cases=(
    "--windowed|no|window"
    "-f|yes|full screen"
    "-w -f|no|full screen"
    "--fullscreen -w|no|window"
    "|yes|window"
    "|no|full screen"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r arguments space want <<<"$entry"
    holder=
    if [ "$space" = yes ]; then
        xdotool keydown space sleep 30 keyup space &
        holder=$!
        started+=("$holder")
        sleep 0.5
    fi
    # shellcheck disable=SC2086 # the arguments are words
    timeout 60 "$game" $arguments 2>"$out/velkaro.log" &
    game_pid=$!
    started+=("$game_pid")
    window=$(timeout 30 xdotool search --sync --name '^Velkaro$' | head -n 1) || fail "velkaro $arguments: no window within 30 s"
    shot "case"
    if xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; then mode="full screen"; else mode=window; fi
    echo "velkaro $arguments, Space held: $space -> $mode"
    [ "$mode" = "$want" ] || fail "velkaro $arguments with Space held: $space plays in $mode, not in $want"
    kill "$game_pid"
    wait "$game_pid" || true
    # The game read Space before its window opened: let go now.
    if [ -n "$holder" ]; then
        kill "$holder"
        wait "$holder" || true
        xdotool keyup space
    fi
    # The next case's window must not be mistaken for this one.
    for _ in $(seq 50); do
        xdotool search --name '^Velkaro$' >/dev/null 2>&1 || break
        sleep 0.1
    done
done
echo "PASS"
