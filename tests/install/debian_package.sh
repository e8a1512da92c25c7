#!/usr/bin/env bash
# Builds the Debian package with CPack and checks its name, its files in the games layout and
# its dependencies, which dpkg-shlibdeps computes from the libraries the program links; then
# Debian's own checker, lintian, must find no error and no warning, and no info beyond the
# ones listed below; the AppStream metadata passes appstreamcli.
#
# Usage: debian_package.sh BUILD_DIR OUT_DIR VERSION SOURCE_DIR BINDIR
set -euo pipefail
build=$1
out=$2
version=$3
source=$4
bindir=$5
# CPack refuses to pack a build whose program looks for its data elsewhere than /usr.
if [ "$bindir" != games ]; then
    echo "SKIPPED: the build puts the program in $bindir: a Debian package is made from a build configured with -DCMAKE_INSTALL_PREFIX=/usr"
    exit 77
fi
rm -rf "$out"
mkdir -p "$out"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
. "$(dirname "$0")/layout.sh"

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    fail "cpack failed"
}
deb="$out/velkaro_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$out")"

field() { dpkg-deb -f "$deb" "$1"; }
echo "package: $(field Package) $(field Version) $(field Architecture), section $(field Section)"
echo "depends: $(field Depends)"
[ "$(field Package)" = velkaro ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version)"
[ "$(field Section)" = games ] || fail "section $(field Section)"

# Each library the program links, by the Debian package that ships it (names carry an ABI
# suffix: libsdl2-2.0-0, libopenal1, ...).
names=$(field Depends | tr ',' '\n' | awk '{ print $1 }')
# libgl1 is the one added by hand: SDL loads OpenGL at run time.
for lib in libc6 libstdc++6 libsdl2 libopenal libmpg123 libphysfs libepoxy libx11 libgl1; do
    grep -q "^$lib" <<<"$names" || fail "Depends lacks $lib"
done
# Nothing the program does not load at run time: no development packages, no test tools.
grep -q -- '-dev$\|gtest\|xvfb\|xdotool' <<<"$names" && fail "Depends names build or test packages"

listing=$(dpkg-deb -c "$deb")
mkdir "$out/unpacked"
dpkg-deb -x "$deb" "$out/unpacked"
check_installed_files "$out/unpacked" usr/games usr/share usr/share/games/velkaro "$source"
check_metainfo "$out/unpacked" usr/share "$version" "$source"
cmp -s "$build/packaging/copyright" "$out/unpacked/usr/share/doc/velkaro/copyright" ||
    fail "packed copyright file differs from the build's"
# Everything under /usr, owned by root, the program stripped and executable.
awk '$2 != "root/root" { exit 1 }' <<<"$listing" || fail "files not owned by root"
grep -q '^-rwxr-xr-x .* \./usr/games/velkaro$' <<<"$listing" || fail "velkaro is not executable"
kind=$(file -b "$out/unpacked/usr/games/velkaro")
echo "program: $kind"
grep -q '^ELF 64-bit .*, stripped$' <<<"$kind" || fail "velkaro is not a stripped 64-bit program"
cmp -s "$build/Data.dat" "$out/unpacked/usr/share/games/velkaro/Data.dat" || fail "packed Data.dat differs from the build's"
# The manual page and the changelog gzipped as Debian wants them: highest level (extra flags
# 02), neither the file's name nor a time stamp inside (flags and time 0).
for file in usr/share/man/man6/velkaro.6.gz usr/share/doc/velkaro/changelog.gz; do
    header=$(od -An -tx1 -N9 "$out/unpacked/$file" | tr -d ' \n')
    [ "$header" = 1f8b08000000000002 ] || fail "$file header $header: not gzip -9n"
done

# Debian's checker with its default profile. The program is built without
# -D_FORTIFY_SOURCE (Debian's own builds add it through dpkg-buildflags), the one info left.
allowed_infos='hardening-no-fortify-functions'
lintian --tag-display-limit 0 -I "$deb" >"$out/lintian.log" 2>"$out/lintian.err" || {
    cat "$out/lintian.log" "$out/lintian.err" >&2
    fail "lintian failed"
}
echo "lintian:"
sed 's/^/  /' "$out/lintian.log"
grep -q '^[EW]: ' "$out/lintian.log" && fail "lintian reports errors or warnings"
unexpected=$(awk '/^[^EW]: / { print $3 }' "$out/lintian.log" | grep -vx "$allowed_infos" || true)
[ -z "$unexpected" ] || fail "lintian reports new tags: $unexpected"
echo "PASS"
