# Shared by the replay scripts: the game launched in a window of the display, and the
# calendar and counts read from a screenshot. Source it after tests/e2e/common/lib.sh, with
# `game` and `out` set.

# launch NAME [OPTION...]: the game in a window, its log in $out/NAME.log; sets game_pid
# (the game's own, which SIGKILL must reach) and window.
launch() {
    local name=$1
    shift
    SDL_VIDEODRIVER=x11 "$game" -w "$@" 2>"$out/$name.log" &
    game_pid=$!
    started+=("$game_pid")
    window=$(timeout 30 xdotool search --sync --pid "$game_pid" --name '^Velkaro$' | head -n 1) ||
        fail "no Velkaro window within 30 s"
    xdotool windowfocus "$window" 2>/dev/null || true
}

# calendar SHOT OUT: the texts of the calendar, the counts and the timers along the bottom,
# in white on black: the stars behind them drift on while the game is paused.
calendar() {
    convert "$1" -crop 800x130+0+470 +repage -alpha off -fuzz 12% -fill black +opaque "$text_colour" \
        -fill white -opaque "$text_colour" "$2"
}
