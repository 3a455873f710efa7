#!/bin/bash
# qralog in a real terminal (tmux, 80x25): start-up screens, one QSO, Alt+Q; the log
# with its closing block, both summaries and the settings are on disk, the terminal
# is restored, and the next start reads the log back.
#
# Usage: qralog_session.sh BUILD_DIR

NAME=qralog_session
PROGRAM_NAME=qralog
source "$(dirname "$0")/tmux_lib.bash"
cp "$(dirname "$0")/../../demo/Stns.lst" "$WORK/"


start_program 80 25
start_new_contest
log_first_qsos_and_quit
expect_restored

grep -q "QQ2XYZ       599 001 599 5991       6" "$WORK/QQ1ABC.all" || { echo "FAIL: the QSO is not in the log"; cat "$WORK/QQ1ABC.all"; exit 1; }
grep -q "TOTAL SCORE:" "$WORK/QQ1ABC.all" || { echo "FAIL: no closing block"; exit 1; }
[ -f "$WORK/QQ1ABC.sum" ] && [ -f "$WORK/QQ1ABC.rus" ] && [ -f "$WORK/ZOR.ini" ] || { echo "FAIL: quit files missing"; exit 1; }

# The next start finds the log: the QSO is back and the next number is offered.
stop_server
start_program 80 25
tm set-option -g escape-time 0 >/dev/null
step "Any key to continue" Space
step "OWN CALL:" Enter
wait_for "002"
step "SENT  NR:" Enter
wait_for "QQ2XYZ"
tm send-keys -t main M-q
step "quit?" y
wait_for "EXITED 0"
[ "$(grep -c "TOTAL SCORE" "$WORK/QQ1ABC.all")" = 1 ] || { echo "FAIL: the log must hold one closing block"; exit 1; }
echo "PASS"
