#!/bin/bash
# A terminal that cannot show the screen (TERM=dumb, an unknown TERM, one that cannot clear, no TERM)
# is refused by both programs at once: one line on standard error naming TERM and what is missing,
# exit code 2, and the contest folder exactly as it was (no file made, moved or written).
#
# Usage: term_refusal.sh BUILD_DIR

NAME=term_refusal
source "$(dirname "$0")/tmux_lib.bash"
BIN=$(dirname "$PROG")
HERE=$(cd "$(dirname "$0")/../.." && pwd)

# A contest folder in use: the lists, settings and an old log of each program.
mkdir -p "$WORK/contest" "$WORK/terminfo"
cp "$HERE"/demo/*.lst "$WORK/contest/"
printf 'QQ1ABC\r\n' >"$WORK/contest/Vel_Brod.ini"
printf 'QQ1ABC\r\n' >"$WORK/contest/ZOR.ini"
printf 'DEC.23.2026  1.8      SB  12:13  QQ2XYZ       1001   2005     2\r\n' >"$WORK/contest/QQ1ABC.all"
folder() { (cd "$WORK/contest" && stat -c "%n %y" . && ls -lA --time-style=full-iso && md5sum -- *); }
before=$(folder)

# A made-up terminal that moves the cursor but has no way to clear the screen.
printf 'qq-noclear|a terminal that cannot clear,\n\tcols#80, lines#25, cup=\\E[%%i%%p1%%d;%%p2%%dH,\n' >"$WORK/qq.ti"
tic -x -o "$WORK/terminfo" "$WORK/qq.ti" 2>/dev/null || { echo "FAIL: tic could not build the test terminal"; exit 1; }

# Runs a program with an environment in the contest folder; checks the code, the line and the folder.
refused() {
    local program=$1 environment=$2 line=$3
    cat >"$WORK/run.sh" <<SCRIPT
cd "$WORK/contest"
env $environment "$BIN/$program" 2>"$WORK/err"
echo "EXITED \$?"
exec sleep 600
SCRIPT
    start_pane 80 25 "sh $WORK/run.sh"
    wait_for "EXITED"
    wait_for "EXITED 2"
    [ "$(cat "$WORK/err")" = "$line" ] || { echo "FAIL: $program with $environment said: $(cat "$WORK/err")"; exit 1; }
    [ "$(folder)" = "$before" ] || { echo "FAIL: $program with $environment touched the folder"; folder; exit 1; }
    stop_server
}

refused keylog "TERM=dumb" \
    'the terminal "dumb" cannot show the screen: it cannot move the cursor (cup) or clear the screen (clear)'
refused qralog "TERM=dumb" \
    'the terminal "dumb" cannot show the screen: it cannot move the cursor (cup) or clear the screen (clear)'
refused qralog "TERM=qq-no-such-terminal" \
    'the terminal "qq-no-such-terminal" cannot show the screen: it has no terminfo description'
refused keylog "TERMINFO=$WORK/terminfo TERM=qq-noclear" \
    'the terminal "qq-noclear" cannot show the screen: it cannot clear the screen (clear)'
refused keylog "-u TERM" 'the terminal "" cannot show the screen: TERM is not set'
echo "PASS"
