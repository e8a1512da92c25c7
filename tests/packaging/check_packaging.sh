#!/usr/bin/env bash
# The manual page and the desktop menu entry as shipped: the page formats without a single
# warning from mandoc's lint or from groff, it is a page of the manual's games chapter (6), and its
# options are exactly the ones the program's --help lists; the menu entry validates, and
# each of its commands runs the program with options it understands. The licence texts of the
# package's copyright file are word for word those of LICENSE, and the font's the one Debian
# ships with DejaVu.
#
# Usage: check_packaging.sh VELKARO PACKAGING_DIR OUT_DIR
set -euo pipefail
game=$(realpath "$1")
page="$2/velkaro.6"
entry="$2/io.github.velkaro.Velkaro.desktop"
out=$(realpath -m "$3")
rm -rf "$out"
mkdir -p "$out"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Lint: every level from style up, so even a questionable macro shows.
mandoc -Tlint -W all "$page" >"$out/mandoc.log" 2>&1 || fail "mandoc -Tlint: $(cat "$out/mandoc.log")"
[ -s "$out/mandoc.log" ] && fail "mandoc -Tlint: $(cat "$out/mandoc.log")"
groff -man -Tutf8 -ww -z "$page" 2>"$out/groff.log" || fail "groff failed: $(cat "$out/groff.log")"
[ -s "$out/groff.log" ] && fail "groff warns: $(cat "$out/groff.log")"
echo "manual page: no warnings from mandoc -Tlint -W all or groff -ww"

read -r macro name section _ < <(grep -m 1 '^\.TH ' "$page")
[ "$macro $name $section" = ".TH VELKARO 6" ] || fail "title line: $macro $name $section"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS"; do
    grep -qx "\.SH $heading" "$page" || fail "no $heading section"
done

# The options the page describes (the tagged paragraphs of OPTIONS) against those --help
# lists, both ways.
page_options=$(sed -n '/^\.SH OPTIONS$/,/^\.SH /p' "$page" | grep -A1 '^\.TP$' | grep '^\.B' |
    grep -o '\\-\(\\-\)\?[A-Za-z0-9]\([A-Za-z0-9]\|\\-\)*' | sed 's/\\//g' | LC_ALL=C sort)
help_options=$("$game" --help | grep '^ *-' | grep -o -- '--\?[A-Za-z0-9][-A-Za-z0-9]*' | LC_ALL=C sort)
echo "options on the page: $(echo $page_options); in --help: $(echo $help_options)"
[ -n "$help_options" ] || fail "--help lists no options"
[ "$page_options" = "$help_options" ] || fail "the page and --help list different options:
$(diff <(echo "$help_options") <(echo "$page_options") || true)"
# The environment variables the program reads itself are described.
for variable in SDL_VIDEODRIVER ALSOFT_DRIVERS DISPLAY; do
    grep -qx "\.B $variable" "$page" || fail "$variable is not described"
done

desktop-file-validate "$entry" || fail "desktop entry is not valid"
grep -qx 'Actions=windowed;' "$entry" || fail "no windowed action"
action=$(sed -n '/^\[Desktop Action windowed\]$/,/^\[/p' "$entry")
grep -qx 'Name=Play in a window' <<<"$action" || fail "the windowed action is not named \"Play in a window\""
grep -qx 'Exec=velkaro --windowed' <<<"$action" || fail "the windowed action does not run velkaro --windowed"
# Each Exec line's options are understood by the program: followed by --help it answers 0
# (an option it does not know would give 2 first).
while IFS= read -r exec_line; do
    read -r program arguments <<<"${exec_line#Exec=}"
    [ "$program" = velkaro ] || fail "$exec_line runs $program"
    set +e
    # shellcheck disable=SC2086 # the arguments are words
    env -u DISPLAY "$game" $arguments --help >/dev/null 2>"$out/exec.log"
    code=$?
    set -e
    [ "$code" = 0 ] || fail "$exec_line: the program does not take these options: $(cat "$out/exec.log")"
    echo "menu entry: $exec_line is understood"
done < <(grep '^Exec=' "$entry")
# licence_text NAME FILE: the text under the last "License: NAME" line of a DEP-5 file (the
# licence's own paragraph comes after the files that name it), unfolded.
licence_text() {
    awk -v name="$1" '$0 == "License: " name { on = 1; text = ""; next }
        on && !/^ / { on = 0 }
        on { sub(/^ /, ""); if ($0 == ".") $0 = ""; text = text $0 "\n" }
        END { printf "%s", text }' "$2"
}
copyright="$2/copyright.in"
licence="$2/../LICENSE"
for name in Expat Bitstream-Vera; do
    licence_text "$name" "$copyright" >"$out/$name.txt"
    [ "$(wc -l <"$out/$name.txt")" -gt 10 ] || fail "no $name licence text in the copyright file"
    python3 -c 'import sys; sys.exit(sys.argv[1] not in open(sys.argv[2]).read())' "$(cat "$out/$name.txt")" "$licence" ||
        fail "the $name text of the copyright file is not the one in LICENSE"
done
dejavu=/usr/share/doc/fonts-dejavu-core/copyright
licence_text bitstream-vera "$dejavu" | cmp -s - "$out/Bitstream-Vera.txt" ||
    fail "the Bitstream-Vera text differs from the one in $dejavu"
echo "licence texts: the copyright file's match LICENSE and $dejavu"
echo "PASS"
