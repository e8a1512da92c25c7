#!/usr/bin/env bash
# Runs the README's Install commands as written, block after block, in a copy of the checkout
# that holds only what a clone holds, as a player would type them there. Without root: `sudo
# cmake --install` installs into a folder of the test's own, `sudo apt-get install` only
# simulates, `sudo apt-get remove` must name a package built on the way, any other use of sudo
# fails the test. The `velkaro` typed at the end starts the installed program on the
# offscreen driver until its first frame (the preloaded first-frame library ends it there).
# Then the installation must hold the program, its data, the menu entry and the icons.
#
# Usage: readme_install.sh SOURCE_DIR OUT_DIR FIRST_FRAME_LIBRARY BINDIR DATADIR GAMEDATADIR VERSION
set -euo pipefail
source=$1
out=$2
first_frame=$3
bindir=$4
datadir=$5
gamedatadir=$6
version=$7
rm -rf "$out"
mkdir -p "$out"
prefix="$out/prefix"
checkout="$out/checkout"

fail() {
    echo "FAIL: $*" >&2
    [ -s "$out/velkaro.log" ] && sed 's/^/  velkaro: /' "$out/velkaro.log" >&2
    exit 1
}
. "$(dirname "$0")/layout.sh"

# The Install section's shell blocks, one file each.
awk -v dir="$out" '
    /^## / { inside = ($0 == "## Install") }
    inside && /^```sh$/ { block++; file = dir "/block" block ".sh"; printf "" >file; next }
    file && /^```$/ { close(file); file = ""; next }
    file { print >>file }
' "$source/README.md"
blocks=("$out"/block*.sh)
[ -f "${blocks[0]}" ] || fail "the README has no \`\`\`sh block under \"## Install\""

# What a clone holds: the tracked files as they are now and new ones not ignored; no build
# folder.
mkdir -p "$checkout"
git -C "$source" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
        [ -e "$source/$file" ] && printf '%s\0' "$file"
    done | tar -C "$source" --null -T - -cf - | tar -C "$checkout" -xf -
[ -f "$checkout/CMakeLists.txt" ] || fail "no copy of the checkout"

cat >"$out/prelude.sh" <<EOF
prefix='$prefix'
bindir='$bindir'
out='$out'
first_frame='$first_frame'
EOF
cat >>"$out/prelude.sh" <<'EOF'
sudo() {
    case "$*" in
    "cmake --install "*) "$@" --prefix "$prefix" ;;
    "apt-get install "*)
        shift
        apt-get --simulate -o Debug::NoLocking=1 "$@"
        ;;
    "apt-get remove "*)
        # Nothing was installed to remove: the names must be those of packages built here.
        local built name
        built=$(find . -name '*.deb' -exec dpkg-deb -f {} Package \;)
        for name in "${@:3}"; do
            grep -qx -- "$name" <<<"$built" || {
                echo "no package named $name was built (built: $built)" >&2
                return 1
            }
        done
        ;;
    *)
        echo "the README test cannot run this without root: sudo $*" >&2
        return 1
        ;;
    esac
}
velkaro() {
    local program
    program=$(PATH="$prefix/$bindir:$PATH" type -P velkaro) || return 1
    [ "$program" = "$prefix/$bindir/velkaro" ] || {
        echo "velkaro is $program, not the installed one" >&2
        return 1
    }
    SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null VELKARO_FIRST_FRAME_FILE="$out/first_frame" \
        timeout 60 env LD_PRELOAD="$first_frame" "$program" "$@" 2>"$out/velkaro.log"
}
EOF

for block in "${blocks[@]}"; do
    name=$(basename "$block" .sh)
    echo "== $name"
    sed 's/^/  /' "$block"
    started=$(date +%s)
    (cd "$checkout" && bash -e -o pipefail -c ". '$out/prelude.sh'; . '$block'") >"$out/$name.log" 2>&1 || {
        tail -n 30 "$out/$name.log" >&2
        fail "$name of the README's Install section failed"
    }
    echo "   ran in $(($(date +%s) - started)) s"
done

[ -s "$out/first_frame" ] || fail "the README's commands never start the installed velkaro up to its first frame"
grep -iE "can't|cannot|not found|not a readable" "$out/velkaro.log" && fail "the installed program did not start cleanly"
echo "the installed velkaro showed its first frame on the offscreen driver"
check_installed_files "$prefix" "$bindir" "$datadir" "$gamedatadir" "$checkout"
check_icons "$prefix" "$datadir"
check_menu_entry "$prefix" "$datadir"
check_metainfo "$prefix" "$datadir" "$version" "$checkout"
rm -rf "$checkout"
echo "PASS"
