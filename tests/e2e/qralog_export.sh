#!/bin/bash
# The exports of qralog in a real terminal (tmux, 80x25): the quit writes QQ1ABC.cbr and QQ1ABC.adi; then,
# while a second run holds the log, "qralog --export" in the same folder writes both files with every QSO
# and leaves the log, the backup and the settings file exactly as they were, and the running program goes
# on logging and quits as usual.
#
# Usage: qralog_export.sh BUILD_DIR

NAME=qralog_export
PROGRAM_NAME=qralog
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/export_lib.bash"
cp "$(dirname "$0")/../../demo/Stns.lst" "$WORK/"

start_program 80 25
start_new_contest
log_first_qsos_and_quit
[ "$(qso_lines "$WORK/QQ1ABC.cbr")" = 1 ] || { echo "FAIL: the quit's Cabrillo file lacks the QSO"; cat "$WORK/QQ1ABC.cbr"; exit 1; }
grep -q "^QSO:  1800 CW .* QQ1ABC        599 001 QQ2XYZ        599 5991"$'\r'"$" "$WORK/QQ1ABC.cbr" ||
    { echo "FAIL: the QSO line is not as logged"; cat "$WORK/QQ1ABC.cbr"; exit 1; }

# A second run holds the log and logs a second QSO.
stop_server
start_program 80 25
tm set-option -g escape-time 0 >/dev/null
step "Any key to continue" Space
step "OWN CALL:" Enter
step "SENT  NR:" Enter
step "QQ2XYZ" qq3abc Tab 12 Enter
wait_for "QQ3ABC"
sleep 0.3
expect_export_untouched 2 QQ1ABC.all QQ1ABC.bak ZOR.ini
grep -q "QQ3ABC" "$WORK/QQ1ABC.adi" || { echo "FAIL: the QSO of the running program is not exported"; exit 1; }

tm send-keys -t main qq4def Tab 7 Enter
step "QQ4DEF" M-q
step "quit?" y
wait_for "EXITED 0"
expect_restored
[ "$(qso_lines "$WORK/QQ1ABC.cbr")" = 3 ] || { echo "FAIL: the second quit's Cabrillo file lacks QSOs"; exit 1; }
echo "PASS"
