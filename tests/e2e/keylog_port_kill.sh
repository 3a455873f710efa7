#!/bin/bash
# The keying port on a real serial device (/dev/ttyS0, or $KEYLOG_TEST_SERIAL): keylog keys COM1 in
# tmux while a watcher holds the device open and reads DTR and RTS. A second keylog started meanwhile
# is told on its port screen that the port is in use and goes on as " NONE"; the first, killed with
# SIGKILL during a key-down, still leaves both lines low.
#
# Usage: keylog_port_kill.sh BUILD_DIR

NAME=keylog_port_kill
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/serial_lib.bash"

trap 'serial_stop; cleanup' EXIT
serial_watch serial_watch.py "$WORK/lines"

export KEYLOG_COM1="$DEVICE"
printf 'F1:  PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS\r\n' >"$WORK/Texts.lst"
cp "$HERE/../../demo/Points.lst" "$HERE/../../demo/Stns.lst" "$WORK/"
start_program 80 25
through_to_own_call Down Enter
refute "in use by another program" "the first keylog has the port to itself"
cw_new_contest
wait_lines "0 0" "idle on the operating screen"

# A second keylog in a folder of its own finds COM1 in use.
mkdir "$WORK/second"
cp "$WORK/"*.lst "$WORK/second/"
second_keylog_finds_com1_in_use "$WORK/second"
tm send-keys -t second Enter
wait_in second "OWN CALL:"
tm kill-session -t second

# The first keys F1; during a key-down it is killed with SIGKILL.
tm send-keys -t main F1
wait_lines "1 1" "a key-down of the message"
kill -9 "$KEYLOG_PID"
wait_lines "0 0" "after keylog was killed during a key-down"
echo "PASS"
