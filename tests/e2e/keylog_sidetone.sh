#!/bin/bash
# The sidetone through a real sound server: a private PulseAudio (its own runtime directory, a null
# sink, the native protocol on a socket there) that keylog reaches through ALSA's pulse plugin. The
# sink's monitor is recorded (parec, each piece stamped on the monotonic clock) while keylog keys F1 "PARIS" at 24 WpM in tmux: 14 tones,
# each as long as its key-down (+-2 ms), at 588 Hz, rising and falling in 3-6 ms (10 % to 90 %), the
# first tone of the run included, keylog under 8 MB resident meanwhile. Then, with the recording
# stopped, 5 s of idle: keylog and the server each use less than 0.5 % of a core. Then two letters of the keyboard sender sound whole.
# Every tone is laid on the monotonic clock beside the key edges keylog was given: edges that came at
# their instants keep one constant delay; edges handed over ahead (the same message played by the
# sidetone's own code) sound within 5 ms of them.
#
# Usage: keylog_sidetone.sh BUILD_DIR

NAME=keylog_sidetone
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/pulse_lib.bash"
HERE=$(cd "$(dirname "$0")" && pwd)

REC_PID=
stop_sound() {
    [ -n "$REC_PID" ] && kill "$REC_PID" 2>/dev/null
    kill "$PA_PID" 2>/dev/null
    wait 2>/dev/null
}
trap 'stop_sound; cleanup' EXIT
pulse_start
export KEYLOG_SOUND=pulse KEYLOG_SOUND_TIMELINE="$WORK/timeline"

# keylog in CW with no keying port: the sidetone alone.
printf 'F1:  PARIS\r\n' >"$WORK/Texts.lst"
cp "$HERE/../../demo/Points.lst" "$HERE/../../demo/Stns.lst" "$WORK/"
start_program 80 25
through_to_own_call Enter
cw_new_contest

# The recording runs from before the first message until well after it.
python3 "$HERE/sidetone_record.py" keylog_test.monitor "$WORK/tone.raw" "$WORK/tone.clock" &
REC_PID=$!
sleep 1
tm send-keys -t main F1
sleep 1
# While the message sounds keylog itself stays under 8 MB resident: the sound libraries live in the
# sidetone's process.
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$KEYLOG_PID/status")
echo "keylog resident while the sidetone sounds: $rss kB"
# (A sanitizer build's shadow memory alone is larger.)
grep -q "^SANITIZE:BOOL=ON" "$BUILD/CMakeCache.txt" 2>/dev/null ||
    [ "$rss" -lt 8192 ] || { echo "FAIL: keylog holds $rss kB"; exit 1; }
sleep 4
kill -INT "$REC_PID"
wait "$REC_PID" 2>/dev/null
REC_PID=

# P .--.  A .-  R .-.  I ..  S ...  at 40 ms a unit
python3 "$HERE/sidetone_measure.py" --clock "$WORK/tone.clock" --edges "$WORK/timeline" --offset 5 "$WORK/tone.raw" 588 2 3 6 \
    40 120 120 40  40 120  40 120 40  40 40  40 40 40 || { echo "FAIL: the sidetone"; exit 1; }

# Idle: nothing streamed, nothing to mix.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
sleep 1
k0=$(ticks "$KEYLOG_PID"); s0=$(ticks "$PA_PID"); t0=$(date +%s%N)
sleep 5
k1=$(ticks "$KEYLOG_PID"); s1=$(ticks "$PA_PID"); t1=$(date +%s%N)
hz=$(getconf CLK_TCK)
# Percent of a core: ticks / hz over the seconds elapsed.
pct() { awk -v d="$1" -v hz="$hz" -v ns="$((t1 - t0))" 'BEGIN { printf "%.2f", 100 * d / hz / (ns / 1e9) }'; }
kp=$(pct $((k1 - k0))); sp=$(pct $((s1 - s0)))
echo "idle: keylog $kp %, sound server $sp %"
awk -v k="$kp" -v s="$sp" 'BEGIN { exit !(k < 0.5 && s < 0.5) }' || { echo "FAIL: idle CPU too high"; exit 1; }
pactl list sink-inputs | grep -q "keylog" && { echo "FAIL: keylog holds a stream between messages"; exit 1; }

# The keyboard sender: each typed letter opens a stream of its own, and sounds whole (U - 5 ms).
python3 "$HERE/sidetone_record.py" keylog_test.monitor "$WORK/sender.raw" "$WORK/sender.clock" &
REC_PID=$!
sleep 1
tm send-keys -t main M-k
wait_for "KeyBoard sender:"
tm send-keys -t main e
sleep 1
tm send-keys -t main e
sleep 1
tm send-keys -t main Escape
wait_for "FuncKeys sender:"
sleep 1
kill -INT "$REC_PID"
wait "$REC_PID" 2>/dev/null
REC_PID=
python3 "$HERE/sidetone_measure.py" --clock "$WORK/sender.clock" --edges "$WORK/timeline" --offset 5 "$WORK/sender.raw" 588 2 3 6 35 35 || { echo "FAIL: the keyboard sender's sidetone"; exit 1; }

# Edges handed over ahead of their instants, as the keyer plans them, sound on them: each tone's
# half-level points within 5 ms of its key edges on the recording's clock, the lengths as keyed.
if [ -x "$BUILD/test_platform" ]; then
    python3 "$HERE/sidetone_record.py" keylog_test.monitor "$WORK/ahead.raw" "$WORK/ahead.clock" &
    REC_PID=$!
    sleep 1
    KEYLOG_SOUND_LIVE=1 KEYLOG_SOUND_TIMELINE="$WORK/ahead.timeline" "$BUILD/test_platform" \
        --gtest_filter=TermSoundLive.EdgesHandedOverAheadSoundOnTheirInstants >"$WORK/ahead.log" 2>&1 ||
        { echo "FAIL: the live sidetone run"; cat "$WORK/ahead.log"; exit 1; }
    sleep 0.5
    kill -INT "$REC_PID"
    wait "$REC_PID" 2>/dev/null
    REC_PID=
    python3 "$HERE/sidetone_measure.py" --clock "$WORK/ahead.clock" --edges "$WORK/ahead.timeline" --offset 5 \
        "$WORK/ahead.raw" 588 2 3 6 40 120 120 40  40 120  40 120 40  40 40  40 40 40 ||
        { echo "FAIL: the sidetone of edges handed over ahead"; exit 1; }
fi

tm send-keys -t main M-q
step "quit?" y
step "band files?" n
wait_for "EXITED 0"
expect_restored
echo "PASS"
