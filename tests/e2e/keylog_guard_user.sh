#!/bin/bash
# The keying port's guard, watched, as an operator who is not root, on the real serial device: a second
# keylog is told the port is in use (the kernel's exclusive use, as operators meet it, beside the lock);
# the guard killed with SIGKILL is reaped and replaced at once; keylog killed during a key-down after
# that still leaves both lines low; and the device is left open to the next operator.
#
# Usage: keylog_guard_user.sh BUILD_DIR

NAME=keylog_guard_user
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/operator_lib.bash"
source "$(dirname "$0")/serial_lib.bash"

trap 'serial_stop; operator_restore; cleanup' EXIT
serial_watch serial_watch.py "$WORK/lines"
# The guard under keylog other than $1 (GUARD_PID), within 2 s.
wait_guard() {
    for _ in $(seq 200); do
        GUARD_PID=$(pgrep -P "$KEYLOG_PID" -x keylog-guard)
        [ "$(echo "$GUARD_PID" | wc -w)" = 1 ] && [ "$GUARD_PID" != "${1:-}" ] && return 0
        sleep 0.01
    done
    echo "FAIL: no new guard under keylog ($2): ${GUARD_PID:-none}"
    exit 1
}

export KEYLOG_COM1="$DEVICE"
printf 'F1:  PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS\r\n' >"$WORK/Texts.lst"
cp "$HERE/../../demo/Points.lst" "$HERE/../../demo/Stns.lst" "$WORK/"
mkdir "$WORK/second"
cp "$WORK/"*.lst "$WORK/second/"
operator_setup "$DEVICE"
PROG=$OPERATOR_PROG
start_program 80 25
through_to_own_call Down Enter
refute "in use by another program" "the first keylog has the port to itself"
cw_new_contest
wait_lines "0 0" "idle on the operating screen"
wait_guard "" "at the start"

# A second keylog of the operator's finds COM1 in use.
second_keylog_finds_com1_in_use "$WORK/second"
tm kill-session -t second

# The guard is killed: keylog reaps it (no zombie) and has a new one at once.
old=$GUARD_PID
kill -9 "$old"
wait_guard "$old" "after the guard was killed"
for _ in $(seq 100); do
    [ -e "/proc/$old" ] || break
    sleep 0.01
done
[ ! -e "/proc/$old" ] || { echo "FAIL: the killed guard was not reaped: $(cat "/proc/$old/stat")"; exit 1; }
refute "GUARD LOST" "a new guard was started"

# F1 keys; during a key-down keylog is killed with SIGKILL: the new guard drops the lines.
tm send-keys -t main F1
wait_lines "1 1" "a key-down of the message"
kill -9 "$KEYLOG_PID"
wait_lines "0 0" "after keylog was killed during a key-down"
for _ in $(seq 200); do
    [ -e "/proc/$GUARD_PID" ] || break
    sleep 0.01
done
expect_operator_opens "after keylog was killed and its guard ended"
echo "PASS"
