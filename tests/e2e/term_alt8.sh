#!/bin/bash
# Alt as the eighth bit, as a stock xterm sends it through tmux: each Alt key typed as the character
# itself (tmux send-keys -l ø is Alt+X) works in both programs: the help (è), the bands (â, ö), the
# log editor (å), the deletion of the last QSO (ù) and the quit (ñ, Ñ and ø), with the terminal restored.
# A Cyrillic letter typed in the same way is still a letter, and a terminal's colour report amid the
# typing is dropped whole.
#
# Usage: term_alt8.sh BUILD_DIR

NAME=term_alt8
source "$(dirname "$0")/tmux_lib.bash"
BIN=$(dirname "$PROG")
cp "$(dirname "$0")/../../demo/"*.lst "$WORK/"

# Waits up to 10 s for qralog's call field to hold a call (and only that).
wait_call() {
    local want call
    want=$(printf '%-12s' "$1")
    for _ in $(seq 100); do
        call=$(tm capture-pane -p -t main | sed -n 21p | cut -c23-34)
        [ "$call" = "$want" ] && return 0
        sleep 0.1
    done
    echo "FAIL: the call field holds \"$call\" $2"
    exit 1
}

# Sends an Alt key as its eighth-bit character, after the screen shows a text.
alt8() { wait_for "$1"; tm send-keys -t main -l "$2"; }

# keylog: a QSO, the help, a band up and back, the log editor, the QSO deleted, the quit by Alt+Q.
PROG="$BIN/keylog"
start_program 80 25
start_new_contest
step "Alt+H = HELP" qq2xyz Tab 25 Enter
alt8 "QQ2XYZ" "è"
alt8 "Check Call" "â"
wait_for "3.5"
alt8 "3.5" "ö"
alt8 "1.8" "å"
step "QQ2XYZ" Enter
alt8 "QQ2XYZ" "ù"
wait_gone "QQ2XYZ" "Alt+Y (ù) deletes the last QSO"
tm send-keys -t main -l "ñ"
step "quit?" n
alt8 "Alt+H" "Ñ"
step "quit?" y
step "band files?" n
wait_for "EXITED 0"
expect_restored
[ "$(grep -c QQ2XYZ "$WORK/QQ1ABC.all")" = 0 ] || { echo "FAIL: keylog's deleted QSO is still in the log"; exit 1; }

# qralog: a Cyrillic letter stays a letter (it is no call character: nothing is typed), the help,
# the band, the quit by Alt+X (ø).
stop_server
rm -f "$WORK"/QQ1ABC.*
PROG="$BIN/qralog"
start_program 80 25
start_new_contest
tm send-keys -t main -l "йq"
wait_call "Q" "after й and q"
refute "quit?" "a Cyrillic letter is no Alt key"
# A colour report that some terminals send unasked, arriving amid the typing, leaves the call as typed.
tm send-keys -t main -l "q$(printf '\033]11;rgb:0000/0000/0000\033\\')2x"
wait_call "QQ2X" "after a colour report"
tm send-keys -t main -l "è"
alt8 "Check Call" "â"
wait_for "3.5"
alt8 "3.5" "ø"
step "quit?" y
wait_for "EXITED 0"
expect_restored
echo "PASS"
