#!/bin/bash
# Both programs on a terminal that is not in UTF-8 (started with LANG=C): every byte they write is
# ASCII, their lines are drawn through the terminal's alternate character set, and every row of the
# operating screen holds its 80 cells in the very columns of the same screen in UTF-8 (nothing shifts).
#
# Usage: term_ascii.sh BUILD_DIR

NAME=term_ascii
source "$(dirname "$0")/tmux_lib.bash"
BIN=$(dirname "$PROG")
cp "$(dirname "$0")/../../demo/"*.lst "$WORK/"
LC_ALL=C.UTF-8  # this script (not the programs) reads the captures character by character

# Brings a program to its operating screen and keeps the screen, trailing spaces and all, in a file.
operating_screen() {
    local program=$1 capture=$2
    PROG="$BIN/$program"
    rm -f "$WORK"/*.all "$WORK"/*.ini "$WORK"/*.bak
    start_program 80 25
    start_new_contest
    # The screen is taken once two looks 0.2 s apart agree (the clock may tick between them).
    for _ in $(seq 20); do
        tm capture-pane -p -N -t main >"$capture"
        sleep 0.2
        tm capture-pane -p -N -t main | cmp -s - "$capture" && break
    done
    stop_server
}

# The kind of a screen character, in $kind: blank, a line or block (in UTF-8 its glyph, in ASCII an
# ACS letter, which may be text as well), or text.
kind_utf8() {
    case "$1" in
        " ") kind=blank ;;
        [─│┌┐└┘├┤┬┴┼═║╒╓╔╕╖╗╘╙╚╛╜╝╞╟╠╡╢╣╤╥╦╧╨╩╪╫╬░▒▓█▄▌▐▀■°∙]) kind=line ;;
        *) kind=text ;;
    esac
}
kind_acs() {
    case "$1" in
        " ") kind=blank ;;
        [jklmnqtuvwxa0f~]) kind=either ;;
        *) kind=text ;;
    esac
}

for program in keylog qralog; do
    operating_screen "$program" "$WORK/utf8.txt"
    OUTPUT="$WORK/bytes" PROGRAM_LANG=C operating_screen "$program" "$WORK/ascii.txt"

    [ "$(LC_ALL=C grep -c $'[\x80-\xff]' "$WORK/bytes")" = 0 ] || { echo "FAIL: $program wrote bytes outside ASCII"; exit 1; }
    grep -q $'\x0e\|\e(0' "$WORK/bytes" || { echo "FAIL: $program drew no line through the alternate character set"; exit 1; }
    mapfile -t utf8 <"$WORK/utf8.txt"
    mapfile -t ascii <"$WORK/ascii.txt"
    [ "${#ascii[@]}" = 25 ] || { echo "FAIL: $program: ${#ascii[@]} rows"; exit 1; }
    lines=0
    for row in $(seq 0 24); do
        a=${ascii[$row]} u=${utf8[$row]}
        [ "${#a}" = 80 ] && [ "${#u}" = 80 ] || { echo "FAIL: $program row $((row + 1)) is ${#a} cells (UTF-8: ${#u})"; exit 1; }
        for col in $(seq 0 79); do
            kind_utf8 "${u:col:1}"; ku=$kind
            kind_acs "${a:col:1}"; ka=$kind
            [ "$ku" = line ] && lines=$((lines + 1))
            case "$ku/$ka" in
                blank/blank | text/text | text/either | line/either) ;;
                *) echo "FAIL: $program row $((row + 1)) column $((col + 1)): '${u:col:1}' in UTF-8, '${a:col:1}' in ASCII"
                   printf '%s\n' "${ascii[@]}"; exit 1 ;;
            esac
        done
    done
    [ "$lines" -gt 100 ] || { echo "FAIL: $program: only $lines line cells compared"; exit 1; }
done
echo "PASS"
