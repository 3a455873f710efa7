#!/usr/bin/env bash
# keylog's figures in a real terminal (tmux, 80x25) on its operating screen:
#   idle CPU over SECONDS (it sleeps in poll between the 40 ms clock ticks),
#   resident memory, the time a burst of 1000 typed keys (100 QSOs) takes to show,
#   and how soon a lone Esc empties the call field.
#
# With RADIO=1 a rigctld with Hamlib's dummy radio runs on 127.0.0.1 and keylog reads it (the polling
# of the radio's process included in the CPU figure).
#
# Usage: [RADIO=1] bench/terminal_figures.sh BUILD_DIR [SECONDS]
set -euo pipefail
BUILD=$(cd "${1:?usage: terminal_figures.sh BUILD_DIR [SECONDS]}" && pwd)
SECONDS_TO_MEASURE=${2:-10}
HERE=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
SOCKET="figures_$$"
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
RIG_PID=
trap 'tm kill-server >/dev/null 2>&1; [ -z "$RIG_PID" ] || kill "$RIG_PID"; rm -rf "$WORK"' EXIT
if [ "${RADIO:-0}" = 1 ]; then
    RIG_PORT=$((20000 + RANDOM % 40000))
    rigctld -m 1 -T 127.0.0.1 -t "$RIG_PORT" >/dev/null 2>&1 &
    RIG_PID=$!
    sleep 0.5
    rigctl -m 2 -r "127.0.0.1:$RIG_PORT" F 14025000
    export KEYLOG_RIG_MODEL=2 KEYLOG_RIG_PORT="127.0.0.1:$RIG_PORT"
fi
cp "$HERE"/demo/*.lst "$WORK/"
tm new-session -d -s main -x 80 -y 25 -c "$WORK" "$BUILD/keylog"
tm set-option -g escape-time 0 >/dev/null
# Through the start-up screens: memory, name, operation, mode (SB), PTT port, call, log, category, number.
for keys in Space Enter Enter Enter Enter "QQ1ABC Enter" Enter Enter Enter; do
    sleep 0.3
    tm send-keys -t main $keys
done
sleep 1
pid=$(tm display-message -p -t main '#{pane_pid}')

# The radio's process beside keylog (Hamlib runs there), when a radio is set up.
radio=
for f in /proc/[0-9]*/stat; do
    awk -v p="$pid" '$2 == "(hamlib-radio)" && $4 == p { found = 1 } END { exit !found }' "$f" 2>/dev/null &&
        radio=$(basename "$(dirname "$f")")
done

# CPU time of every thread of keylog and of the radio's process in nanoseconds, and the times keylog
# went to sleep.
cpu_ns() {
    local t=0 f
    for f in /proc/"$pid"/task/*/schedstat ${radio:+/proc/$radio/task/*/schedstat}; do t=$((t + $(awk '{print $1}' "$f"))); done
    echo "$t"
}
sleeps() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
n0=$(cpu_ns); w0=$(sleeps); m0=$(awk '{print $1}' /proc/"$pid"/task/"$pid"/schedstat)
sleep "$SECONDS_TO_MEASURE"
n1=$(cpu_ns); w1=$(sleeps); m1=$(awk '{print $1}' /proc/"$pid"/task/"$pid"/schedstat)
awk -v d=$((n1 - n0)) -v s="$SECONDS_TO_MEASURE" -v w=$((w1 - w0)) \
    -v m=$((m1 - m0)) 'BEGIN { printf "idle CPU: %.3f %% of one core over %d s (%d wake-ups; the main thread %.3f %%)\n",
                          100 * d / 1e9 / s, s, w, 100 * m / 1e9 / s }'
echo "resident memory: $(awk '/VmRSS/ {print $2, $3}' "/proc/$pid/status")"
[ -z "$radio" ] || echo "the radio's process beside it: $(awk '/VmRSS/ {print $2, $3}' "/proc/$radio/status")" \
    "($(awk '/^Private/ {n += $2} END {print n}' "/proc/$radio/smaps_rollup") kB of it its own)"

# Waits until the pane shows a text; prints the seconds since start (a float).
shown_after() {
    local start=$1 text=$2
    while ! tm capture-pane -p -t main | grep -qF -- "$text"; do sleep 0.002; done
    echo "$(date +%s.%N) - $start" | bc
}

burst=$(printf 'qq2xyz\t25\r%.0s' $(seq 100))
start=$(date +%s.%N)
tm send-keys -t main -l "$burst"
echo "1000-key burst shown after: $(shown_after "$start" "Sum: 100") s"

tm send-keys -t main -l "qq3de"
sleep 0.3
start=$(date +%s.%N)
tm send-keys -t main -l "f"
echo "one key shown after (the measuring's own delay): $(shown_after "$start" "QQ3DEF") s"
sleep 0.3
start=$(date +%s.%N)
tm send-keys -t main Escape
while tm capture-pane -p -t main | grep -q "QQ3DEF  "; do sleep 0.001; done
echo "lone Esc acted after: $(echo "$(date +%s.%N) - $start" | bc) s"
