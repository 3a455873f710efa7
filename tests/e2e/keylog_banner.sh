#!/bin/bash
# keylog in a real terminal (tmux, 80x25): the banner appears, a key ends the
# program with exit code 0, and the terminal is as it was before: settings,
# main screen, visible cursor.
#
# Usage: keylog_banner.sh BUILD_DIR

BANNER="KEYLOG"   # text the first screen shows
END_KEY="M-x"     # key (tmux name) that ends the program there: Alt+X, the emergency exit
NAME=keylog_banner
source "$(dirname "$0")/tmux_lib.bash"

start_program 80 25
wait_for "$BANNER"
[ "$(tm display-message -p -t main '#{alternate_on}')" = 1 ] || { echo "FAIL: the program did not use the alternate screen"; exit 1; }

tm send-keys -t main "$END_KEY"
wait_for "EXITED 0"
expect_restored
echo "PASS"
