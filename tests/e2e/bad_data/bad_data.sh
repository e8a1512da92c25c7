#!/usr/bin/env bash
# The real game with bad data or a bare machine, started from a folder of its own (a copy of
# the program, so that it does not find the pack beside the built one):
#   no_pack         no Data.dat and no loose files
#   truncated_pack  a Data.dat cut in half
#   corrupt_files   a Data.dat whose pictures, sounds, font description and presets are damaged
#   no_sound        the complete Data.dat, but no sound device
#   no_display      no display at all
# The first four play through a short session on real X input (menu, a game, picking a
# planet and reshaping its orbit, the wheel and the speed keys, pause, Escape, Exit) and
# must end by themselves with code 0, having logged on standard error what they skipped.
# Without a display the program logs why and ends with code 0.
#
# Usage: bad_data.sh CASE VELKARO DATA_DAT INSTALLED_DATA_DIR OUTDIR
set -euo pipefail
case=$1
game_src=$(realpath "$2")
pack=$(realpath "$3")
installed=$4
out=$(realpath -m "$5")
here=$(realpath "$(dirname "$0")")
rm -rf "$out"
mkdir -p "$out/game"
. "$here/../common/lib.sh"

# The log must hold a line matching each pattern (extended regular expressions).
expect_log() {
    local pattern
    for pattern in "$@"; do
        grep -Eq "$pattern" "$out/velkaro.log" || fail "no log line matching: $pattern"
    done
}

cp "$game_src" "$out/game/velkaro"
game="$out/game/velkaro"
cd "$out/game"
export ALSOFT_DRIVERS=null
backdrop=""
case $case in
no_pack)
    # The program would still find an installed pack.
    if [ -e "$installed/Data.dat" ]; then
        echo "SKIPPED: an installed $installed/Data.dat would be found"
        exit 77
    fi
    backdrop=on-white
    ;;
truncated_pack)
    head -c "$(($(stat -c %s "$pack") / 2))" "$pack" >Data.dat
    backdrop=on-white
    ;;
corrupt_files)
    python3 "$here/make_corrupt_pack.py" "$pack" Data.dat
    ;;
no_sound)
    cp "$pack" Data.dat
    # A driver list that names no usable backend: OpenAL Soft then opens no device, as on a
    # machine without a sound card.
    export ALSOFT_DRIVERS=none
    ;;
no_display)
    cp "$pack" Data.dat
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 "$game" 2>"$out/velkaro.log"
    code=$?
    set -e
    [ "$code" = 0 ] || fail "exit code $code without a display"
    expect_log '^Cannot open a window: no display'
    echo "no display: code 0; the log says: $(grep '^Cannot open a window' "$out/velkaro.log")"
    echo "PASS"
    exit 0
    ;;
*)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac

start_display
start_game "$game" windowed
until_shot 15 menu true || fail "no picture"

# Start Game. Without the font nothing on the screens can be read: once the fades through
# black (a second each) are over, the Play screen differs from the menu where the menu's
# background covered the bodies and their rings. Compared at an eighth of the size, where
# the stars of the backdrop blur away.
small() { convert "$1" -scale 100x75 "$2"; }
differ() { # A B: pixels that differ by more than 10 %
    local n
    n=$(compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true)
    echo "${n%% *}"
}
small "$out/menu.png" "$out/menu-small.png"
unlike_menu() { # PICTURE
    small "$1" "$out/now-small.png"
    [ "$(differ "$out/menu-small.png" "$out/now-small.png")" -gt 10 ]
}
key Return
sleep 2.5
until_shot 10 play unlike_menu || fail "the Play screen did not come after Enter"

pick_planet $backdrop || fail "no planet could be picked in 12 tries (screenshots paused-*.png)"
echo "planet picked at ($px, $py) on try $picked"
# Reshape its orbit, change its speed with the wheel and the keys, release it.
xdotool mousemove --window "$window" 60 60 sleep 0.3 mousemove --window "$window" 760 560 sleep 0.3
xdotool click --repeat 3 --delay 80 4 click --repeat 2 --delay 80 5
xdotool keydown equal sleep 0.3 keyup equal keydown minus sleep 0.3 keyup minus
xdotool mousemove --window "$window" 700 400 click 1 sleep 0.3
# Pause and resume, a right click on empty space, back to the menu. The click is made in a
# corner no orbit reaches: over a planet it would pick that planet, and while a planet is
# picked Escape is not the game's key (a released planet may well circle under the pointer).
key p p
xdotool mousemove --window "$window" 2 2 sleep 0.3 click 3 sleep 0.3
key Escape
# The menu again: as it was at the start (but for the stars and the cursor).
like_menu() { ! unlike_menu "$1"; }
until_shot 10 menu-end like_menu || fail "Escape did not lead back to the menu"
xdotool keydown Down sleep 0.2 keyup Down sleep 0.2 keydown Down sleep 0.2 keyup Down sleep 0.2 keydown Return
xdotool keyup Return
wait_exit 10
echo "exit: code $code, $elapsed s after Enter on \"Exit\""
[ "$code" = 0 ] || fail "exit code $code"
awk -v e="$elapsed" 'BEGIN { exit !(e >= 0.8 && e <= 4.0) }' || fail "exit came $elapsed s after Enter"

case $case in
no_pack)
    expect_log '^Pack Data.dat not found$' '^Texture_Load: cannot find Texture.Planet.png$' \
        "^Can't find sound Media.Select.mp3$" "^Can't find music Media.Menu.mp3$" "^Can't find myFont.fnt$" \
        "^Can't find particle1.psi$"
    ;;
truncated_pack)
    expect_log '^Pack .*Data.dat is not a readable archive' '^Texture_Load: cannot find Stars.tga$' \
        "^Can't find sound Media.Explode.mp3$" "^Can't find music Media.VelkaroPlay.mp3$" "^Can't find Boom3.psi$"
    ;;
corrupt_files)
    expect_log '^Texture_Load: cannot decode Texture.Planet.png' '^Texture_Load: cannot decode myFont.png' \
        '^Sound Media.Select.mp3 could not be decoded$' '^Music Media.Menu.mp3 is not a playable MP3 file$'
    ;;
no_sound)
    expect_log '^No sound device; playing silently$'
    ! grep -Ei "can't|cannot|not a|could not" "$out/velkaro.log" || fail "data went missing"
    ;;
esac
echo "log: $(wc -l <"$out/velkaro.log") lines, e.g. $(head -n 1 "$out/velkaro.log")"
echo "PASS"
