#!/bin/bash
# The voice keyer with PTT through the radio's CAT (KEYLOG_PTT=cat): a real rigctld (Hamlib's dummy
# radio) as the radio and a private PulseAudio with a null sink as the transmitter's audio input.
# voice_watch.py records the sink's monitor and cat_ptt_watch.py, a second client of rigctld, reads its
# PTT ("t") every few milliseconds, both on the monotonic clock, while keylog runs in SB in tmux:
#   F1 plays F1.wav: PTT rises before the sound (the sound a lead after the radio took it) and falls
#   after it; the port is not keyed (no port chosen);
#   Esc in the middle of a long message stops the sound and PTT;
#   the radio's process killed with SIGKILL during a message: the one started after it drops PTT;
#   keylog killed with SIGKILL during a message: PTT is 0 within a second.
#
# Usage: keylog_voice_cat.sh BUILD_DIR

NAME=keylog_voice_cat
source "$(dirname "$0")/tmux_lib.bash"
HERE=$(cd "$(dirname "$0")" && pwd)
source "$(dirname "$0")/pulse_lib.bash"
source "$(dirname "$0")/rig_lib.bash"
WATCH_PID=
PTT_PID=
stop_all() {
    [ -n "$WATCH_PID" ] && kill "$WATCH_PID" 2>/dev/null
    [ -n "$PTT_PID" ] && kill "$PTT_PID" 2>/dev/null
    kill "$PA_PID" 2>/dev/null
    rig_stop
    wait 2>/dev/null
}
trap 'stop_all; cleanup' EXIT
pulse_start
rig_start
export KEYLOG_VOICE=pulse KEYLOG_PTT=cat KEYLOG_RIG_MODEL=2 KEYLOG_RIG_PORT="127.0.0.1:$RIG_PORT"

# The PTT of the dummy radio now, as a second client reads it.
ptt_now() { rigctl -m 2 -r "127.0.0.1:$RIG_PORT" t 2>/dev/null | tail -n 1; }

# Starts the watchers of the sink's monitor and of the radio's PTT for one scene, named by $1.
watch_start() {
    rm -f "$WORK/$1".* "$WORK/$1-ptt".*
    python3 "$HERE/voice_watch.py" - keylog_test.monitor "$WORK/$1" &
    WATCH_PID=$!
    python3 "$HERE/cat_ptt_watch.py" "$RIG_PORT" "$WORK/$1-ptt" &
    PTT_PID=$!
    for _ in $(seq 100); do
        [ -e "$WORK/$1.ready" ] && [ -e "$WORK/$1-ptt.ready" ] && break
        kill -0 "$WATCH_PID" 2>/dev/null && kill -0 "$PTT_PID" 2>/dev/null || { echo "FAIL: a watcher ended"; exit 1; }
        sleep 0.05
    done
    [ -e "$WORK/$1.ready" ] && [ -e "$WORK/$1-ptt.ready" ] || { echo "FAIL: the watchers did not start"; exit 1; }
    sleep 0.3
}
# Ends the watchers; the radio's PTT becomes the scene's lines for voice_measure.py.
watch_stop() {
    kill -TERM "$WATCH_PID" "$PTT_PID"
    wait "$WATCH_PID" "$PTT_PID" 2>/dev/null
    WATCH_PID= PTT_PID=
    cp "$WORK/$1-ptt.lines" "$WORK/$1.lines"
}
measure() { python3 "$HERE/voice_measure.py" "$@"; }
# Hamlib's set_ptt against rigctld takes its own time: a round trip for the answer the sound follows,
# and after a release a pause of Hamlib's own (50 ms, for the relays of some interfaces) that rigctld
# holds its radio through, so the watcher, a second client, sees the release only after it.
export RADIO_MS=120

cp "$HERE/../../demo/Points.lst" "$HERE/../../demo/Stns.lst" "$WORK/"
printf 'F1:  CQ\r\n' >"$WORK/Texts.lst"
F1_TONES="500:250 900:250 1400:250"
measure tone "$WORK/F1.wav" 44100 1 $F1_TONES
measure tone "$WORK/F4.wav" 22050 1 700:4000
start_program 80 25
sb_through_to_own_call Enter
cw_new_contest
wait_row 11 "kHz"
expect_hamlib_beside
[ "$(ptt_now)" = 0 ] || { echo "FAIL: the radio is keyed before any message"; exit 1; }

# F1: the message whole, the radio's PTT around it.
watch_start f1
tm send-keys -t main F1
sleep 1.8
watch_stop f1
PTT=1 measure message "$WORK/f1" 1 $F1_TONES || { echo "FAIL: F1"; exit 1; }
refute "PTT" "after F1"

# Esc one second into F4: the sound and PTT stop.
watch_start esc
tm send-keys -t main F4
sleep 1
tm send-keys -t main Escape
sleep 1
watch_stop esc
PTT=1 measure cut "$WORK/esc" 1500 || { echo "FAIL: Esc"; exit 1; }

# The radio's process killed one second into F4: the next one drops PTT (it is started a second
# later) while the sound goes on.
watch_start crash
tm send-keys -t main F4
sleep 1
[ "$(ptt_now)" = 1 ] || { echo "FAIL: F4 did not key the radio"; exit 1; }
kill -KILL "$RADIO_PID"
t0=$(date +%s%N)
for _ in $(seq 40); do
    [ "$(ptt_now)" = 0 ] && break
    sleep 0.1
done
ms=$((($(date +%s%N) - t0) / 1000000))
[ "$(ptt_now)" = 0 ] || { echo "FAIL: the radio stays keyed ${ms} ms after its process was killed"; exit 1; }
echo "the radio's process killed: PTT dropped after ${ms} ms"
sleep 3
watch_stop crash
expect_hamlib_beside
tail -n 1 "$WORK/crash.lines" | grep -q ' 0$' || { echo "FAIL: PTT rose again after the crash"; cat "$WORK/crash.lines"; exit 1; }

# Killed during a message: the radio's process sees keylog's end and drops PTT within a second.
tm send-keys -t main F4
for _ in $(seq 20); do
    [ "$(ptt_now)" = 1 ] && break
    sleep 0.05
done
[ "$(ptt_now)" = 1 ] || { echo "FAIL: F4 did not key the radio"; exit 1; }
sleep 0.5
kill -KILL "$KEYLOG_PID"
t0=$(date +%s%N)
for _ in $(seq 20); do
    [ "$(ptt_now)" = 0 ] && break
    sleep 0.05
done
ms=$((($(date +%s%N) - t0) / 1000000))
[ "$(ptt_now)" = 0 ] || { echo "FAIL: the radio stays keyed ${ms} ms after SIGKILL of keylog"; exit 1; }
echo "keylog killed: PTT dropped after ${ms} ms"
[ "$ms" -lt 1000 ] || { echo "FAIL: PTT dropped only ${ms} ms after SIGKILL"; exit 1; }
expect_radio_gone
wait_for "EXITED 137"
echo "PASS"
