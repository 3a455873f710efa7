#!/bin/bash
# The station is saved when the set-up ends: for each program, a first contest in an empty folder, one
# QSO logged, the program killed with SIGKILL before any quit. Then "--export" exports that QSO, and a
# restart proposes the same own call at its prompt and carries the log on.
#
# Usage: setup_saved.sh BUILD_DIR

NAME=setup_saved
source "$(dirname "$0")/tmux_lib.bash"

for prog in keylog qralog; do
    PROG="$(cd "$BUILD" && pwd)/$prog"
    rm -rf "${WORK:?}"/* "$WORK"/.[!.]* 2>/dev/null
    cp "$(dirname "$0")/../../demo/Stns.lst" "$WORK/"
    [ $prog = keylog ] && cp "$(dirname "$0")/../../demo/"{Points,Texts}.lst "$WORK/"
    start_program 80 25
    start_new_contest
    if [ $prog = keylog ]; then tm send-keys -t main qq2xyz Tab 25 Enter; else tm send-keys -t main qq2xyz Tab 5991 Enter; fi
    wait_for "QQ2XYZ"
    settings=$([ $prog = keylog ] && echo Vel_Brod.ini || echo ZOR.ini)
    [ "$(head -1 "$WORK/$settings" | tr -d '\r')" = QQ1ABC ] || { echo "FAIL: $prog: $settings not written at the set-up's end"; exit 1; }
    pid=$(pgrep -P "$(tm display-message -p -t main '#{pane_pid}')" -x $prog)
    [ -n "$pid" ] || { echo "FAIL: $prog's process not found"; exit 1; }
    kill -9 "$pid"
    wait_for "EXITED 137"
    stop_server

    out=$(cd "$WORK" && "$PROG" --export 2>&1)
    code=$?
    [ "$code" = 0 ] && [ "$out" = "QQ1ABC.cbr: 1 QSO"$'\n'"QQ1ABC.adi: 1 QSO" ] ||
        { echo "FAIL: $prog --export after SIGKILL: $code $out"; exit 1; }
    grep -q "QQ2XYZ" "$WORK/QQ1ABC.cbr" || { echo "FAIL: $prog: the QSO is not exported"; exit 1; }

    start_program 80 25
    through_to_own_call
    # The prompt proposes the saved call: Enter alone takes it, and the log read back holds the QSO.
    tm capture-pane -p -t main | grep -q "QQ1ABC" || { echo "FAIL: $prog: the restart does not propose QQ1ABC"; tm capture-pane -p -t main; exit 1; }
    tm send-keys -t main Enter
    [ $prog = keylog ] && step "CATEGORY:" Enter
    step "SENT  NR:" Enter
    wait_for "QQ2XYZ"
    pid=$(pgrep -P "$(tm display-message -p -t main '#{pane_pid}')" -x $prog)
    kill -9 "$pid"
    wait_for "EXITED 137"
    stop_server
done
echo "PASS"
