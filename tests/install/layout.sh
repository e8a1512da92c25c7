# What an installation of the game holds, checked the same way for `cmake --install`, the
# README's commands and the Debian package. Source it; it expects a `fail` function.

# The game's permanent desktop id: the menu entry and the AppStream metadata are named after it.
app_id=io.github.velkaro.Velkaro

# check_installed_files ROOT BINDIR DATADIR GAMEDATADIR SOURCE: ROOT holds exactly the program
# in BINDIR, its data in GAMEDATADIR, and under DATADIR the menu entry, the AppStream metadata,
# the icons, the licence and changelog and (once the source tree has one) the manual page; the
# last two may be gzipped.
check_installed_files() {
    local root=$1 bindir=$2 datadir=$3 gamedatadir=$4 source=$5 expected actual
    expected="$bindir/velkaro
$datadir/applications/$app_id.desktop
$datadir/metainfo/$app_id.metainfo.xml
$datadir/doc/velkaro/copyright
$datadir/doc/velkaro/changelog
$datadir/icons/hicolor/128x128/apps/velkaro.png
$datadir/icons/hicolor/256x256/apps/velkaro.png
$datadir/icons/hicolor/48x48/apps/velkaro.png
$gamedatadir/Data.dat"
    [ -f "$source/packaging/velkaro.6" ] && expected+="
$datadir/man/man6/velkaro.6"
    expected=$(LC_ALL=C sort <<<"$expected")
    actual=$(cd "$root" && find . -type f -o -type l |
        sed 's|^\./||; s|^\(.*/man6/velkaro\.6\)\.gz$|\1|; s|^\(.*/doc/velkaro/changelog\)\.gz$|\1|' | LC_ALL=C sort)
    [ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"
    [ -x "$root/$bindir/velkaro" ] || fail "velkaro is not executable"
    local page changelog
    if [ -f "$source/packaging/velkaro.6" ]; then
        page=$(find "$root/$datadir/man/man6" -name 'velkaro.6*')
        # A manual page starts with its title line, gzip'd or not.
        zcat -f "$page" | cmp -s - "$source/packaging/velkaro.6" || fail "$page differs from packaging/velkaro.6"
        echo "manual page: ${page#"$root"/}"
    fi
    changelog=$(find "$root/$datadir/doc/velkaro" -name 'changelog*')
    zcat -f "$changelog" | cmp -s - "$source/packaging/changelog" || fail "$changelog differs from packaging/changelog"
    # The licence names each licence of what is installed, DEP-5 style.
    local copyright="$root/$datadir/doc/velkaro/copyright" licence
    head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not machine-readable"
    for licence in Expat Bitstream-Vera; do
        grep -qx "License: $licence" "$copyright" || fail "the copyright file has no $licence licence text"
    done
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
    local desktop="$1/$2/applications/$app_id.desktop"
    desktop-file-validate "$desktop" || fail "desktop entry is not valid"
    grep -qx 'Exec=velkaro' "$desktop" || fail "desktop entry does not run velkaro"
    grep -qx 'Icon=velkaro' "$desktop" || fail "desktop entry does not name the icon"
    grep -q '^Categories=.*Game;' "$desktop" || fail "desktop entry is not in the Game category"
    grep -q '^Comment=.' "$desktop" || fail "desktop entry has no comment"
    grep -qx 'Actions=windowed;' "$desktop" && grep -qx 'Exec=velkaro --windowed' "$desktop" ||
        fail "desktop entry has no action playing in a window"
}

# check_metainfo ROOT DATADIR VERSION SOURCE: the AppStream metadata of an installed tree
# passes appstreamcli's checks with its menu entry beside it (no error, warning or info;
# pedantic remarks are shown), and describes this release, dated as the changelog's newest
# entry, and the program it provides.
check_metainfo() {
    local root=$1 datadir=$2 version=$3 source=$4 metainfo released
    metainfo="$root/$datadir/metainfo/$app_id.metainfo.xml"
    released=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$source/packaging/changelog" | head -n 1)" +%F)
    appstreamcli validate-tree --no-net --pedantic "$root" || true
    appstreamcli validate-tree --no-net --strict "$root" >/dev/null ||
        fail "appstreamcli finds errors, warnings or infos in the installed metadata"
    grep -q "<release version=\"$version\" date=\"$released\"/>" "$metainfo" ||
        fail "the metadata has no release $version of $released: $(grep '<release ' "$metainfo")"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metadata does not launch $app_id.desktop"
    grep -q '<binary>velkaro</binary>' "$metainfo" || fail "the metadata does not provide the velkaro program"
    grep -q '<project_license>MIT AND Bitstream-Vera</project_license>' "$metainfo" ||
        fail "the metadata's project licence is not MIT AND Bitstream-Vera"
}
