#!/bin/bash
# keylog on a terminal that starts too small (70x20): it shows only the size
# notice and drops what is typed blind; once the window grows to 80x25 the
# whole screen is drawn. Ctrl+C is a key like any other, never an interrupt:
# the program goes on; a key ends it with exit code 0 and the terminal restored.
#
# Usage: term_resize.sh BUILD_DIR

BANNER="KEYLOG"                               # text the first screen shows
END_KEY="M-x"                                 # key (tmux name) that ends the program: Alt+X, the emergency exit
NOTICE="terminal must be at least 80x25"      # what a too small terminal shows

NAME=term_resize
source "$(dirname "$0")/tmux_lib.bash"

start_program 70 20
wait_for "$NOTICE"
refute "$BANNER" "nothing but the notice belongs on a small terminal"
line=$(tm capture-pane -p -t main | grep -nF -- "$NOTICE")
row=${line%%:*}
text=${line#*:}
lead=${text%%"$NOTICE"*}
[ "$row" -ge 9 ] && [ "$row" -le 12 ] && [ "${#lead}" -ge 18 ] && [ "${#lead}" -le 20 ] ||
    { echo "FAIL: notice not centred (row $row, column $((${#lead} + 1)))"; exit 1; }

# Keys typed while only the notice shows are typed blind: they are dropped, not acted on later.
tm send-keys -t main "$END_KEY" a b
sleep 0.3

tm resize-window -t main -x 80 -y 25
wait_for "$BANNER"
refute "$NOTICE" "the grown terminal must be repainted whole"
sleep 0.3
refute "EXITED" "a key typed under the notice must not act once the screen is back"
wait_for "Any key to continue"

# Ctrl+C is a key (code 3): the first screen takes it as any key and goes on; the program lives.
tm send-keys -t main C-c
sleep 0.5
check_alive "after Ctrl+C"
refute "EXITED" "Ctrl+C must not end the program"
tm send-keys -t main "$END_KEY"
wait_for "EXITED 0"
expect_restored
echo "PASS"
