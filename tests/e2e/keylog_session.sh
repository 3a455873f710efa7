#!/bin/bash
# A short contest in a real terminal (tmux, 80x25): keylog starts on the sample
# files, two QSOs are typed and logged on two bands, Alt+Q quits without band
# files, and the log, the summary and the settings are on disk; the next start
# finds the log and offers the next number.
#
# Usage: keylog_session.sh BUILD_DIR

NAME=keylog_session
source "$(dirname "$0")/tmux_lib.bash"
cp "$(dirname "$0")/../../demo/"*.lst "$WORK/"


# Through the start-up screens to the operating screen.
start_up() {
    start_program 80 25
    through_to_own_call
    expect_cursor_shown "the own-call field"
    tm send-keys -t main C-u qq1abc Enter
}

start_up
step "log is not found" Enter
step "CATEGORY:" Enter
step "SENT  NR:" Enter
wait_for "Alt+H = HELP"
expect_cursor_shown "the entry line"
log_first_qsos_and_quit
expect_restored

grep -q "QQ2XYZ       1001   2005     2" "$WORK/QQ1ABC.all" || { echo "FAIL: first QSO not in the log"; cat "$WORK/QQ1ABC.all"; exit 1; }
grep -q "QQ3DEF       1002   1001     1" "$WORK/QQ1ABC.all" || { echo "FAIL: second QSO not in the log"; exit 1; }
grep -q "TOTAL SCORE: *3" "$WORK/QQ1ABC.all" || { echo "FAIL: no closing score"; exit 1; }
[ -f "$WORK/QQ1ABC.sum" ] && [ -f "$WORK/QQ1ABC.rus" ] || { echo "FAIL: summaries missing"; exit 1; }
[ ! -w "$WORK/Vel_Brod.ini" ] || [ "$(id -u)" = 0 ] || { echo "FAIL: settings left writable"; exit 1; }
head -1 "$WORK/Vel_Brod.ini" | grep -q QQ1ABC || { echo "FAIL: own call not saved"; exit 1; }

# The next start reads the log back: the totals and the next sent number are there.
stop_server
start_program 80 25
sb_through_to_own_call Enter
tm send-keys -t main Enter
step "CATEGORY:" Enter
wait_for "1003"
step "SENT  NR:" Enter
wait_for "Sum:   2     3"
tm send-keys -t main M-q
step "quit?" y
step "band files?" n
wait_for "EXITED 0"
[ "$(grep -c "TOTAL SCORE" "$WORK/QQ1ABC.all")" = 1 ] || { echo "FAIL: the log must hold one closing block"; exit 1; }
echo "PASS"
