#!/bin/bash
# A sound server that stops answering can never hold keylog: a private PulseAudio (as in
# keylog_sidetone.sh) is stopped (SIGSTOP) in the middle of a message; Esc, Alt+Q Y N then ends
# keylog within 2 s, with exit code 0 and the terminal as it was. Before that, a stop of a second
# in the middle of a message: the sidetone skips the time it missed, and its stream ends with the
# message. The server continued (SIGCONT), a new run's sidetone is on time again: every tone as long
# as its key-down, at one constant delay.
#
# Usage: keylog_sound_stall.sh BUILD_DIR

NAME=keylog_sound_stall
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/pulse_lib.bash"
HERE=$(cd "$(dirname "$0")" && pwd)

REC_PID=
FIRST_WORK=
stop_sound() {
    [ -n "$REC_PID" ] && kill "$REC_PID" 2>/dev/null
    kill -CONT "$PA_PID" 2>/dev/null
    kill "$PA_PID" 2>/dev/null
    wait 2>/dev/null
    [ -n "$FIRST_WORK" ] && rm -rf "$FIRST_WORK"
}
trap 'stop_sound; cleanup' EXIT
pulse_start
export KEYLOG_SOUND=pulse

# The lists of a run in the work directory.
prepare_lists() {
    printf 'F1:  PARIS PARIS PARIS PARIS PARIS\r\nF2:  PARIS\r\nF3:  PARIS PARIS\r\n' >"$WORK/Texts.lst"
    cp "$HERE/../../demo/Points.lst" "$HERE/../../demo/Stns.lst" "$WORK/"
}

# The first run: the server stopped for a second in the middle of a message and continued; the
# sidetone skips what it missed and its stream ends with the message, not the stall's length later.
prepare_lists
export KEYLOG_SOUND_TIMELINE="$WORK/stall.timeline"
start_program 80 25
through_to_own_call Enter
cw_new_contest
tm send-keys -t main F3
sleep 0.8
kill -STOP "$PA_PID"
sleep 1
kill -CONT "$PA_PID"
sleep 5
python3 - "$WORK/stall.timeline" <<'CHECK' || exit 1
import sys
lines = [l.split() for l in open(sys.argv[1])]
edges = [int(l[1]) for l in lines if l[0] in ("edge", "edge-ahead")]
closes = [int(l[1]) for l in lines if l[0] == "close"]
restarts = [l for l in lines if l[0] == "restart"]
late = (closes[-1] - max(edges)) / 1000.0 if closes and edges else None
print("after the stall: %d restart(s), the stream closed %s ms after the last key edge" % (len(restarts), late))
if not restarts or late is None or late > 700:
    print("FAIL: the sidetone did not skip the stall")
    sys.exit(1)
CHECK

# The server stopped in the middle of a message, then the quit.
tm send-keys -t main F1
sleep 0.8
SIDETONE_PID=$(pgrep -P "$KEYLOG_PID" -x sidetone)
[ -n "$SIDETONE_PID" ] || { echo "FAIL: keylog has no sidetone process"; exit 1; }
kill -STOP "$PA_PID"
sleep 1
tm send-keys -t main Escape
sleep 0.5
tm send-keys -t main M-q
step "quit?" y
wait_for "band files?"
t0=$(date +%s%N)
tm send-keys -t main n
for _ in $(seq 40); do
    tm capture-pane -p -t main | grep -qF "EXITED" && break
    sleep 0.05
done
t1=$(date +%s%N)
ms=$(((t1 - t0) / 1000000))
echo "the quit with the sound server stopped took $ms ms"
wait_for "EXITED 0"
[ "$ms" -le 2000 ] || { echo "FAIL: the quit took $ms ms"; exit 1; }
expect_restored
kill -0 "$SIDETONE_PID" 2>/dev/null && { echo "FAIL: the sidetone's process outlived keylog"; exit 1; }

# The server continued; a new run in a fresh directory sounds on time.
kill -CONT "$PA_PID"
stop_server
FIRST_WORK=$WORK
WORK=$(mktemp -d)
prepare_lists
export KEYLOG_SOUND_TIMELINE="$WORK/timeline"
start_program 80 25
through_to_own_call Enter
cw_new_contest
python3 "$HERE/sidetone_record.py" keylog_test.monitor "$WORK/tone.raw" "$WORK/tone.clock" &
REC_PID=$!
sleep 1
tm send-keys -t main F2
sleep 4
kill -INT "$REC_PID"
wait "$REC_PID" 2>/dev/null
REC_PID=
python3 "$HERE/sidetone_measure.py" --clock "$WORK/tone.clock" --edges "$WORK/timeline" --offset 5 "$WORK/tone.raw" 588 2 3 6 \
    40 120 120 40  40 120  40 120 40  40 40  40 40 40 || { echo "FAIL: the sidetone after the stall"; exit 1; }
tm send-keys -t main M-q
step "quit?" y
step "band files?" n
wait_for "EXITED 0"
expect_restored
echo "PASS"
