#!/bin/bash
# keylog on a terminal that starts too small (70x20): it shows only the size
# notice; once the window grows to 80x25 the whole screen is drawn. Ctrl+C is
# a key like any other, never an interrupt: the program goes on (or, on a
# screen that takes any key, ends normally with exit code 0, never 130); a key
# ends it with exit code 0 and the terminal restored.
#
# Usage: term_resize.sh BUILD_DIR

BANNER="KEYLOG"                               # text the first screen shows
END_KEY="M-x"                                 # key (tmux name) that ends the program: Alt+X, the emergency exit
NOTICE="terminal must be at least 80x25"      # what a too small terminal shows

BUILD=${1:?usage: term_resize.sh BUILD_DIR}
command -v tmux >/dev/null 2>&1 || { echo "SKIP: tmux missing"; exit 0; }
PROG="$(cd "$BUILD" && pwd)/keylog"
[ -x "$PROG" ] || { echo "FAIL: $PROG is not built"; exit 1; }

SOCKET="term_resize_$$"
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

# Fails when the pane shows a text.
refute() {
    if tm capture-pane -p -t main | grep -qF -- "$1"; then
        echo "FAIL: \"$1\" is shown; $2"
        tm capture-pane -p -t main
        exit 1
    fi
}

cat >"$WORK/run.sh" <<SCRIPT
cd "$WORK"
stty -g >before
"$PROG"
code=\$?
stty -g >after
echo "EXITED \$code"
exec sleep 600
SCRIPT

tm new-session -d -s main -x 70 -y 20 "LANG=C.UTF-8 sh $WORK/run.sh" || { echo "FAIL: tmux did not start"; exit 1; }
tm set-option -g default-terminal tmux-256color >/dev/null
tm set-option -g remain-on-exit on >/dev/null

wait_for "$NOTICE"
refute "$BANNER" "nothing but the notice belongs on a small terminal"
line=$(tm capture-pane -p -t main | grep -nF -- "$NOTICE")
row=${line%%:*}
text=${line#*:}
lead=${text%%"$NOTICE"*}
[ "$row" -ge 9 ] && [ "$row" -le 12 ] && [ "${#lead}" -ge 18 ] && [ "${#lead}" -le 20 ] ||
    { echo "FAIL: notice not centred (row $row, column $((${#lead} + 1)))"; exit 1; }

tm resize-window -t main -x 80 -y 25
wait_for "$BANNER"
refute "$NOTICE" "the grown terminal must be repainted whole"

tm send-keys -t main C-c
sleep 0.5
if tm capture-pane -p -t main | grep -q "EXITED"; then
    # The screen ended on the key Ctrl+C gives (code 3), as it would on any key.
    wait_for "EXITED 0"
else
    check_alive "after Ctrl+C"
    tm send-keys -t main "$END_KEY"
    wait_for "EXITED 0"
fi
cmp -s "$WORK/before" "$WORK/after" || { echo "FAIL: terminal settings not restored"; exit 1; }
[ "$(tm display-message -p -t main '#{alternate_on}')" = 0 ] || { echo "FAIL: still on the alternate screen"; exit 1; }
echo "PASS"
