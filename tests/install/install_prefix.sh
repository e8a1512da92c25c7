#!/usr/bin/env bash
# Installs the game into a fresh prefix, checks what lands where, validates the desktop
# entry, then starts the installed program in Xvfb from a folder that has nothing of the
# game in it: it must find its data, show the main menu and leave through "Exit" (Down,
# Down, Enter) with code 0 about one second (the fade) after Enter.
#
# Usage: install_prefix.sh BUILD_DIR OUT_DIR BINDIR DATADIR GAMEDATADIR VERSION SOURCE_DIR
set -euo pipefail
build=$1
out=$2
bindir=$3
datadir=$4
gamedatadir=$5
version=$6
source=$7
rm -rf "$out"
mkdir -p "$out"
prefix="$out/prefix"

fail() {
    echo "FAIL: $*" >&2
    [ -s "$out/velkaro.log" ] && sed 's/^/  velkaro: /' "$out/velkaro.log" >&2
    exit 1
}
. "$(dirname "$0")/layout.sh"

cmake --install "$build" --prefix "$prefix" >"$out/install.log" || fail "cmake --install failed"

check_installed_files "$prefix" "$bindir" "$datadir" "$gamedatadir" "$source"
cmp -s "$build/Data.dat" "$prefix/$gamedatadir/Data.dat" || fail "installed Data.dat differs from the build's"
check_icons "$prefix" "$datadir"
check_menu_entry "$prefix" "$datadir"
check_metainfo "$prefix" "$datadir" "$version" "$source"

# An unrelated working folder: nothing of the game in it or above it.
elsewhere=$(mktemp -d)
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$elsewhere"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
started+=($!)
for _ in $(seq 100); do
    [ -s "$out/display" ] && break
    sleep 0.1
done
[ -s "$out/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$out/display")"
export SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null

(cd "$elsewhere" && exec timeout 60 "$prefix/$bindir/velkaro") 2>"$out/velkaro.log" &
game_pid=$!
started+=("$game_pid")

timeout 30 xdotool search --sync --name '^Velkaro$' >/dev/null || fail "no Velkaro window within 30 s"

# The highlighted "Start Game" (0x00C8FF) lies in the lower half of the game's screen,
# wherever full screen places it: count its pixels there. A black screen, or a menu drawn
# without its data (no font), has none. Loading the data takes a moment after the window
# opens, so look again for a while.
highlight=0
for _ in $(seq 30); do
    sleep 0.5
    kill -0 "$game_pid" 2>/dev/null || fail "velkaro ended before any key was pressed"
    import -window root "$out/menu.png" || fail "no screenshot"
    highlight=$(convert "$out/menu.png" -gravity south -crop 100%x50%+0+0 +repage -fuzz 10% -fill black \
        +opaque '#00C8FF' -fill white -opaque '#00C8FF' -format '%[fx:round(mean*w*h)]' info:)
    [ "$highlight" -gt 100 ] && break
done
mean=$(convert "$out/menu.png" -colorspace gray -format '%[fx:round(mean*255)]' info:)
echo "menu screenshot: mean brightness $mean, $highlight highlight pixels in the lower half"
grep -i 'not found\|can.t find' "$out/velkaro.log" && fail "the installed program misses its data"
[ "$mean" -gt 5 ] || fail "the screen is black (mean $mean)"
# Text, not a screen flooded with one colour.
[ "$highlight" -gt 100 ] && [ "$highlight" -lt 20000 ] || fail "no highlighted \"Start Game\" on the menu"

# Each key is held for a few frames so that the game, which reads key states once per
# frame, sees it down.
xdotool keydown Down sleep 0.15 keyup Down sleep 0.15 keydown Down sleep 0.15 keyup Down sleep 0.3
enter_at=$(date +%s.%N)
xdotool keydown Return sleep 0.15 keyup Return

set +e
wait "$game_pid"
code=$?
set -e
elapsed=$(awk -v a="$enter_at" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
echo "installed velkaro exited with $code, $elapsed s after Enter"
[ "$code" = 0 ] || fail "exit code $code"
awk -v e="$elapsed" 'BEGIN { exit !(e >= 0.9 && e <= 4.0) }' || fail "exit came $elapsed s after Enter"
[ -z "$(ls -A "$elsewhere")" ] || fail "the program wrote into its working folder: $(ls -A "$elsewhere")"
echo "PASS"
