#!/bin/bash
# The exports of keylog in a real terminal (tmux, 80x25): the quit writes QQ1ABC.cbr and QQ1ABC.adi; then,
# while a second run holds the log, "keylog --export" in the same folder writes both files with every QSO
# and leaves the log, the backup and the settings file exactly as they were (same inode, size, times,
# mode and bytes), and the running program goes on logging and quits as usual. The first run has a TZ
# nine hours east of UTC, which changes nothing: its QSOs and the files' stamps are in UTC.
#
# Usage: keylog_export.sh BUILD_DIR

NAME=keylog_export
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/export_lib.bash"
cp "$(dirname "$0")/../../demo/"*.lst "$WORK/"

# Through the start-up screens to the operating screen (own call typed when given).
start_up() {
    start_program 80 25
    through_to_own_call
    if [ -n "$1" ]; then tm send-keys -t main C-u "$1" Enter; else tm send-keys -t main Enter; fi
}

PROGRAM_TZ=QQT-9 start_up qq1abc
step "log is not found" Enter
step "CATEGORY:" Enter
step "SENT  NR:" Enter
wait_for "Alt+H = HELP"
utc_before=$(date -u +%H%M)
log_first_qsos_and_quit
utc_after=$(date -u +%H%M)
for t in $(grep "^QSO: " "$WORK/QQ1ABC.cbr" | awk '{print $5}'); do
    [ "$t" = "$utc_before" ] || [ "$t" = "$utc_after" ] ||
        { echo "FAIL: a QSO at $t with TZ set, not UTC $utc_before-$utc_after"; cat "$WORK/QQ1ABC.cbr"; exit 1; }
done
[ "$(qso_lines "$WORK/QQ1ABC.cbr")" = 2 ] || { echo "FAIL: the quit's Cabrillo file lacks QSOs"; cat "$WORK/QQ1ABC.cbr"; exit 1; }
[ "$(grep -c "<EOR>" "$WORK/QQ1ABC.adi")" = 2 ] || { echo "FAIL: the quit's ADIF file lacks QSOs"; exit 1; }
grep -q "^CLAIMED-SCORE: 3"$'\r'"$" "$WORK/QQ1ABC.cbr" || { echo "FAIL: the claimed score is not the summary's 3"; exit 1; }

# A second run holds the log and logs a third QSO.
stop_server
start_up
step "CATEGORY:" Enter
step "SENT  NR:" Enter
wait_for "Sum:   2     3"
tm send-keys -t main qq4ghi Tab 3 Enter
wait_for "QQ4GHI"
sleep 0.3
expect_export_untouched 3 QQ1ABC.all QQ1ABC.bak Vel_Brod.ini
[ "$(qso_lines "$WORK/QQ1ABC.cbr")" = 3 ] || { echo "FAIL: --export missed a QSO"; cat "$WORK/QQ1ABC.cbr"; exit 1; }
grep -q "QQ4GHI" "$WORK/QQ1ABC.cbr" || { echo "FAIL: the QSO of the running program is not exported"; exit 1; }

# The running program did not notice: it logs on and quits with every file written.
tm send-keys -t main qq5jkl Tab 2 Enter
step "QQ5JKL" M-q
step "quit?" y
step "band files?" n
wait_for "EXITED 0"
expect_restored
[ "$(qso_lines "$WORK/QQ1ABC.cbr")" = 4 ] || { echo "FAIL: the second quit's Cabrillo file lacks QSOs"; exit 1; }
[ "$(grep -c "QQ5JKL" "$WORK/QQ1ABC.all")" = 1 ] || { echo "FAIL: the QSO after the export is not in the log"; exit 1; }

# --export with a TZ far from UTC stamps its ADIF file in UTC too.
utc_before=$(date -u +%Y%m%d%H)
(cd "$WORK" && TZ=QQT+11 "$PROG" --export >/dev/null) || { echo "FAIL: --export with TZ set failed"; exit 1; }
utc_after=$(date -u +%Y%m%d%H)
stamp=$(sed -n 's/^<CREATED_TIMESTAMP:15>\([0-9]*\) \([0-9][0-9]\).*/\1\2/p' "$WORK/QQ1ABC.adi")
[ "$stamp" = "$utc_before" ] || [ "$stamp" = "$utc_after" ] ||
    { echo "FAIL: --export with TZ=QQT+11 stamped $stamp, not UTC $utc_before"; exit 1; }
echo "PASS"
