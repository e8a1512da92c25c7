#!/usr/bin/env bash
# The scripts' package handling (ensure_packages in scripts/common.sh), on stand-ins for
# apt-get, dpkg-query and pkg-config: on Debian it installs exactly the packages not installed
# yet; without apt-get it installs nothing and stops with what to install, by Debian name and
# by what the build looks for, unless everything is there. Then the project's own lists: each
# check they name holds on this machine, where scripts/test has installed every package.
#
# Usage: packages_test.sh SOURCE_DIR OUT_DIR
set -euo pipefail
source=$1
out=$2
rm -rf "$out"
mkdir -p "$out"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Only the tools the scripts use; apt-get, dpkg-query and pkg-config come from each case.
tools="$out/tools"
mkdir -p "$tools"
for tool in bash sed awk sort grep cat env; do ln -s "$(command -v "$tool")" "$tools/$tool"; done
printf '#!/bin/sh\necho 0\n' >"$tools/id"
chmod +x "$tools/id"

cat >"$out/game.txt" <<EOF
# The game's packages.
alpha-dev       pkg-config:alpha
beta            command:beta-tool   # a program
gamma-data      file:$out/gamma.dat
delta
EOF
cat >"$out/tests.txt" <<EOF
alpha-dev       pkg-config:alpha

epsilon-dev     pkg-config:epsilon
EOF

# run_case NAME APT PRESENT...: ensure_packages on both lists, with apt-get and dpkg-query
# (APT=apt) or without (APT=none). PRESENT names what is there: module:NAME, program:NAME,
# file:NAME (in OUT_DIR), installed:PACKAGE, or no-pkg-config. Leaves the output in
# $case/output, the exit code in $code and apt-get's calls in $case/apt.log.
run_case() {
    local name=$1 apt=$2 item pkgconfig=yes
    shift 2
    case="$out/$name"
    mkdir -p "$case/bin"
    rm -f "$out/gamma.dat"
    : >"$case/modules"
    : >"$case/installed"
    for item in "$@"; do
        case $item in
        module:*) echo "${item#module:}" >>"$case/modules" ;;
        program:*) printf '#!/bin/sh\n' >"$case/bin/${item#program:}" && chmod +x "$case/bin/${item#program:}" ;;
        file:*) : >"$out/${item#file:}" ;;
        installed:*) echo "${item#installed:}" >>"$case/installed" ;;
        no-pkg-config) pkgconfig=no ;;
        esac
    done
    if [ $pkgconfig = yes ]; then
        printf '#!/bin/sh\n[ "$1" = --exists ] && grep -qx "$2" "%s"\n' "$case/modules" >"$case/bin/pkg-config"
        chmod +x "$case/bin/pkg-config"
    fi
    if [ "$apt" = apt ]; then
        printf '#!/bin/sh\necho "$*" >>"%s"\n' "$case/apt.log" >"$case/bin/apt-get"
        printf '#!/bin/sh\ngrep -qx "$3" "%s" && printf "install ok installed"\n' "$case/installed" >"$case/bin/dpkg-query"
        chmod +x "$case/bin/apt-get" "$case/bin/dpkg-query"
    fi
    set +e
    /usr/bin/env -i PATH="$tools:$case/bin" ROOT="$source" "$tools/bash" -c \
        '. "$ROOT/scripts/common.sh"; ensure_packages "$1" "$2"' - "$out/game.txt" "$out/tests.txt" >"$case/output" 2>&1
    code=$?
    set -e
}

# expect NAME CODE PATTERN...: the exit code, and each pattern (an extended regex; a leading
# ! for one that must not match) against the output, or against apt-get's calls for
# apt:PATTERN.
expect() {
    local name=$1 wanted=$2 pattern target negate
    shift 2
    [ "$code" = "$wanted" ] || fail "$name: exit code $code, not $wanted; output:
$(cat "$case/output")"
    for pattern in "$@"; do
        negate=no
        [ "${pattern:0:1}" = '!' ] && negate=yes && pattern=${pattern:1}
        target="$case/output"
        [ "${pattern:0:4}" = apt: ] && target="$case/apt.log" && pattern=${pattern:4}
        if grep -qE -- "$pattern" "$target" 2>/dev/null; then
            [ $negate = no ] || fail "$name: '$pattern' in $(basename "$target"):
$(cat "$target")"
        else
            [ $negate = yes ] || fail "$name: no '$pattern' in $(basename "$target"):
$(cat "$target" 2>/dev/null)"
        fi
    done
    echo "ok: $name"
}

# Without apt-get: what is missing, each by its Debian name and what the build looks for.
run_case no_apt_nothing_there none
expect no_apt_nothing_there 1 'no apt-get' \
    '^  alpha-dev +pkg-config module alpha$' '^  beta +program beta-tool$' \
    "^  gamma-data +file $out/gamma.dat\$" '^  epsilon-dev +pkg-config module epsilon$' \
    'equivalents of: delta$' '!^  delta'

run_case no_apt_some_there none module:alpha file:gamma.dat
expect no_apt_some_there 1 '^  beta +program beta-tool$' '^  epsilon-dev ' '!^  alpha-dev' '!^  gamma-data'

# Modules cannot be found without pkg-config, which the build needs as well.
run_case no_apt_no_pkg_config none no-pkg-config module:alpha module:epsilon program:beta-tool file:gamma.dat
expect no_apt_no_pkg_config 1 '^  alpha-dev +pkg-config module alpha$' '^  epsilon-dev ' '!^  beta' '!command not found'

run_case no_apt_everything_there none module:alpha module:epsilon program:beta-tool file:gamma.dat
expect no_apt_everything_there 0 'equivalents of delta are needed too' '!^  '

# With apt-get: the packages not installed, each once, from both lists.
run_case apt_some_installed apt installed:alpha-dev installed:delta
expect apt_some_installed 0 '^Installing: beta epsilon-dev gamma-data$' 'apt:^update -qq$' \
    'apt:^install -y -qq --no-install-recommends beta epsilon-dev gamma-data$'

run_case apt_all_installed apt installed:alpha-dev installed:beta installed:gamma-data installed:delta \
    installed:epsilon-dev
expect apt_all_installed 0 '!Installing' '!apt:.'

# The project's lists: every check is one the scripts know, and holds on this machine.
. "$source/scripts/common.sh"
lists=("$source"/scripts/packages*.txt)
checked=0
while read -r package check; do
    [ -n "$check" ] || continue
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        fail "$package is not installed here; run scripts/test, which installs every listed package"
    has_requirement "$check" || fail "$package is installed, but its check $check does not hold"
    checked=$((checked + 1))
done < <(package_lines "${lists[@]}")
[ "$checked" -gt 0 ] || fail "no checks in ${lists[*]}"
echo "ok: $checked checks of ${lists[*]##*/} hold here"
echo "PASS"
