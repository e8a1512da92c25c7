# Shared by the end-to-end scripts: a display of their own, the game started in it, and
# what they read from screenshots. Source it after setting `out` (a scratch folder).

# The games the program records go to the scratch folder, never the user's own.
export XDG_STATE_HOME=$out/state

fail() {
    echo "FAIL: $*" >&2
    for log in "$out"/*.log; do [ -s "$log" ] && sed "s|^|  $(basename "$log"): |" "$log" >&2; done
    exit 1
}

started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# start_display: Xvfb on a free display number.
start_display() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
    started+=($!)
    local _
    for _ in $(seq 100); do
        [ -s "$out/display" ] && break
        sleep 0.1
    done
    [ -s "$out/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$out/display")"
}

# start_wm: a window manager, which full screen needs (it also maximises every window).
start_wm() {
    matchbox-window-manager -use_titlebar no >"$out/wm.log" 2>&1 &
    started+=($!)
    sleep 1
}

# start_desktop_wm: a window manager that behaves as a desktop's does: it gives the focus to
# the window that is activated, minimises, maximises and lets windows keep their size and
# place (openbox). Returns once it manages the screen.
# Now and then openbox cannot open a display that has only just come up, and ends; it is
# then started again.
start_desktop_wm() {
    local attempt wm _
    for attempt in 1 2 3; do
        openbox --sm-disable >>"$out/wm.log" 2>&1 &
        wm=$!
        started+=("$wm")
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            kill -0 "$wm" 2>/dev/null || break
            sleep 0.1
        done
    done
    fail "openbox did not start"
}

# start_game GAME windowed|fullscreen [SECONDS]: starts GAME in the current folder (its log in
# $out/velkaro.log), ended after SECONDS (120) at the latest; sets game_pid and window.
# Windowed, space_holder is the process that holds Space and lets go 5 s after the start.
start_game() {
    if [ "$2" = windowed ]; then
        # Held while the game starts (it reads the key before opening its window);
        # xdotool lets go when its call ends.
        xdotool keydown space sleep 5 keyup space &
        space_holder=$!
        started+=("$space_holder")
        sleep 0.5
    fi
    SDL_VIDEODRIVER=x11 timeout "${3:-120}" "$1" 2>"$out/velkaro.log" &
    game_pid=$!
    started+=("$game_pid")
    window=$(timeout 30 xdotool search --sync --name '^Velkaro$' | head -n 1) || fail "no Velkaro window within 30 s"
}

# window_geometry: the game window's size and place on the screen, "WxH+X+Y".
window_geometry() {
    xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h "+" x "+" y }'
}

# shot NAME: a screenshot of the game's window in $out/NAME.png, once it shows a picture.
shot() {
    local _ mean
    for _ in $(seq 10); do
        import -window "$window" "$out/$1.png" 2>/dev/null || true
        mean=$(convert "$out/$1.png" -format '%[fx:int(mean*1000)]' info: 2>/dev/null || echo 0)
        [ "$mean" -gt 5 ] && return 0
        sleep 0.5
    done
    fail "no picture in the window for $1"
}

# near PICTURE GEOMETRY COLOUR [FUZZ%]: how many pixels inside GEOMETRY (WxH+X+Y) are
# within FUZZ of COLOUR. Everything else goes black first, so that white stars are not
# counted with the colour.
near() {
    convert "$1" -crop "$2" +repage -alpha off -fuzz "${4:-12}%" -fill black +opaque "$3" -fill white \
        -opaque "$3" -format '%[fx:int(mean*w*h+0.5)]' info:
}

# until_shot SECONDS NAME CHECK...: takes screenshot NAME until `CHECK... $out/NAME.png`
# succeeds (a fade has ended, a key has taken effect); false after SECONDS.
until_shot() {
    local seconds=$1 name=$2 from=$SECONDS
    shift 2
    while :; do
        shot "$name"
        "$@" "$out/$name.png" && return 0
        [ $((SECONDS - from)) -lt "$seconds" ] || return 1
        sleep 0.3
    done
}

# picture_rect WIDTH HEIGHT: where the game's 800 x 600 picture lies in a window of that
# size, "w h x y": as large as fits, centred, in whole pixels.
picture_rect() {
    awk -v W="$1" -v H="$2" 'BEGIN {
        s = W / 800 < H / 600 ? W / 800 : H / 600
        x = (W - 800 * s) / 2; y = (H - 600 * s) / 2
        x0 = int(x + 0.5); y0 = int(y + 0.5)
        print int(x + 800 * s + 0.5) - x0, int(y + 600 * s + 0.5) - y0, x0, y0 }'
}

# picture SHOT: the game's picture cut out of a window screenshot and brought back to
# 800 x 600, in SHOT.picture.png.
picture() {
    local w h x y
    read -r w h x y < <(picture_rect $(identify -format '%w %h\n' "$1"))
    convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -resize '800x600!' "$1.picture.png"
}

# to_window X Y: where a point of the picture is shown in the window, "x y".
to_window() {
    local w h x y
    read -r w h x y < <(picture_rect $(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'))
    awk -v px="$1" -v py="$2" -v w="$w" -v h="$h" -v x="$x" -v y="$y" \
        'BEGIN { printf "%d %d\n", x + px * w / 800 + 0.5, y + py * h / 600 + 0.5 }'
}

# picture_of SHOT: `picture`, and prints the file it wrote.
picture_of() {
    picture "$1"
    echo "$1.picture.png"
}

# find_planet PICTURE [on-white]: the middle of the largest planet on a screenshot, "x y" in
# window pixels, or nothing. Every channel of a planet's tint is at least 100 of 255, so
# even the darkest planet keeps all three channels above 15 % over most of its disc, while
# the nebula of the backdrop is blue or purple (red or green low), the texts are cyan (no
# red), and stars and orbit dashes are too thin to survive the erosion. The sun and its
# glow are left out. With on-white (the backdrop's pictures are missing and it is drawn
# white) a planet is instead where any channel is well below white.
find_planet() {
    local level=(-threshold 15%)
    [ "${2:-}" = on-white ] && level=(-threshold 85% -negate)
    convert "$1" -alpha off -separate -evaluate-sequence min "${level[@]}" -fill black -draw "circle 400,300 460,300" -morphology Erode Disk:5 \
        -define connected-components:verbose=true -connected-components 8 null: |
        awk 'NR > 1 && $5 ~ /255/ && $4 >= 30 { print $4, $3 }' | sort -rn | head -n 1 |
        awk '{ split($2, c, ","); printf "%d %d\n", c[1] + 0.5, c[2] + 0.5 }'
}

# pointer: the mouse pointer in window pixels, "x y".
pointer() {
    local X Y SCREEN WINDOW wx wy
    eval "$(xdotool getmouselocation --shell)"
    wx=$X wy=$Y
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "$((wx - X)) $((wy - Y))"
}

# pick_planet [on-white]: as a player does, pauses, looks for a planet and clicks it: the
# button goes down before P resumes the game, so the first running frame hit-tests where
# the screenshot saw the planet. Picking a planet makes the game move the pointer to the
# handle of its orbit; until that happens (no planet in view, or the click missed), it lets
# the game run a little and tries again. Sets px, py (where it clicked, in window pixels)
# and picked (tries). A test whose window shows the picture scaled sets picture_in (SHOT:
# prints the file of the picture cut out of it) and place_in (X Y of the picture: prints
# where the window shows it); both default to the window being the picture.
pick_planet() {
    local attempt planet
    for attempt in $(seq 12); do
        key p
        shot "paused-$attempt"
        planet=$(find_planet "$("${picture_in:-echo}" "$out/paused-$attempt.png")" "${1:-}")
        if [ -n "$planet" ]; then
            read -r px py < <("${place_in:-echo}" $planet)
            xdotool mousemove --window "$window" "$px" "$py" mousedown 1 keydown p sleep 0.3 keyup p mouseup 1
            sleep 0.3
            if [ "$(pointer)" != "$px $py" ]; then
                picked=$attempt
                return 0
            fi
        else
            key p
        fi
        sleep 1
    done
    return 1
}

# shape_orbit PICK MOVE [SECONDS]: picks a planet with the test's PICK and checks that its
# selected ring follows the mouse, moved with MOVE X Y (a point of the picture) to the
# top-left, where the ring is at its narrowest, and the bottom-right, where it is at its
# widest; the test's velocity_shown, narrow and wide judge the screenshots (wide may read
# small, the narrow ring's width). A planet on so wide an orbit can meet another one and
# explode while it is looked at, as the game means it to: its ring fades and the selection
# ends. Then the planet is let go if it is still held and another one is picked, three
# rounds in all; a ring that does not follow the mouse fails every round. Sets small and w
# (the ring's widths) and rounds; returns 1 with reason set when no round held. Each screen
# is waited for SECONDS (5).
shape_orbit() {
    local pick=$1 move=$2 seconds=${3:-5}
    for rounds in 1 2 3; do
        if ! "$pick"; then reason="no planet could be picked (screenshots paused-*.png)"; return 1; fi
        if ! until_shot "$seconds" picked velocity_shown; then
            reason="no \"Selected Planets Velocity\" text after picking the planet"
            return 1
        fi
        "$move" 60 60
        if until_shot "$seconds" orbit-small narrow; then
            small=$w
            "$move" 760 560
            until_shot "$seconds" orbit-wide wide && return 0
            reason="the ring is $w px wide with the mouse bottom-right, $small px top-left"
        else
            reason="the ring is $w px wide with the mouse top-left"
        fi
        echo "round $rounds: $reason; the planet is let go and another one picked"
        cp "$out/orbit-small.png" "$out/orbit-small-round$rounds.png"
        [ -f "$out/orbit-wide.png" ] && cp "$out/orbit-wide.png" "$out/orbit-wide-round$rounds.png"
        rm -f "$out/orbit-wide.png"
        shot "selected-round$rounds"
        velocity_shown "$out/selected-round$rounds.png" && xdotool click 1 && sleep 0.5
    done
    return 1
}

# key KEY...: presses each key long enough for a frame to see it.
key() {
    local k
    for k in "$@"; do xdotool keydown "$k" sleep 0.2 keyup "$k" sleep 0.2; done
}

# The texts' colour 0x00C8FF.
text_colour='rgb(0,200,255)'

# wait_exit SECONDS [FROM]: waits for the game to end by itself; sets code and elapsed, the
# seconds since FROM (a `date +%s.%N` taken before the key that ends it was sent) or since now.
wait_exit() {
    local from=${2:-$(date +%s.%N)} _
    for _ in $(seq $(($1 * 10))); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "velkaro still running $1 s later"
    set +e
    wait "$game_pid"
    code=$?
    set -e
    elapsed=$(awk -v a="$from" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
}
