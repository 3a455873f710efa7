#!/bin/bash
# The voice keyer through a real sound server and the real serial device (/dev/ttyS0, or
# $KEYLOG_TEST_SERIAL) as its PTT: a private PulseAudio with a null sink (keylog plays into it through
# ALSA's pulse plugin) and a pipe source as the microphone. voice_watch.py records the sink's monitor
# and the device's RTS on one clock while keylog runs in SB in tmux with COM1 as its PTT port:
#   F1 plays F1.wav (three tones written here): the recording matches it (length within 20 ms, the
#   tones' pitches), RTS rises before it (the sound starts within 30 ms after the lead) and falls
#   after it (within 50 ms of the last sample);
#   Esc in the middle of a long message (named on row 23 while it plays) stops the sound and RTS;
#   a missing F2.wav is told on the screen and nothing sounds, RTS stays low;
#   F10 repeats F1.wav with the CQ auto-sender's pause until a key is typed;
#   Alt+T records F3.wav from the microphone, which is normalised and then plays on F3;
#   between messages keylog holds no stream; keylog itself never loads the sound server's client (ALSA's
#   plugins and the server's library are the sound process's) and stays under 8 MB resident;
#   the sound process killed during a message: RTS drops with the sound, the failure is told, and the
#   next F-key plays whole with a new sound process;
#   the sound server stopped during a message: RTS drops within a bounded wait, keylog takes keys
#   meanwhile, and once the server goes on the next message plays whole;
#   killed with SIGKILL during a message, RTS goes low.
#
# Usage: keylog_voice.sh BUILD_DIR

NAME=keylog_voice
source "$(dirname "$0")/tmux_lib.bash"
HERE=$(cd "$(dirname "$0")" && pwd)
DEVICE=${KEYLOG_TEST_SERIAL:-/dev/ttyS0}
source "$(dirname "$0")/pulse_lib.bash"
command -v flock >/dev/null 2>&1 || { echo "SKIP: flock missing"; exit 0; }
WATCH_PID=
MIC_PID=
stop_all() {
    [ -n "$WATCH_PID" ] && kill "$WATCH_PID" 2>/dev/null
    [ -n "$MIC_PID" ] && kill "$MIC_PID" 2>/dev/null
    kill "$PA_PID" 2>/dev/null
    wait 2>/dev/null
}
trap 'stop_all; cleanup' EXIT
# The null sink keylog plays into, and a pipe source the test speaks into.
pulse_start "load-module module-pipe-source source_name=keylog_mic file=$WORK/pulse/mic format=s16le rate=16000 channels=1" \
    "set-default-source keylog_mic"
export KEYLOG_VOICE=pulse KEYLOG_MIC=pulse

# The device's tests run one at a time (the other keying tests take the same lock).
exec 9>/tmp/keylog_serial_test.lock
flock 9
python3 - "$DEVICE" <<'PY' || { echo "SKIP: $DEVICE is no working serial port here"; exit 0; }
import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
fcntl.ioctl(fd, termios.TIOCMGET, struct.pack("i", 0))
PY

# Starts the watcher of the sink's monitor and RTS for one scene, named by $1.
watch_start() {
    rm -f "$WORK/$1".*
    python3 "$HERE/voice_watch.py" "$DEVICE" keylog_test.monitor "$WORK/$1" &
    WATCH_PID=$!
    for _ in $(seq 100); do
        [ -e "$WORK/$1.ready" ] && break
        kill -0 "$WATCH_PID" 2>/dev/null || { echo "FAIL: the watcher ended"; exit 1; }
        sleep 0.05
    done
    [ -e "$WORK/$1.ready" ] || { echo "FAIL: the watcher did not start"; exit 1; }
    sleep 0.3
}
# Ends the watcher; its files are complete afterwards.
watch_stop() {
    kill -TERM "$WATCH_PID"
    wait "$WATCH_PID" 2>/dev/null
    WATCH_PID=
}
# Fails unless keylog holds no stream of the sound server.
expect_no_stream() {
    sleep 0.3
    pactl list sink-inputs short | grep -q . && { echo "FAIL: a stream stays open $1"; pactl list sink-inputs; exit 1; }
    return 0
}
measure() { python3 "$HERE/voice_measure.py" "$@"; }

export KEYLOG_COM1="$DEVICE"
cp "$HERE/../../demo/Points.lst" "$HERE/../../demo/Stns.lst" "$WORK/"
printf 'F1:  CQ\r\n' >"$WORK/Texts.lst"
# F1: three tones at 44.1 kHz mono; F4: four seconds at 22.05 kHz stereo.
F1_TONES="500:250 900:250 1400:250"
measure tone "$WORK/F1.wav" 44100 1 $F1_TONES
measure tone "$WORK/F4.wav" 22050 2 700:4000
start_program 80 25
sb_through_to_own_call Down Enter
cw_new_contest
expect_no_stream "on the operating screen"

# F1: the message whole, PTT around it.
watch_start f1
tm send-keys -t main F1
sleep 1.6
watch_stop
PTT=1 measure message "$WORK/f1" 1 $F1_TONES || { echo "FAIL: F1"; exit 1; }
expect_no_stream "after F1"
# Fails when keylog's own process has loaded the sound server's client: ALSA, its plugins, the server's
# library (the sound process is the only home of them).
expect_no_sound_client() {
    local found
    found=$(grep -o -E '[^/ ]*(libasound|libpulse)[^/ ]*$' "/proc/$KEYLOG_PID/maps" | sort -u)
    [ -z "$found" ] || { echo "FAIL: keylog loaded $found $1"; exit 1; }
    echo "keylog's own process holds no sound server's client $1"
}
expect_no_sound_client "after F1"

# Esc one second into F4: the sound and PTT stop.
watch_start esc
tm send-keys -t main F4
sleep 1
wait_for "F4.wav   Esc = STOP"  # the message that plays is named on row 23 ...
tm send-keys -t main Escape
sleep 1
watch_stop
wait_gone "Esc = STOP" "after Esc"  # ... until it stops
PTT=1 measure cut "$WORK/esc" 1500 || { echo "FAIL: Esc"; exit 1; }

# A missing F2.wav: told, nothing sent.
watch_start f2
tm send-keys -t main F2
wait_for "F2.wav: no such file"
sleep 0.8
watch_stop
measure silent "$WORK/f2" || { echo "FAIL: F2 without its file"; exit 1; }

# F10 repeats F1.wav (there is no F10.wav) with the auto-sender's pause; a letter typed in the second
# pause ends it and goes to the call field.
watch_start f10
tm send-keys -t main F10
sleep 3.2
tm send-keys -t main q
sleep 1.8
watch_stop
PTT=1 PAUSE_MS=1120 measure message "$WORK/f10" 2 $F1_TONES || { echo "FAIL: F10"; exit 1; }
tm send-keys -t main Escape
expect_no_stream "after F10"

# Recording F3 from the microphone: a 1100 Hz tone the test speaks into the pipe source in real time.
python3 - "$PA/mic" <<'PY' &
import math, struct, sys, time
out = open(sys.argv[1], "wb", buffering=0)
rate, n, t = 16000, 320, time.monotonic()
i = 0
while True:
    out.write(b"".join(struct.pack("<h", int(6000 * math.sin(2 * math.pi * 1100 * (i + k) / rate))) for k in range(n)))
    i += n
    t += n / rate
    time.sleep(max(0, t - time.monotonic()))
PY
MIC_PID=$!
sleep 0.5
tm send-keys -t main M-t
wait_for "VOICE MESSAGE RECORD:"
tm send-keys -t main F3
wait_for "F3.wav"
tm send-keys -t main Enter
wait_for "REC"
sleep 1.5
watch_start review
tm send-keys -t main Enter
wait_for "Enter: keep it"
sleep 3
tm send-keys -t main Enter
wait_for "F3.wav: recorded"
watch_stop
kill "$MIC_PID"
wait "$MIC_PID" 2>/dev/null
MIC_PID=
read -r rate channels frames peak hz <<<"$(measure wavinfo "$WORK/F3.wav")"
echo "F3.wav: $rate Hz, $channels channel(s), $frames frames, peak $peak, tone $hz Hz"
[ "$rate" = 16000 ] && [ "$channels" = 1 ] || { echo "FAIL: F3.wav is not 16 kHz mono"; exit 1; }
[ "$frames" -gt 16000 ] && [ "$frames" -lt 40000 ] || { echo "FAIL: F3.wav holds $frames frames"; exit 1; }
[ "$peak" -ge 29100 ] && [ "$peak" -le 29300 ] || { echo "FAIL: F3.wav is not normalised (peak $peak)"; exit 1; }
awk -v hz="$hz" 'BEGIN { exit !(hz > 1078 && hz < 1122) }' || { echo "FAIL: F3.wav holds $hz Hz"; exit 1; }
F3_MS=$(awk -v f="$frames" 'BEGIN { printf "%.1f", f / 16.0 }')
# Heard back once, without PTT.
PTT=0 measure message "$WORK/review" 1 "1100:$F3_MS" || { echo "FAIL: the recording heard back"; exit 1; }
# F3 now plays the recording, with PTT.
watch_start f3
tm send-keys -t main F3
sleep "$(awk -v f="$frames" 'BEGIN { print f / 16000 + 0.8 }')"
watch_stop
PTT=1 measure message "$WORK/f3" 1 "1100:$F3_MS" || { echo "FAIL: F3 after its recording"; exit 1; }
expect_no_stream "after the recording"

# Idle: nothing streamed, nothing to mix.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
sleep 1
SOUND_PID=$(pgrep -P "$KEYLOG_PID" -x sidetone)
[ -n "$SOUND_PID" ] || { echo "FAIL: keylog has no sound process"; exit 1; }
k0=$(ticks "$KEYLOG_PID"); s0=$(ticks "$SOUND_PID"); t0=$(date +%s%N)
sleep 4
k1=$(ticks "$KEYLOG_PID"); s1=$(ticks "$SOUND_PID"); t1=$(date +%s%N)
kp=$(awk -v d="$((k1 - k0))" -v hz="$(getconf CLK_TCK)" -v ns="$((t1 - t0))" 'BEGIN { printf "%.2f", 100 * d / hz / (ns / 1e9) }')
sp=$(awk -v d="$((s1 - s0))" -v hz="$(getconf CLK_TCK)" -v ns="$((t1 - t0))" 'BEGIN { printf "%.2f", 100 * d / hz / (ns / 1e9) }')
echo "idle: the sound process $sp %"
awk -v k="$sp" 'BEGIN { exit !(k < 0.5) }' || { echo "FAIL: the idle sound process spends $sp %"; exit 1; }
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$KEYLOG_PID/status")
echo "idle: keylog $kp %, resident $rss kB"
awk -v k="$kp" 'BEGIN { exit !(k < 0.5) }' || { echo "FAIL: idle CPU too high"; exit 1; }
# (A sanitizer build's shadow memory alone is larger.)
grep -q "^SANITIZE:BOOL=ON" "$BUILD/CMakeCache.txt" 2>/dev/null ||
    [ "$rss" -lt 8192 ] || { echo "FAIL: keylog holds $rss kB after the messages and the recording"; exit 1; }
expect_no_sound_client "after the messages and the recording"

# The sound process killed one second into F4: RTS drops with the sound, the message is told as lost,
# and F1 then plays whole with PTT through a new sound process.
watch_start die
tm send-keys -t main F4
sleep 1
kill -KILL "$SOUND_PID"
wait_for "F4.wav: the sound device cannot play it"
sleep 0.5
watch_stop
PTT=1 measure cut "$WORK/die" 1500 || { echo "FAIL: the sound process killed during a message"; exit 1; }
watch_start again
tm send-keys -t main F1
sleep 1.6
watch_stop
PTT=1 measure message "$WORK/again" 1 $F1_TONES || { echo "FAIL: F1 after the sound process was killed"; exit 1; }
NEW_PID=$(pgrep -P "$KEYLOG_PID" -x sidetone)
[ -n "$NEW_PID" ] && [ "$NEW_PID" != "$SOUND_PID" ] || { echo "FAIL: no new sound process ($NEW_PID)"; exit 1; }
expect_no_stream "after the new sound process's message"

# The sound server stopped 0.3 s into F1: RTS drops a bounded while after the message's own end, keylog
# takes keys meanwhile; the server continued, F1 plays whole again.
watch_start stall
tm send-keys -t main F1
sleep 0.3
kill -STOP "$PA_PID"
t0=$(date +%s%N)
tm send-keys -t main Q Q 1 S T
wait_for "QQ1ST"
typed_ms=$((($(date +%s%N) - t0) / 1000000))
sleep 2
watch_stop
kill -CONT "$PA_PID"
echo "with the sound server stopped keylog showed typed keys after $typed_ms ms"
[ "$typed_ms" -lt 1000 ] || { echo "FAIL: keylog took $typed_ms ms to show keys with the server stopped"; exit 1; }
python3 - "$WORK/stall.lines" <<'PY' || { echo "FAIL: PTT with the sound server stopped"; exit 1; }
import sys
rows = [l.split() for l in open(sys.argv[1])]
rts = [(float(t), int(r)) for t, _, r in rows]
rises = [t for (t, r), (_, p) in zip(rts[1:], rts) if r == 1 and p == 0]
falls = [t for (t, r), (_, p) in zip(rts[1:], rts) if r == 0 and p == 1]
if not rises or not falls or falls[-1] < rises[0] or rts[-1][1] != 0:
    print("RTS edges: rises %s, falls %s, last %s" % (rises, falls, rts[-1]))
    sys.exit(1)
held = (falls[-1] - rises[0]) * 1000
print("PTT held %.0f ms for a message of 750 ms with the sound server stopped" % held)
# the lead, the message, the bounded wait for its report and a little room
sys.exit(0 if held < 25 + 750 + 600 + 200 else 1)
PY
tm send-keys -t main Escape
sleep 0.5
watch_start resumed
tm send-keys -t main F1
sleep 1.6
watch_stop
PTT=1 measure message "$WORK/resumed" 1 $F1_TONES || { echo "FAIL: F1 after the sound server went on"; exit 1; }

# Killed during a message: the guard drops RTS.
watch_start kill
tm send-keys -t main F4
sleep 0.7
kill -KILL "$KEYLOG_PID"
sleep 0.5
watch_stop
last=$(tail -n 1 "$WORK/kill.lines")
[ "$(grep -c ' 1$' "$WORK/kill.lines")" -ge 1 ] || { echo "FAIL: RTS never rose before the kill"; exit 1; }
[ "${last##* }" = 0 ] || { echo "FAIL: RTS stays high after SIGKILL ($last)"; exit 1; }
wait_for "EXITED 137"
echo "PASS"
