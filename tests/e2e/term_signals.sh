#!/bin/bash
# keylog ended by signals in a real terminal (tmux, 80x25): a request to end (TERM, HUP, INT sent by
# kill, USR1) exits with 128 + the signal, a crash (SEGV, XCPU) ends as the signal does by default,
# and a broken pipe is ignored; every way the terminal is put back as it was found.
#
# Usage: term_signals.sh BUILD_DIR

BANNER="KEYLOG"   # text the first screen shows
END_KEY="M-x"     # key (tmux name) that ends the program there: Alt+X, the emergency exit
NAME=term_signals
source "$(dirname "$0")/tmux_lib.bash"

# The pid of the program: the child of the pane's shell.
program_pid() {
    local shell pid
    shell=$(tm display-message -p -t main '#{pane_pid}')
    for _ in $(seq 50); do
        pid=$(pgrep -P "$shell" -x "${PROGRAM_NAME:-keylog}" | head -1)
        [ -n "$pid" ] && { echo "$pid"; return; }
        sleep 0.1
    done
    echo "FAIL: no program under the pane's shell" >&2
    exit 1
}

for case in TERM:143 HUP:129 INT:130 USR1:138 SEGV:139 XCPU:152 PIPE:alive; do
    sig=${case%%:*}
    want=${case#*:}
    start_program 80 25
    wait_for "$BANNER"
    pid=$(program_pid) || exit 1
    kill -s "$sig" "$pid"
    if [ "$want" = alive ]; then
        sleep 0.3
        kill -0 "$pid" 2>/dev/null || { echo "FAIL: SIG$sig ended the program"; exit 1; }
        tm send-keys -t main "$END_KEY"
        want=0
    fi
    wait_for "EXITED $want"
    expect_restored
    stop_server
done
echo "PASS"
