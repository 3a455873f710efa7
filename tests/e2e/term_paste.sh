#!/bin/bash
# A paste is text: tmux pastes three lines (two QSOs' worth) into keylog's call field as a bracketed
# paste. Nothing is logged, and the field holds the first line's call; the paste's line ends and
# tabs never act as Enter or Tab.
#
# Usage: term_paste.sh BUILD_DIR

NAME=term_paste
source "$(dirname "$0")/tmux_lib.bash"
cp "$(dirname "$0")/../../demo/"*.lst "$WORK/"

start_program 80 25
start_new_contest
printf 'qq9qq\r\n1009\r\nqq2xyz\t10084\r\n' >"$WORK/paste"
tm load-buffer -b clip "$WORK/paste"
tm paste-buffer -p -b clip -t main
wait_for "QQ9QQ"
sleep 0.3
row=$(tm capture-pane -p -t main | sed -n 21p)
case "$row" in
    *"QQ9QQ "*) ;;
    *) echo "FAIL: the call field does not hold the first line's call: $row"; exit 1 ;;
esac
refute "QQ2XYZ" "the paste's second QSO was typed"
tm send-keys -t main Escape
tm send-keys -t main M-q
step "quit?" y
step "band files?" n
wait_for "EXITED 0"
expect_restored
if grep -q "  SB  " "$WORK/QQ1ABC.all"; then
    echo "FAIL: the paste logged a QSO:"
    grep "  SB  " "$WORK/QQ1ABC.all"
    exit 1
fi
echo "PASS"
