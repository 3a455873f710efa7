#!/usr/bin/env bash
# Idle CPU of keylog on its operating screen: the share of one core it uses over 10 s
# while nobody types (it should sleep in poll between clock ticks, well under 1 %).
#
# Usage: bench/idle_cpu.sh BUILD_DIR [SECONDS]
set -euo pipefail
BUILD=$(cd "${1:?usage: idle_cpu.sh BUILD_DIR [SECONDS]}" && pwd)
SECONDS_TO_MEASURE=${2:-10}
HERE=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
SOCKET="idle_cpu_$$"
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$WORK"' EXIT
cp "$HERE"/demo/*.lst "$WORK/"
tm new-session -d -s main -x 80 -y 25 -c "$WORK" "$BUILD/keylog"
tm set-option -g escape-time 0 >/dev/null
# Through the start-up screens to the operating screen: memory, name, operation, mode, call, log, category, number.
for keys in Space Enter Enter Enter "QQ1ABC Enter" Enter Enter Enter; do
    sleep 0.3
    tm send-keys -t main $keys
done
sleep 1
pid=$(tm display-message -p -t main '#{pane_pid}')
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep "$SECONDS_TO_MEASURE"
t1=$(ticks)
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$SECONDS_TO_MEASURE" \
    'BEGIN { printf "keylog idle CPU: %.3f %% of one core over %d s\n", 100 * d / hz / s, s }'
