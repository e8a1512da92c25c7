#!/usr/bin/env bash
# The real program's answers to --help, --version and arguments it does not understand:
# exit code, standard output and standard error, and that it answers without starting the
# game. Each case runs twice: without any display (the engine would log that it cannot
# open a window) and on the offscreen driver (the game would open a window there and play
# until the time limit kills it).
#
# Usage: command_line.sh VELKARO VERSION OUT_DIR
set -euo pipefail
game=$(realpath "$1")
version=$2
out=$(realpath -m "$3")
rm -rf "$out"
mkdir -p "$out/cwd"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# run ENVIRONMENT ARGS...: runs the game in an empty folder; sets code, stdout, stderr.
run() {
    local environment=$1
    shift
    set +e
    case $environment in
    no_display) (cd "$out/cwd" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        timeout 20 "$game" "$@") >"$out/stdout" 2>"$out/stderr" ;;
    offscreen) (cd "$out/cwd" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null \
        timeout 20 "$game" "$@") >"$out/stdout" 2>"$out/stderr" ;;
    esac
    code=$?
    set -e
    stdout=$(cat "$out/stdout")
    stderr=$(cat "$out/stderr")
}

usage_first='Usage: velkaro [OPTION]...'

# Each case: arguments, expected code, expected standard output, expected first line of
# standard error ('' for none). After a misuse line the usage follows on standard error.
cases=(
    "--help|0|usage|"
    "-h|0|usage|"
    "-w --help|0|usage|"
    "--help --bogus|0|usage|"
    "--version|0|velkaro $version|"
    "-f --version|0|velkaro $version|"
    "--bogus|2||velkaro: unknown option '--bogus'"
    "-x|2||velkaro: unknown option '-x'"
    "-wz|2||velkaro: unknown option '-z'"
    "--bogus --help|2||velkaro: unknown option '--bogus'"
    "--windowed=yes|2||velkaro: option '--windowed' takes no value"
    "Data.dat|2||velkaro: unexpected argument 'Data.dat'"
    "-- -w|2||velkaro: unexpected argument '-w'"
)

help_text=
for environment in no_display offscreen; do
    for entry in "${cases[@]}"; do
        IFS='|' read -r arguments want_code want_out want_err <<<"$entry"
        # shellcheck disable=SC2086 # the arguments are words
        run "$environment" $arguments
        what="velkaro $arguments ($environment)"
        [ "$code" = "$want_code" ] || fail "$what: exit code $code, not $want_code; stderr: $stderr"
        if [ "$want_out" = usage ]; then
            [ "$(head -n 1 <<<"$stdout")" = "$usage_first" ] || fail "$what: no usage on stdout: $stdout"
            [ -z "$help_text" ] && help_text=$stdout
            [ "$stdout" = "$help_text" ] || fail "$what: a different usage text"
            grep -q -- '--windowed' <<<"$stdout" && grep -q -- '--fullscreen' <<<"$stdout" ||
                fail "$what: the usage lacks an option"
        else
            [ "$stdout" = "$want_out" ] || fail "$what: stdout '$stdout', not '$want_out'"
        fi
        if [ -z "$want_err" ]; then
            # Nothing from the engine either: it was never started.
            [ -z "$stderr" ] || fail "$what: stderr not empty: $stderr"
        else
            [ "$(head -n 1 <<<"$stderr")" = "$want_err" ] || fail "$what: first stderr line: $(head -n 1 <<<"$stderr")"
            [ "$(tail -n +2 <<<"$stderr")" = "$help_text" ] || fail "$what: stderr after its first line is not the usage"
        fi
        echo "ok: $what -> $code"
    done
done

# An answer that cannot be written is not a success.
set +e
env -u DISPLAY "$game" --version >/dev/full 2>"$out/stderr"
code=$?
set -e
[ "$code" = 1 ] || fail "--version into a full disk: exit code $code, not 1"
grep -qx 'velkaro: cannot write to standard output' "$out/stderr" || fail "--version into a full disk: $(cat "$out/stderr")"
echo "ok: velkaro --version >/dev/full -> 1"

[ -z "$(ls -A "$out/cwd")" ] || fail "the program wrote into its working folder: $(ls -A "$out/cwd")"
echo "PASS"
