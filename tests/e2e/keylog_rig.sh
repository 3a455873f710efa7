#!/bin/bash
# keylog with a real rigctld (the dummy radio) in a real terminal: the band follows the dial, the
# frequency shows, a QSO keeps its frequency; rigctld stopped mid-run gives "RIG: no answer" and the
# program goes on; started again, it is found again; the next start without a radio reads as before.
#
# Usage: keylog_rig.sh BUILD_DIR

NAME=keylog_rig
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/rig_lib.bash"
cp "$(dirname "$0")/../../demo/"*.lst "$WORK/"

# Starts keylog and goes through the screens before the own call: memory, name, OPERATING, SB.
start_keylog() {
    start_program 80 25
    through_to_own_call
}

# Quits without band files and checks the terminal is back.
quit_keylog() {
    tm send-keys -t main M-q
    step "quit?" y
    step "band files?" n
    wait_for "EXITED 0"
    expect_restored
}

rig_start
rig F 14025000
export KEYLOG_RIG_MODEL=2 KEYLOG_RIG_PORT="127.0.0.1:$RIG_PORT"
start_program 80 25
start_new_contest

# The band follows the dial: 14 MHz at start, then 7 MHz.
wait_row 11 "14025.0 kHz"
wait_row 21 "║     14  "
expect_hamlib_beside
rig F 7012300
wait_row 11 " 7012.3 kHz"
wait_row 21 "║     7   "
tm send-keys -t main qq2xyz Tab 25 Enter
wait_for "QQ2XYZ"

# rigctld goes away: the line says so and keys go on; the next QSO keeps no frequency.
rig_stop
wait_row 11 "RIG: no answer"
tm send-keys -t main qq3def Tab 1 Enter
wait_for "QQ3DEF"
refute_hamlib_output

# It comes back on the same port: found again, and followed.
rig_start
rig F 21025000
wait_row 11 "21025.0 kHz"
wait_row 21 "║     21  "
refute "RIG: no answer" "after the radio came back"
quit_keylog
expect_radio_gone

grep -q "QQ2XYZ       1001   2005     2" "$WORK/QQ1ABC.all" || { echo "FAIL: first QSO not in the log"; cat "$WORK/QQ1ABC.all"; exit 1; }
expect_both_kept 7012300

# The exports of the quit give the real frequency where it is known, the band's edge where not.
check_exports() {
    expect_exported "$1" QQ2XYZ 7012 7.0123  # the real frequency
    expect_exported "$1" QQ3DEF 7000 -        # the radio did not answer: the band's edge, no FREQ
}
check_exports "the quit"

# The next start without a radio: nothing of the radio shows, the log reads back, the side file stays.
unset KEYLOG_RIG_MODEL KEYLOG_RIG_PORT
stop_server
start_keylog
step "OWN CALL:" Enter
step "CATEGORY:" Enter
step "SENT  NR:" Enter
wait_for "Sum:   2     3"
refute_radio_shown
quit_keylog
expect_frq_unchanged

# After the restart, and from the command line, the frequencies are read back the same.
expect_exports_read_back
echo "PASS"
