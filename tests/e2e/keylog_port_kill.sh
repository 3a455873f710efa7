#!/bin/bash
# The keying port on a real serial device (/dev/ttyS0, or $KEYLOG_TEST_SERIAL): keylog keys COM1 in
# tmux while a watcher holds the device open and reads DTR and RTS. A second keylog started meanwhile
# is told on its port screen that the port is in use and goes on as " NONE"; the first, killed with
# SIGKILL during a key-down, still leaves both lines low.
#
# Usage: keylog_port_kill.sh BUILD_DIR

NAME=keylog_port_kill
source "$(dirname "$0")/tmux_lib.bash"
HERE=$(cd "$(dirname "$0")" && pwd)
DEVICE=${KEYLOG_TEST_SERIAL:-/dev/ttyS0}
command -v python3 >/dev/null 2>&1 || { echo "SKIP: python3 missing"; exit 0; }
command -v flock >/dev/null 2>&1 || { echo "SKIP: flock missing"; exit 0; }

# The device's tests run one at a time (the unit tests of the port use the same lock).
exec 9>/tmp/keylog_serial_test.lock
flock 9
python3 "$HERE/serial_watch.py" "$DEVICE" "$WORK/lines" &
WATCH_PID=$!
trap 'kill $WATCH_PID 2>/dev/null; cleanup' EXIT
for _ in $(seq 100); do
    [ -s "$WORK/lines" ] && break
    kill -0 $WATCH_PID 2>/dev/null || { echo "SKIP: $DEVICE is no working serial port here"; exit 0; }
    sleep 0.05
done
[ -s "$WORK/lines" ] || { echo "FAIL: the watcher did not start"; exit 1; }
lines() { cat "$WORK/lines" 2>/dev/null; }
# Waits up to 10 s for the lines to read "DTR RTS".
wait_lines() {
    for _ in $(seq 1000); do
        [ "$(lines)" = "$1" ] && return 0
        sleep 0.01
    done
    echo "FAIL: the lines read \"$(lines)\", not \"$1\" ($2)"
    exit 1
}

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
cat >"$WORK/second/run.sh" <<SCRIPT
cd "$WORK/second"
"$PROG"
echo "EXITED \$?"
exec sleep 600
SCRIPT
tm new-session -d -s second -x 80 -y 25 "LANG=C.UTF-8 sh $WORK/second/run.sh"
step_in second "Any key to continue" Space
step_in second "Contest name" Enter
step_in second "OPERATING" Enter
step_in second "SB" Home Enter
step_in second "CW PORT" Down Enter
wait_in second "COM1 $DEVICE is in use by another program"
[ "$(lines)" = "0 0" ] || { echo "FAIL: the second keylog's open raised the lines: $(lines)"; exit 1; }
tm send-keys -t second Enter
wait_in second "OWN CALL:"
tm kill-session -t second

# The first keys F1; during a key-down it is killed with SIGKILL.
tm send-keys -t main F1
wait_lines "1 1" "a key-down of the message"
kill -9 "$KEYLOG_PID"
wait_lines "0 0" "after keylog was killed during a key-down"
echo "PASS"
