#!/bin/bash
# One program per log, in real terminals (tmux): a keylog logs in a folder, a second keylog started in
# the same folder with the same call refuses with its line and exit code 3, and the first one's log is
# untouched and goes on taking QSOs; then the same for qralog.
#
# Usage: two_copies.sh BUILD_DIR

NAME=two_copies
source "$(dirname "$0")/tmux_lib.bash"
BIN="$(cd "$BUILD" && pwd)"

# Starts a program in a session of its own in the folder; its standard error goes to a file.
start_copy() {
    local session=$1 program=$2
    cat >"$WORK/$session.sh" <<SCRIPT
cd "$WORK"
"$BIN/$program" 2>"$WORK/$session.err"
echo "EXITED \$?"
exec sleep 600
SCRIPT
    local tries=0
    until tm new-session -d -s "$session" -x 80 -y 25 "LANG=C.UTF-8 sh $WORK/$session.sh"; do
        tries=$((tries + 1))
        [ "$tries" -lt 10 ] || { echo "FAIL: tmux did not start"; exit 1; }
        sleep 0.2
    done
    tm set-option -g default-terminal tmux-256color >/dev/null
    tm set-option -g escape-time 0 >/dev/null
}

# Checks the second copy's refusal and that the first copy's log was left as it was.
expect_refused() {
    local program=$1
    wait_in second "EXITED 3"
    local holder
    holder=$(tr -d '\r\n' <"$WORK/QQ1ABC.lck")
    [ "$(readlink "/proc/$holder/exe")" = "$BIN/$program" ] || { echo "FAIL: the lock file names $holder, not the first $program"; exit 1; }
    local line="QQ1ABC.all is in use by another $program (process $holder)"
    [ "$(cat "$WORK/second.err")" = "$line" ] || { echo "FAIL: standard error is not the line:"; cat "$WORK/second.err"; exit 1; }
    cmp -s "$WORK/QQ1ABC.all" "$WORK/before.all" || { echo "FAIL: the second $program changed the log"; exit 1; }
    [ ! -e "$WORK/QQ1ABC.bak" ] || { echo "FAIL: the second $program made a backup"; exit 1; }
}

# ---- keylog
cp "$(dirname "$0")/../../demo/"*.lst "$WORK/"
start_copy first keylog
step_in first "Any key to continue" Space
step_in first "Contest name" Enter
step_in first "OPERATING" Enter
step_in first "SB" Enter
step_in first "PTT PORT" Enter
step_in first "OWN CALL:" C-u qq1abc Enter
step_in first "log is not found" Enter
step_in first "CATEGORY:" Enter
step_in first "SENT  NR:" Enter
step_in first "Alt+H = HELP" qq2xyz Tab 25 Enter
wait_in first "QQ2XYZ"
sleep 0.5
cp "$WORK/QQ1ABC.all" "$WORK/before.all"

start_copy second keylog
step_in second "Any key to continue" Space
step_in second "Contest name" Enter
step_in second "OPERATING" Enter
step_in second "SB" Enter
step_in second "PTT PORT" Enter
wait_in second "OWN CALL:"
step_in second "QQ1ABC" Enter  # the first copy's set-up wrote the settings file: its call is proposed
wait_in second "QQ1ABC.all is in use by another keylog (process"
expect_refused keylog

tm send-keys -t first qq3def Tab 1 Enter
wait_in first "QQ3DEF"
step_in first "QQ3DEF" M-q
step_in first "quit?" y
step_in first "band files?" n
wait_in first "EXITED 0"
grep -q "QQ2XYZ       1001   2005     2" "$WORK/QQ1ABC.all" || { echo "FAIL: keylog's first QSO is gone"; exit 1; }
grep -q "QQ3DEF       1002   1001     1" "$WORK/QQ1ABC.all" || { echo "FAIL: keylog went on without its QSO"; exit 1; }
[ -e "$WORK/QQ1ABC.lck" ] || { echo "FAIL: the lock file was deleted"; exit 1; }

# ---- qralog, in a fresh folder
tm kill-session -t first
tm kill-session -t second
rm -f "$WORK"/QQ1ABC.* "$WORK"/*.err "$WORK"/before.all
start_copy first qralog
step_in first "Any key to continue" Space
step_in first "OWN CALL:" qq1abc Enter
step_in first "log is not found" Enter
step_in first "SENT  NR:" Enter
step_in first "Last 10 min:" qq2xyz Tab 5991 Enter
wait_in first "QQ2XYZ"
sleep 0.5
cp "$WORK/QQ1ABC.all" "$WORK/before.all"

start_copy second qralog
step_in second "Any key to continue" Space
wait_in second "OWN CALL:"
step_in second "QQ1ABC" Enter  # the first copy's set-up wrote the settings file: its call is proposed
wait_in second "QQ1ABC.all is in use by another qralog (process"
expect_refused qralog

tm send-keys -t first qq3def Tab 5992 Enter
wait_in first "QQ3DEF"
step_in first "QQ3DEF" M-q
step_in first "quit?" y
wait_in first "EXITED 0"
grep -q "QQ2XYZ       599 001 599 5991       6" "$WORK/QQ1ABC.all" || { echo "FAIL: qralog's first QSO is gone"; exit 1; }
grep -q "QQ3DEF       599 002 599 5992" "$WORK/QQ1ABC.all" || { echo "FAIL: qralog went on without its QSO"; cat "$WORK/QQ1ABC.all"; exit 1; }
echo "PASS"
