#!/bin/bash
# Type-ahead is never lost: 6,200 QSOs typed in one burst (some 80 KB, far more than the key queue
# and the terminal's buffers hold) into keylog in a real terminal (tmux) all reach the log, each with
# the call and the exchange typed, in order.
#
# Usage: keylog_typeahead.sh BUILD_DIR

NAME=keylog_typeahead
source "$(dirname "$0")/tmux_lib.bash"
cp "$(dirname "$0")/../../demo/"*.lst "$WORK/"
COUNT=6200

start_program 80 25
through_to_own_call
tm send-keys -t main C-u qq1abc Enter
step "log is not found" Enter
step "CATEGORY:" Enter
step "SENT  NR:" Enter
wait_for "Alt+H = HELP"

# The burst: call QQ<d><letters>, Tab, exchange, Enter, for every QSO; the expected log fields beside it.
python3 - "$WORK/burst" "$WORK/want" "$COUNT" <<'PY'
import sys
burst, want, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
keys, fields = [], []
for i in range(count):
    call = "QQ%d%s%s%s" % (i % 10, chr(65 + i // 676 % 26), chr(65 + i // 26 % 26), chr(65 + i % 26))
    rcvd = "%d%03d" % (1 + i % 9, i % 1000)
    keys.append(call.lower() + "\t" + rcvd + "\r")
    fields.append("%s %s" % (call, rcvd))
open(burst, "w").write("".join(keys))
open(want, "w").write("\n".join(fields) + "\n")
PY
tm load-buffer -b burst "$WORK/burst"
tm paste-buffer -b burst -d -t main

# Waits (up to 100 s) until the log holds every QSO.
for _ in $(seq 500); do
    n=$(grep -c "  SB  " "$WORK/QQ1ABC.all" 2>/dev/null)
    [ "${n:-0}" -ge "$COUNT" ] && break
    check_alive "logging the burst"
    sleep 0.2
done
tm send-keys -t main M-q
step "quit?" y
step "band files?" n
wait_for "EXITED 0"
expect_restored

# The call and the received exchange of every QSO line, in order (the exchange as the log normalises it).
awk '/  SB  / { for (i = 1; i <= NF; i++) if ($i ~ /^QQ[0-9]/) { print $i, $(i + 2); break } }' "$WORK/QQ1ABC.all" >"$WORK/got"
if ! cmp -s "$WORK/want" "$WORK/got"; then
    echo "FAIL: the log does not hold the $COUNT QSOs typed: $(wc -l <"$WORK/got") lines; first difference:"
    diff "$WORK/want" "$WORK/got" | head -5
    exit 1
fi
echo "PASS"
