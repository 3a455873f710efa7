#!/bin/bash
# keylog in a real terminal (tmux, 80x25): the banner appears, keys typed before
# the program started are dropped (they were typed for the shell, Enter as LF),
# a key ends the program with exit code 0, and the terminal is as it was before:
# settings, main screen, visible cursor.
#
# Usage: keylog_banner.sh BUILD_DIR

BANNER="KEYLOG"   # text the first screen shows
END_KEY="M-x"     # key (tmux name) that ends the program there: Alt+X, the emergency exit
NAME=keylog_banner
source "$(dirname "$0")/tmux_lib.bash"

HOLD=1 start_program 80 25
sleep 0.3
tm send-keys -t main x Enter  # the banner's "any key", had it been read
sleep 0.3
release_program
wait_for "of free memory"
sleep 0.5
refute "Stations list" "a key typed before the start passed the first screen"
wait_for "$BANNER"
[ "$(tm display-message -p -t main '#{alternate_on}')" = 1 ] || { echo "FAIL: the program did not use the alternate screen"; exit 1; }

tm send-keys -t main "$END_KEY"
wait_for "EXITED 0"
expect_restored
echo "PASS"
