#!/bin/bash
# qralog with a real rigctld (the dummy radio) in a real terminal: band and mode follow the radio, the
# frequency shows, a QSO keeps its frequency; rigctld stopped mid-run gives "RIG: no answer" and the
# program goes on; started again, it is found again; the next start reads the log back as before.
#
# Usage: qralog_rig.sh BUILD_DIR

NAME=qralog_rig
PROGRAM_NAME=qralog
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/rig_lib.bash"
cp "$(dirname "$0")/../../demo/Stns.lst" "$WORK/"

# Starts qralog up to its own-call prompt.
start_qralog() {
    start_program 80 25
    through_to_own_call
}

# Quits and checks the terminal is back.
quit_qralog() {
    tm send-keys -t main M-q
    step "quit?" y
    wait_for "EXITED 0"
    expect_restored
}

rig_start
rig F 3525000 M LSB 2400
export QRALOG_RIG_MODEL=2 QRALOG_RIG_PORT="127.0.0.1:$RIG_PORT"
start_program 80 25
start_new_contest

# Band and mode follow the radio: 3.5 MHz in LSB is SB on 3.5; 1.8 MHz in CW is CW on 1.8.
wait_row 10 " 3525.0 kHz"
expect_hamlib_beside
wait_row 21 "║  SB 3.5"
rig F 1835500 M CW 500
wait_row 10 " 1835.5 kHz"
wait_row 21 "║  CW 1.8"
tm send-keys -t main qq2xyz Tab 5991 Enter
wait_for "QQ2XYZ"

# rigctld goes away: the line says so and keys go on.
rig_stop
wait_row 10 "RIG: no answer"
tm send-keys -t main qq3def Tab 5992 Enter
wait_for "QQ3DEF"
refute_hamlib_output

# It comes back on the same port: found again, and followed.
rig_start
rig F 3571000 M USB 2400
wait_row 10 " 3571.0 kHz"
wait_row 21 "║  SB 3.5"
quit_qralog
expect_radio_gone

grep -q "QQ2XYZ       599 001 599 5991       6" "$WORK/QQ1ABC.all" || { echo "FAIL: the QSO is not in the log"; cat "$WORK/QQ1ABC.all"; exit 1; }
expect_both_kept 1835500

# The exports of the quit give the real frequency where it is known, the band's edge where not.
check_exports() {
    expect_exported "$1" QQ2XYZ 1835 1.8355  # the real frequency
    expect_exported "$1" QQ3DEF 1800 -        # the radio did not answer: the band's edge, no FREQ
}
check_exports "the quit"

# The next start without a radio reads the log back; nothing of the radio shows.
unset QRALOG_RIG_MODEL QRALOG_RIG_PORT
stop_server
start_qralog
step "OWN CALL:" Enter
step "SENT  NR:" Enter
wait_for "QQ3DEF"
refute_radio_shown
quit_qralog
expect_frq_unchanged

# After the restart, and from the command line, the frequencies are read back the same.
expect_exports_read_back
echo "PASS"
