#!/bin/bash
# A terminal that stops reading cannot hold the key down: keylog runs on a pseudo-terminal whose output
# is no longer read from some moment on (a frozen emulator, a stalled ssh link), keys a message of dashes
# on a real serial device (/dev/ttyS0, or $KEYLOG_TEST_SERIAL) and is typed at meanwhile, so its screen
# writes block. A watcher times every key-down with TIOCMGET: none lasts longer than a dash and 1 ms.
# The blocked program only holds back the next character: the key stays up until the terminal reads again.
#
# Usage: keylog_frozen_terminal.sh BUILD_DIR

NAME=keylog_frozen_terminal
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/serial_lib.bash"

trap 'serial_stop; rm -f "$WORK/freeze"; cleanup' EXIT
serial_watch key_down_watch.py "$WORK/downs"

# keylog behind the relay that can stop reading its output; the relay is named keylog for the start-up steps.
REAL_PROG=$PROG
mkdir "$WORK/bin"
printf '#!/bin/sh\nexec python3 "%s/frozen_pty.py" "%s/freeze" "%s"\n' "$HERE" "$WORK" "$REAL_PROG" >"$WORK/bin/keylog"
chmod +x "$WORK/bin/keylog"
PROG=$WORK/bin/keylog

export KEYLOG_COM1="$DEVICE"
# Sixteen zeros at 24 WpM: five 120 ms dashes each, some 14 s in all.
printf 'F1:  0000000000000000\r\n' >"$WORK/Texts.lst"
cp "$HERE/../../demo/Points.lst" "$HERE/../../demo/Stns.lst" "$WORK/"
start_program 80 25
through_to_own_call Down Enter
tm send-keys -t main C-u qq1abc Enter
step "log is not found" Enter
step "CATEGORY:" Enter
step "SENT  NR:" Enter
wait_for "Alt+H = HELP"
RELAY_PID=$(pgrep -P "$(tm display-message -p -t main '#{pane_pid}')" python3)
KEYLOG_PID=$(pgrep -P "$RELAY_PID" -x keylog)
[ -n "$KEYLOG_PID" ] || { echo "FAIL: keylog's process not found"; exit 1; }

# The message starts; after a few characters the terminal stops reading, and keys are typed (each echo
# is a screen write that now blocks) for three seconds; then the terminal reads again.
tm send-keys -t main F1
sleep 2
touch "$WORK/freeze"
for _ in $(seq 15); do
    tm send-keys -t main q
    sleep 0.2
done
filled=$(cat "$WORK/freeze.filled" 2>/dev/null)
[ -n "$filled" ] || { echo "FAIL: the relay did not fill the terminal's buffer"; exit 1; }
state=$(cat "/proc/$KEYLOG_PID/wchan" 2>/dev/null)
rm -f "$WORK/freeze"
wait_for "QQQQQQQQQQQQ"  # the keys typed reached the call-sign field
sleep 1
tm send-keys -t main Escape  # the message ends after the character in hand
sleep 2
kill -TERM $WATCH_PID
wait $WATCH_PID
tm send-keys -t main M-q
step "quit?" y
step "band files?" n
wait_for "EXITED 0"

# Every key-down at most a dash and 1 ms (from the samples that were surely high); the dashes were timed
# (at least 20 of them, their outer bounds close to 120 ms); the frozen terminal held a character back.
python3 - "$WORK/downs" "$filled" "$state" <<'PY' || exit 1
import sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
gap = int([r for r in rows if r[0] == "gaps"][0][1])
downs = [(int(a), int(b)) for a, b in (r for r in rows if r[0] != "gaps")]
if len(downs) < 20:
    sys.exit("FAIL: only %d key-downs were seen" % len(downs))
longest = max(lower for lower, _ in downs)
if longest > 121000:
    sys.exit("FAIL: a key-down lasted at least %.3f ms (a dash is 120 ms)" % (longest / 1000))
uppers = sorted(upper for _, upper in downs)
median = uppers[len(uppers) // 2]
if not 119000 <= median <= 122000:
    sys.exit("FAIL: the dashes were timed at %.3f ms, not 120 ms" % (median / 1000))
if gap < 1000000:
    sys.exit("FAIL: no character was held back (longest key-up %.3f ms): the terminal never blocked keylog "
             "(buffer filled with %s bytes, keylog waiting in %s)" % (gap / 1000, sys.argv[2], sys.argv[3]))
print("key-downs %d, longest at least %.3f ms, longest key-up %.0f ms, keylog waited in %s"
      % (len(downs), longest / 1000, gap / 1000, sys.argv[3]))
PY
echo "PASS"
