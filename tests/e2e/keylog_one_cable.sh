#!/bin/bash
# One cable, as an operator who is not root: keylog keys COM1 on the real serial device while the radio
# (a serial Hamlib model) is set on the same device. A watcher holds the device and records every change
# of DTR and RTS. The radio's process comes up without the device being refused to it and its CAT bytes
# leave through the device; F1 keys DTR with RTS ahead of it; neither the radio's opens nor its reconnect
# after a SIGKILL moves a line; after the quit the operator can open the device again.
#
# Usage: keylog_one_cable.sh BUILD_DIR

NAME=keylog_one_cable
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/rig_lib.bash"
source "$(dirname "$0")/operator_lib.bash"
source "$(dirname "$0")/serial_lib.bash"

trap 'serial_stop; operator_restore; rig_stop; cleanup' EXIT
serial_watch serial_watch.py "$WORK/lines" "$WORK/changes"
sent() { cat "$WORK/changes.tx" 2>/dev/null; }
changes() { wc -l <"$WORK/changes"; }
# Fails unless no line changed after change number $1 of the record.
expect_no_change_since() {
    [ "$(changes)" = "$1" ] || { echo "FAIL: a line changed $2:"; tail -n +"$(($1 + 1))" "$WORK/changes"; exit 1; }
}
# The radio's process under keylog (RADIO_PID), once there is one that holds its port open.
wait_radio() {
    for _ in $(seq 100); do
        RADIO_PID=$(children_named "$KEYLOG_PID" hamlib-radio)
        if [ "$(echo "$RADIO_PID" | wc -w)" = 1 ] && [ "$RADIO_PID" != "${1:-}" ] &&
            ls -l "/proc/$RADIO_PID/fd" 2>/dev/null | grep -q -- "-> /dev/pts/"; then
            return 0
        fi
        sleep 0.1
    done
    echo "FAIL: no radio's process with its port open under keylog ($2): ${RADIO_PID:-none}"
    exit 1
}
# Fails unless the device has sent more CAT bytes than $1 within 5 s (the radio's process asks the radio).
expect_cat_sent() {
    for _ in $(seq 50); do
        [ "$(sent)" -gt "$1" ] && return 0
        sleep 0.1
    done
    echo "FAIL: no CAT bytes left through $DEVICE ($2): $(sent) sent"
    exit 1
}

export KEYLOG_COM1="$DEVICE" KEYLOG_RIG_MODEL=3073 KEYLOG_RIG_PORT="$DEVICE"
printf 'F1:  TEST\r\n' >"$WORK/Texts.lst"
cp "$HERE/../../demo/Points.lst" "$HERE/../../demo/Stns.lst" "$WORK/"
operator_setup "$DEVICE"
PROG=$OPERATOR_PROG
start_program 80 25
tm set-option -g escape-time 0 >/dev/null
step "Any key to continue" Space
step "Contest name" Enter
step "OPERATING" Enter
step "SB" Home Enter
step "CW PORT" Down
wait_for "COM1 $DEVICE is the radio's port too"
tm send-keys -t main Down
wait_gone "is the radio's port too" "COM2 is not the radio's port"
tm send-keys -t main Up
wait_for "COM1 $DEVICE is the radio's port too"
tm send-keys -t main Enter
wait_for "OWN CALL:"
refute "in use by another program" "the radio is no other program"
# The keyer's own open: Linux raises both lines when the device leaves speed 0 for the radio's speed, and
# the keyer drops them at once (the unit tests measure that blip exactly); nothing else may move them.
sleep 0.3
opened=$(changes)
python3 - "$WORK/changes" <<'PY' || exit 1
import sys
rows = [(int(t), d + r) for t, d, r in (l.split() for l in open(sys.argv[1]))]
for (t, s), (u, _) in zip(rows, rows[1:]):
    assert s == "00" or u - t < 3000, "a line stayed up %d us at the keyer's open" % (u - t)
assert rows[-1][1] == "00", rows[-1]
PY
cw_new_contest
[ "$(stat -c %u /proc/"$KEYLOG_PID")" = "$OPERATOR_UID" ] || { echo "FAIL: keylog does not run as the operator"; exit 1; }
wait_lines "0 0" "idle on the operating screen"
wait_radio "" "at the start"
! ls -l "/proc/$RADIO_PID/fd" | grep -q -- "-> $DEVICE\$" || { echo "FAIL: the radio's process opened $DEVICE itself"; exit 1; }
before=$(sent)
expect_cat_sent "$before" "the radio's first questions"
expect_no_change_since "$opened" "while the radio's process opened its port"

# F1 keys: RTS first, DTR at least 20 ms later, both low at the end.
tm send-keys -t main F1
wait_lines "1 1" "a key-down of F1"
wait_lines "0 0" "the end of F1"
sleep 0.2
python3 - "$WORK/changes" "$opened" <<'PY' || exit 1
import sys
rows = [l.split() for l in open(sys.argv[1])][int(sys.argv[2]) - 1:]
states = [(int(t), d + r) for t, d, r in rows]
assert states[0][1] == "00", states[0]
assert states[1][1] == "01", "RTS does not lead: %s" % states[1:3]
assert states[2][1] == "11" and states[2][0] - states[1][0] >= 20000, "lead %s" % states[1:3]
assert states[-1][1] == "00", states[-1]
# TEST: dash, dot, dot-dot-dot, dash: six key-downs
downs = sum(1 for a, b in zip(states, states[1:]) if a[1] != "11" and b[1] == "11")
assert downs == 6, "%d key-downs" % downs
PY
keyed=$(changes)

# The radio's process is killed; the new one opens its port and asks the radio again: no line moves.
kill -9 "$RADIO_PID"
old=$RADIO_PID
wait_radio "$old" "after the radio's process was killed"
expect_cat_sent "$(sent)" "the new radio's process"
sleep 0.5
expect_no_change_since "$keyed" "at the reconnect of the radio's process"
wait_lines "0 0" "after the reconnect"

tm send-keys -t main M-q
step "quit?" y
step "band files?" n
wait_for "EXITED 0"
expect_restored
expect_no_change_since "$keyed" "at the quit"
expect_operator_opens "after keylog's quit"
echo "PASS"
