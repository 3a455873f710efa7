#!/bin/bash
# The manual pages keylog(1) and qralog(1): groff and mandoc find nothing to warn about, man renders
# them without a warning, each has the sections a manual page of a command has, and each lists every
# option its program's --help lists, --init among them.
#
# Usage: manpages.sh BUILD_DIR

BUILD=${1:?usage: $0 BUILD_DIR}
SRC=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
command -v mandoc >/dev/null || fail "mandoc is not installed"
command -v groff >/dev/null || fail "groff is not installed"

for prog in keylog qralog; do
    page="$SRC/man/$prog.1"
    [ -f "$page" ] || fail "$page is missing"
    out=$(groff -ww -z -man "$page" 2>&1) && [ -z "$out" ] || fail "groff warns on $prog.1: $out"
    out=$(mandoc -T lint -W style "$page" 2>&1) && [ -z "$out" ] || fail "mandoc warns on $prog.1: $out"
    out=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) && [ -z "$out" ] || fail "man -l warns on $prog.1: $out"
    text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
        grep -qx "$section" <<<"$text" || fail "$prog.1 has no $section section"
    done
    # Every option of the usage line, and every environment setting --help names, is in the page.
    usage=$("$BUILD/$prog" --help | head -1)
    for option in $(grep -o -- '--[a-z]*' <<<"$usage"); do
        grep -qF -- "$option" <<<"$text" || fail "$prog.1 does not list $option"
    done
    for name in $("$BUILD/$prog" --help | sed -n '/^Environment:/,$p' | grep -o '[A-Z][A-Z_0-9]*[A-Z0-9]' | grep -v '^[A-Z]$' | sort -u); do
        grep -qF -- "$name" <<<"$text" || fail "$prog.1 does not name $name"
    done
done
echo "PASS"
