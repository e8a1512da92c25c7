# Shared by the scripts: install missing Debian packages, configure and build. Source it; it
# expects ROOT to be the repository's top folder.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
        echo "need root (or sudo) to run: $*" >&2
        return 1
    fi
}

# package_lines FILE...: one "PACKAGE [CHECK]" line per package named in the lists (see
# scripts/packages.txt), without comments and blank lines.
package_lines() {
    sed 's/#.*//' "$@" | awk 'NF { print $1, $2 }' | sort -u
}

# has_requirement CHECK: whether what the build looks for is on this system: a pkg-config
# module, a program on the PATH or a file.
has_requirement() {
    case $1 in
    pkg-config:?*) command -v pkg-config >/dev/null && pkg-config --exists "${1#pkg-config:}" ;;
    command:?*) command -v "${1#command:}" >/dev/null ;;
    file:?*) [ -e "${1#file:}" ] ;;
    *)
        echo "unknown check '$1' in the package lists" >&2
        return 2
        ;;
    esac
}

# describe_requirement CHECK: the check in words, for someone installing by hand.
describe_requirement() {
    case $1 in
    pkg-config:*) echo "pkg-config module ${1#pkg-config:}" ;;
    command:*) echo "program ${1#command:}" ;;
    file:*) echo "file ${1#file:}" ;;
    esac
}

# ensure_packages FILE...: installs every package named in the lists that is not installed
# yet. Without apt-get (not Debian or Ubuntu) nothing can be installed for the user: it checks
# what the build looks for instead and fails with the list of what is missing, by Debian name
# and by what to look for in the system's own packages.
ensure_packages() {
    local lines package check missing=() unchecked=()
    lines=$(package_lines "$@")
    if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
        while read -r package check; do
            if [ -z "$package" ]; then
                continue
            elif [ -z "$check" ]; then
                unchecked+=("$package")
            elif ! has_requirement "$check"; then
                missing+=("$package" "$(describe_requirement "$check")")
            fi
        done <<<"$lines"
        if [ ${#missing[@]} -gt 0 ]; then
            {
                echo "This system has no apt-get, so the scripts cannot install what the build needs."
                echo "Install these with the system's own package manager (Debian's name, then what the"
                echo "build looks for), then run the script again:"
                printf '  %-26s %s\n' "${missing[@]}"
                [ ${#unchecked[@]} -eq 0 ] || echo "and the equivalents of: ${unchecked[*]}"
            } >&2
            return 1
        fi
        [ ${#unchecked[@]} -eq 0 ] ||
            echo "No apt-get: everything the build looks for is here; the equivalents of ${unchecked[*]} are needed too." >&2
        return 0
    fi
    while read -r package check; do
        [ -n "$package" ] || continue
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done <<<"$lines"
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure DIR [cmake options...]: configures DIR (a new one, or again with the options).
configure() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

# build DIR [cmake options...]: configures DIR with the options, the tests and benchmarks
# and builds everything in it. Warnings are errors here: these are our own checks, not a
# player's build.
build() {
    configure "$@" -DBUILD_TESTING=ON -DVELKARO_WERROR=ON
    cmake --build "$1" -j "$(nproc)"
}

# build_fuzzers DIR [TARGET...]: configures DIR with clang, libFuzzer and the sanitizers,
# warnings as errors, and builds every fuzz target and the targets named.
build_fuzzers() {
    local dir=$1
    shift
    configure "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELKARO_FUZZ=ON \
        -DVELKARO_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DVELKARO_WERROR=ON
    cmake --build "$dir" -j "$(nproc)" --target velkaro_fuzzers "$@"
}

# fuzz_limits NAME: libFuzzer's limits for the target fuzz/NAME. Memory is bounded for every
# target, so that an input making a loader allocate far more than the largest real asset needs
# (a decompression bomb) is a finding: no block above 128 MB, no more than 512 MB in all. The
# picture and sound loaders take inputs up to 2 MB, so that a bomb fits.
fuzz_limits() {
    echo "-rss_limit_mb=512 -malloc_limit_mb=128"
    case $1 in texture | effect | stream) echo "-max_len=2097152" ;; esac
}

# run_fuzzers DIR SECONDS [RUNS]: runs each fuzz/NAME target for SECONDS (or RUNS executions,
# whichever ends first) on its seed corpus fuzz/NAME/corpus. New inputs go to DIR/corpus/NAME
# and crashes to DIR/artifacts, never into the repository. Fails when a fuzzer finds a crash.
run_fuzzers() {
    local dir=$1 seconds=$2 runs=${3:--1} corpus name log
    mkdir -p "$dir/artifacts"
    for corpus in "$ROOT"/fuzz/*/corpus; do
        name=$(basename "$(dirname "$corpus")")
        [ -x "$dir/fuzz/$name/${name}_fuzz" ] || continue
        mkdir -p "$dir/corpus/$name"
        log="$dir/${name}_fuzz.log"
        echo "-- ${name}_fuzz for ${seconds}s (log: $log)"
        # shellcheck disable=SC2046 # the limits are separate words
        if ! "$dir/fuzz/$name/${name}_fuzz" "$dir/corpus/$name" "$corpus" -max_total_time="$seconds" -runs="$runs" \
            $(fuzz_limits "$name") -artifact_prefix="$dir/artifacts/${name}-" -print_final_stats=1 >"$log" 2>&1; then
            grep -E 'ERROR|SUMMARY|Test unit written' "$log" || tail -n 20 "$log"
            return 1
        fi
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log"
    done
}

# ensure_npm: npm, which some Node.js builds bring along and Debian packages on its own.
ensure_npm() {
    command -v npm >/dev/null && return 0
    if ! command -v apt-get >/dev/null; then
        echo "This system has no apt-get, so the scripts cannot install npm; install it, then run the script again." >&2
        return 1
    fi
    echo "Installing: npm"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm
}

# build_web DIR DATAGEN [cmake options...]: configures DIR for the browser with Debian's
# emscripten and the options and builds the static site DIR/site, with the game's data made
# by the host build's generator DATAGEN.
build_web() {
    local dir=$1 datagen=$2
    shift 2
    # emscripten's JavaScript tools use Debian's Node.js modules.
    export NODE_PATH=/usr/share/nodejs
    emcmake cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKARO_DATAGEN="$datagen" "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

# test_web SITE OUTDIR: the browser tests (tests/web) on the built site, in headless
# Chromium: a whole session with mouse and keys, one with a gamepad, one on an emulated phone
# in each orientation, recorded games (a game resumed after the browser or the tab closed,
# downloaded, picked from a file), then the site as an installed web app (offline, updates,
# cut and withheld downloads); then the session path in Firefox ESR (and the words of its cover
# headless, without WebGL 2) and in WebKitGTK, each on an Xvfb display of its own;
# screenshots go to OUTDIR and OUTDIR/gamepad, OUTDIR/phone, OUTDIR/webapp, OUTDIR/firefox,
# OUTDIR/webkit, OUTDIR/replays.
test_web() {
    (cd "$ROOT/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    node "$ROOT/tests/web/session.mjs" "$1" "$2" &&
        node "$ROOT/tests/web/gamepad.mjs" "$1" "$2/gamepad" &&
        node "$ROOT/tests/web/phone.mjs" "$1" "$2/phone" &&
        node "$ROOT/tests/web/replays.mjs" "$1" "$2/replays" &&
        node "$ROOT/tests/web/webapp.mjs" "$1" "$2/webapp" &&
        node "$ROOT/tests/web/firefox.mjs" "$1" "$2/firefox" &&
        node "$ROOT/tests/web/webkit.mjs" "$1" "$2/webkit"
}
