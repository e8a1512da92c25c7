# What an installation of the game holds, checked the same way for `cmake --install`, the
# README's commands and the Debian package. Source it; it expects a `fail` function.

# check_installed_files ROOT BINDIR DATADIR SOURCE: ROOT holds exactly the program, its
# data, the menu entry, the icons and (once the source tree has one) the manual page, which
# may be compressed.
check_installed_files() {
    local root=$1 bindir=$2 datadir=$3 source=$4 expected actual
    expected="$bindir/velkaro
$datadir/applications/velkaro.desktop
$datadir/icons/hicolor/128x128/apps/velkaro.png
$datadir/icons/hicolor/256x256/apps/velkaro.png
$datadir/icons/hicolor/48x48/apps/velkaro.png
$datadir/velkaro/Data.dat"
    [ -f "$source/packaging/velkaro.6" ] && expected+="
$datadir/man/man6/velkaro.6"
    expected=$(LC_ALL=C sort <<<"$expected")
    actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||; s|^\(.*/man6/velkaro\.6\)\.gz$|\1|' | LC_ALL=C sort)
    [ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"
    [ -x "$root/$bindir/velkaro" ] || fail "velkaro is not executable"
    if [ -f "$source/packaging/velkaro.6" ]; then
        local page
        page=$(find "$root/$datadir/man/man6" -name 'velkaro.6*')
        # A manual page starts with its title line, gzip'd or not.
        zcat -f "$page" | cmp -s - "$source/packaging/velkaro.6" || fail "$page differs from packaging/velkaro.6"
        echo "manual page: ${page#"$root"/}"
    fi
}

# check_icons ROOT DATADIR: each icon is a PNG of its size, an opaque tile with transparent
# corners.
check_icons() {
    local root=$1 datadir=$2 size icon format width height corner middle
    for size in 48 128 256; do
        icon="$root/$datadir/icons/hicolor/${size}x${size}/apps/velkaro.png"
        read -r format width height < <(identify -format '%m %w %h\n' "$icon")
        read -r corner middle < <(convert "$icon" -alpha extract -format '%[fx:p{0,0}] %[fx:mean]\n' info:)
        echo "icon $size: $format ${width}x${height}, corner alpha $corner, mean alpha $middle"
        [ "$format" = PNG ] && [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "icon $size is $format ${width}x${height}"
        awk -v c="$corner" -v m="$middle" 'BEGIN { exit !(c == 0 && m > 0.8) }' || fail "icon $size is not a tile"
    done
}

# check_menu_entry ROOT DATADIR: a valid desktop entry in the Game category that starts
# velkaro with its icon, and its second action plays in a window.
check_menu_entry() {
    local desktop="$1/$2/applications/velkaro.desktop"
    desktop-file-validate "$desktop" || fail "desktop entry is not valid"
    grep -qx 'Exec=velkaro' "$desktop" || fail "desktop entry does not run velkaro"
    grep -qx 'Icon=velkaro' "$desktop" || fail "desktop entry does not name the icon"
    grep -q '^Categories=.*Game;' "$desktop" || fail "desktop entry is not in the Game category"
    grep -q '^Comment=.' "$desktop" || fail "desktop entry has no comment"
    grep -qx 'Actions=windowed;' "$desktop" && grep -qx 'Exec=velkaro --windowed' "$desktop" ||
        fail "desktop entry has no action playing in a window"
}
