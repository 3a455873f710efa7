# Shared by the radio tests in a real terminal: a rigctld with Hamlib's dummy radio on a free port of
# 127.0.0.1, started and stopped by the test, and rigctl to turn its dial. Source after tmux_lib.bash.

[ -z "${NO_HAMLIB:-}" ] || { echo "SKIP: built without Hamlib"; exit 0; }
command -v rigctld >/dev/null 2>&1 && command -v rigctl >/dev/null 2>&1 || { echo "SKIP: rigctld missing"; exit 0; }
RIG_PID=
RIG_PORT=

# Starts rigctld on RIG_PORT, or on a free port when none was chosen yet, and waits until it answers.
rig_start() {
    local fixed=$RIG_PORT
    for _ in $(seq 20); do
        [ -n "$fixed" ] || RIG_PORT=$((20000 + RANDOM % 40000))
        rigctld -m 1 -P RIG -T 127.0.0.1 -t "$RIG_PORT" >/dev/null 2>&1 &  # PTT by CAT: "t" reads it
        RIG_PID=$!
        for _ in $(seq 50); do
            rigctl -m 2 -r "127.0.0.1:$RIG_PORT" f >/dev/null 2>&1 && return 0
            kill -0 "$RIG_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$RIG_PID" 2>/dev/null
        wait "$RIG_PID" 2>/dev/null
        RIG_PID=
        sleep 0.2
    done
    echo "FAIL: rigctld did not start on 127.0.0.1:$RIG_PORT"
    exit 1
}

# Stops rigctld (the port stays chosen for the next start).
rig_stop() {
    [ -n "$RIG_PID" ] || return 0
    kill "$RIG_PID" 2>/dev/null
    wait "$RIG_PID" 2>/dev/null
    RIG_PID=
}

# Sends rigctl commands to the dummy radio ("F 14025000", "M CW 500"). rigctld 4.5 may cut off a
# client that arrives as another leaves (it closes the leaver's descriptor three times): the
# commands, which only set values, are sent again then.
rig() {
    for _ in $(seq 10); do  # on a loaded machine the cut-off client can meet a few tries in a row
        rigctl -m 2 -r "127.0.0.1:$RIG_PORT" "$@" >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    echo "FAIL: rigctl $*"
    exit 1
}

# Row n of the pane.
row() { tm capture-pane -p -t main | sed -n "${1}p"; }

# Waits up to 10 s for row n to hold a text.
wait_row() {
    for _ in $(seq 100); do
        row "$1" | grep -qF -- "$2" && return 0
        check_alive "waiting for \"$2\" on row $1"
        sleep 0.1
    done
    echo "FAIL: row $1 does not show \"$2\"; the pane shows:"
    tm capture-pane -p -t main
    exit 1
}

# Nothing of Hamlib's own reaches the terminal beside the screen.
refute_hamlib_output() {
    for text in netrigctl rig_open rig_get "Connection refused" "rigctl"; do refute "$text" "Hamlib wrote to the terminal"; done
}

# Prints the pids of the processes under the process $1 named $2 (read from /proc: zombies too).
children_named() {
    local f line name state ppid
    for f in /proc/[0-9]*/stat; do
        line=$(cat "$f" 2>/dev/null) || continue
        name=${line#*(}
        name=${name%)*}
        read -r state ppid _ <<<"${line##*) }"
        [ "$ppid" = "$1" ] && [ "$name" = "$2" ] && echo "${line%% *}"
    done
    return 0
}

# Fails unless Hamlib is loaded in the radio's process beside the program and not in the program's
# own; sets RADIO_PID to the radio's process.
expect_hamlib_beside() {
    local shell prog
    shell=$(tm display-message -p -t main '#{pane_pid}')
    prog=$(children_named "$shell" "$(basename "$PROG")")
    [ -n "$prog" ] || { echo "FAIL: no $(basename "$PROG") under the pane"; exit 1; }
    RADIO_PID=$(children_named "$prog" hamlib-radio)
    [ "$(echo "$RADIO_PID" | wc -w)" = 1 ] || { echo "FAIL: not one radio's process under $prog: $RADIO_PID"; exit 1; }
    ! grep -q libhamlib "/proc/$prog/maps" || { echo "FAIL: Hamlib is loaded in the program's own process"; exit 1; }
    grep -q libhamlib "/proc/$RADIO_PID/maps" || { echo "FAIL: the radio's process has no Hamlib"; exit 1; }
}

# Fails unless the radio's process RADIO_PID is gone (reaped, not left a zombie) within 5 s.
expect_radio_gone() {
    for _ in $(seq 50); do
        [ -e "/proc/$RADIO_PID" ] || return 0
        sleep 0.1
    done
    echo "FAIL: the radio's process $RADIO_PID outlived the program: $(cat "/proc/$RADIO_PID/stat")"
    exit 1
}

# Fails unless QQ1ABC.frq holds exactly one QSO at a frequency in Hz (0: none known).
expect_kept() {
    [ "$(tr -d '\r' <"$WORK/QQ1ABC.frq" | grep -c " $1\$")" = 1 ] || { echo "FAIL: $2: not one QSO at $1 Hz"; cat "$WORK/QQ1ABC.frq"; exit 1; }
}

# Fails unless both exports of QQ1ABC hold the QSO with a call at a frequency: kHz in the Cabrillo
# line, MHz in the ADIF record; MHZ "-" for a QSO without a frequency of its own, whose ADIF record has
# no FREQ. Usage: expect_exported WHEN CALL KHZ MHZ
expect_exported() {
    grep -q "^QSO: *$3 .*$2" "$WORK/QQ1ABC.cbr" || { echo "FAIL: $1: no Cabrillo line of $2 at $3 kHz"; cat "$WORK/QQ1ABC.cbr"; exit 1; }
    if [ "$4" = - ]; then
        grep -q "<CALL:${#2}>$2 " "$WORK/QQ1ABC.adi" && ! grep "<CALL:${#2}>$2 " "$WORK/QQ1ABC.adi" | grep -q "<FREQ:" ||
            { echo "FAIL: $1: no ADIF record of $2 without FREQ"; cat "$WORK/QQ1ABC.adi"; exit 1; }
        return
    fi
    grep -q "<CALL:${#2}>$2 .*<FREQ:${#4}>$4 " "$WORK/QQ1ABC.adi" || { echo "FAIL: $1: no ADIF record of $2 at $4 MHz"; cat "$WORK/QQ1ABC.adi"; exit 1; }
}

# Fails unless the first QSO kept hz and the one logged while the radio did not answer kept none;
# keeps a copy of the side file for expect_frq_unchanged.
expect_both_kept() {
    expect_kept "$1" "the first QSO"
    expect_kept 0 "the QSO without an answer"
    cp "$WORK/QQ1ABC.frq" "$WORK/frq.before"
}

# Fails if anything of the radio shows on a start without a radio setting.
refute_radio_shown() {
    refute "kHz" "without a radio setting"
    refute "RIG:" "without a radio setting"
}

# Fails unless the side file is as expect_both_kept left it.
expect_frq_unchanged() {
    cmp -s "$WORK/QQ1ABC.frq" "$WORK/frq.before" || { echo "FAIL: the side file changed without a radio"; exit 1; }
}

# After the restart, and from the command line, the frequencies are read back the same: the test's
# check_exports WHEN runs on the exports of the last quit and on those of --export.
expect_exports_read_back() {
    local name
    name=$(basename "$PROG")
    check_exports "the quit after the restart"
    rm "$WORK/QQ1ABC.cbr" "$WORK/QQ1ABC.adi"
    (cd "$WORK" && "$PROG" --export >/dev/null) || { echo "FAIL: $name --export"; exit 1; }
    check_exports "$name --export"
}

trap 'rig_stop; cleanup' EXIT
