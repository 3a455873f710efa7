# Shared by the real-terminal tests: a private tmux server, a pane that runs one of the
# programs between two snapshots of the terminal settings, and waits on what the pane shows.
# A script sets NAME and PROGRAM_NAME, then sources this with the build directory as $1.

BUILD=${1:?usage: $0 BUILD_DIR}
command -v tmux >/dev/null 2>&1 || { echo "SKIP: tmux missing"; exit 0; }
PROG="$(cd "$BUILD" && pwd)/${PROGRAM_NAME:-keylog}"
[ -x "$PROG" ] || { echo "FAIL: $PROG is not built"; exit 1; }

SOCKET="${NAME:-e2e}_$$"
WORK=$(mktemp -d)
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCKET"
    rm -rf "$WORK"
}
trap cleanup EXIT

# Ends the server before a second start of the program.
stop_server() {
    tm kill-server >/dev/null 2>&1
    sleep 0.2
}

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

# Waits up to 10 s for another pane than main to show a text.
wait_in() {
    for _ in $(seq 100); do
        tm capture-pane -p -t "$1" | grep -qF -- "$2" && return 0
        sleep 0.1
    done
    echo "FAIL: \"$2\" did not appear in $1; it shows:"
    tm capture-pane -p -t "$1"
    exit 1
}

# Sends keys to another pane after it shows a text.
step_in() { local pane=$1 text=$2; shift 2; wait_in "$pane" "$text"; tm send-keys -t "$pane" "$@"; }

# Waits up to 10 s for a text to leave the pane.
wait_gone() {
    for _ in $(seq 100); do
        tm capture-pane -p -t main | grep -qF -- "$1" || return 0
        sleep 0.1
    done
    echo "FAIL: \"$1\" is still shown; $2"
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

# Starts the program in a pane of width x height; the pane stays open after it ends. The program runs
# in the locale PROGRAM_LANG (C.UTF-8 when unset); when OUTPUT names a file, every byte it writes to
# the terminal is kept there. With HOLD set the program starts only at release_program; PROGRAM_TZ,
# when set, is the program's TZ.
start_program() {
    rm -f "$WORK/go"
    cat >"$WORK/run.sh" <<SCRIPT
cd "$WORK"
while [ -n "${OUTPUT:-}${HOLD:-}" ] && [ ! -e go ]; do sleep 0.05; done
stty -g >before
"$PROG"
code=\$?
stty -g >after
echo "EXITED \$code"
exec sleep 600
SCRIPT
    start_pane "$1" "$2" "env -u LC_ALL -u LC_CTYPE ${PROGRAM_TZ:+TZ=$PROGRAM_TZ} LANG=${PROGRAM_LANG:-C.UTF-8} sh $WORK/run.sh"
    if [ -n "${OUTPUT:-}" ]; then
        : >"$OUTPUT"
        tm pipe-pane -O -t main "cat >>'$OUTPUT'"
    fi
    [ -n "${HOLD:-}" ] || release_program
}

# Lets a program started with HOLD set begin.
release_program() { touch "$WORK/go"; }

# Starts a pane of width x height running a shell command; the pane stays open after it ends.
start_pane() {
    # A new session sent to a server still shutting down fails ("server exited unexpectedly"): try again.
    local tries=0
    until tm new-session -d -s main -x "$1" -y "$2" "$3"; do
        tries=$((tries + 1))
        [ "$tries" -lt 10 ] || { echo "FAIL: tmux did not start"; exit 1; }
        sleep 0.2
    done
    tm set-option -g default-terminal tmux-256color >/dev/null
    tm set-option -g remain-on-exit on >/dev/null
}

# Fails unless the terminal shows the cursor now (where the program is reading a field).
expect_cursor_shown() {
    [ "$(tm display-message -p -t main '#{cursor_flag}')" = 1 ] || { echo "FAIL: no cursor in $1"; exit 1; }
}

# Checks that the program left the terminal as it found it.
expect_restored() {
    cmp -s "$WORK/before" "$WORK/after" || { echo "FAIL: terminal settings not restored"; exit 1; }
    [ "$(tm display-message -p -t main '#{alternate_on}')" = 0 ] || { echo "FAIL: still on the alternate screen"; exit 1; }
    [ "$(tm display-message -p -t main '#{cursor_flag}')" = 1 ] || { echo "FAIL: cursor left hidden"; exit 1; }
}

# Sends keys one group at a time, each after the screen shows a text.
step() { wait_for "$1"; shift; tm send-keys -t main "$@"; }

# Takes the program just started ($PROG: keylog, or qralog) through its start-up screens to the
# own-call prompt. keylog runs in SB operation (its PTT port as the settings have it), or, given keys for
# the port screen, in CW.
through_to_own_call() {
    if [ "$(basename "$PROG")" = keylog ] && [ $# -gt 0 ]; then
        through_the_mode_screen Home "CW PORT" "$@"
    elif [ "$(basename "$PROG")" = keylog ]; then
        through_the_mode_screen "" "PTT PORT" Enter
    else
        tm set-option -g escape-time 0 >/dev/null
        step "Any key to continue" Space
    fi
    wait_for "OWN CALL:"
}

# keylog through its banner, the contest name and OPERATING to the own-call prompt in SB operation,
# with the keys given for the "PTT PORT" screen.
sb_through_to_own_call() {
    through_the_mode_screen "" "PTT PORT" "$@"
    wait_for "OWN CALL:"
}

# keylog's first screens up to the port screen: the banner, the contest name, OPERATING, then the mode
# screen with the key that picks the mode ("" keeps SB), and the keys given for the port screen, whose
# caption is the second argument.
through_the_mode_screen() {
    local mode=$1 caption=$2
    shift 2
    tm set-option -g escape-time 0 >/dev/null
    step "Any key to continue" Space
    step "Contest name" Enter
    step "OPERATING" Enter
    if [ -n "$mode" ]; then step "SB" "$mode" Enter; else step "SB" Enter; fi
    step "$caption" "$@"
}

# From keylog's own-call prompt in CW on to the operating screen of a new contest as QQ1ABC; the
# program's process id goes to KEYLOG_PID.
cw_new_contest() {
    tm send-keys -t main C-u qq1abc Enter
    step "log is not found" Enter
    step "CATEGORY:" Enter
    step "SENT  NR:" Enter
    wait_for "Alt+H = HELP"
    KEYLOG_PID=$(pgrep -P "$(tm display-message -p -t main '#{pane_pid}')" -x keylog)
    [ -n "$KEYLOG_PID" ] || { echo "FAIL: keylog's process not found"; exit 1; }
}

# Takes the program just started on to the operating screen of a new contest as QQ1ABC.
start_new_contest() {
    through_to_own_call
    tm send-keys -t main qq1abc Enter
    step "log is not found" Enter
    [ "$(basename "$PROG")" = keylog ] && step "CATEGORY:" Enter
    step "SENT  NR:" Enter
    wait_for " log:"
}

# The first QSOs of a new contest on the operating screen, then the quit: keylog logs QQ2XYZ (25) and,
# after Alt+B, QQ3DEF (1) and quits without band files; qralog logs QQ2XYZ (5991).
log_first_qsos_and_quit() {
    if [ "$(basename "$PROG")" = keylog ]; then
        tm send-keys -t main qq2xyz Tab 25 Enter
        step "QQ2XYZ" M-b qq3def Tab 1 Enter
        step "QQ3DEF" M-q
        step "quit?" y
        step "band files?" n
    else
        step "Last 10 min:" qq2xyz Tab 5991 Enter
        step "QQ2XYZ" M-q
        step "quit?" y
    fi
    wait_for "EXITED 0"
}
