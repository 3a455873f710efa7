#!/bin/bash
# keylog in a real terminal (tmux, 80x25): the banner appears, a key ends the
# program with exit code 0, and the terminal is as it was before: settings,
# main screen, visible cursor.
#
# Usage: keylog_banner.sh BUILD_DIR

BANNER="KEYLOG"   # text the first screen shows
END_KEY="M-x"     # key (tmux name) that ends the program there: Alt+X, the emergency exit

BUILD=${1:?usage: keylog_banner.sh BUILD_DIR}
command -v tmux >/dev/null 2>&1 || { echo "SKIP: tmux missing"; exit 0; }
PROG="$(cd "$BUILD" && pwd)/keylog"
[ -x "$PROG" ] || { echo "FAIL: $PROG is not built"; exit 1; }

SOCKET="keylog_banner_$$"
WORK=$(mktemp -d)
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCKET"
    rm -rf "$WORK"
}
trap cleanup EXIT

# Fails when the pane's shell has ended (the pane stays, dead, for this check).
check_alive() {
    if [ "$(tm display-message -p -t main '#{pane_dead}' 2>/dev/null)" != 0 ]; then
        echo "FAIL: the shell around the program ended ($1); status: $(tm display-message -p -t main '#{pane_dead_status} #{pane_dead_signal}' 2>/dev/null)"
        exit 1
    fi
}

# Waits up to 10 s for the pane to show a text.
wait_for() {
    for _ in $(seq 100); do
        tm capture-pane -p -t main | grep -qF -- "$1" && return 0
        check_alive "waiting for \"$1\""
        sleep 0.1
    done
    echo "FAIL: \"$1\" did not appear; the pane shows:"
    tm capture-pane -p -t main
    exit 1
}

# The program runs between two snapshots of the terminal settings; the pane stays open after it.
cat >"$WORK/run.sh" <<SCRIPT
cd "$WORK"
stty -g >before
"$PROG"
code=\$?
stty -g >after
echo "EXITED \$code"
exec sleep 600
SCRIPT

tm new-session -d -s main -x 80 -y 25 "LANG=C.UTF-8 sh $WORK/run.sh" || { echo "FAIL: tmux did not start"; exit 1; }
tm set-option -g default-terminal tmux-256color >/dev/null
tm set-option -g remain-on-exit on >/dev/null

wait_for "$BANNER"
[ "$(tm display-message -p -t main '#{alternate_on}')" = 1 ] || { echo "FAIL: the program did not use the alternate screen"; exit 1; }

tm send-keys -t main "$END_KEY"
wait_for "EXITED 0"

cmp -s "$WORK/before" "$WORK/after" || { echo "FAIL: terminal settings not restored"; exit 1; }
[ "$(tm display-message -p -t main '#{alternate_on}')" = 0 ] || { echo "FAIL: still on the alternate screen"; exit 1; }
[ "$(tm display-message -p -t main '#{cursor_flag}')" = 1 ] || { echo "FAIL: cursor left hidden"; exit 1; }
echo "PASS"
