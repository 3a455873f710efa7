# The real serial device of the keying tests, for scripts that source tmux_lib.bash first: the device
# taken for this script alone and a watcher of its lines started.
#
#   serial_watch WATCHER OUTPUT [ARGS...]   takes the device (one script at a time: the unit tests of
#                                           the port take the same lock), starts the watcher script
#                                           WATCHER on it writing OUTPUT, and skips the test when the
#                                           device is no working serial port
#   lines                                   the lines as the watcher last read them ("DTR RTS", ...)
#   wait_lines WANT WHY                     waits up to 10 s for the lines to read WANT
#   second_keylog_finds_com1_in_use FOLDER  a second keylog ($PROG) in FOLDER, in the tmux session
#                                           "second", picks COM1 on its CW port screen and must be
#                                           told the port is in use, its open raising no line
#
# The script's EXIT trap must call serial_stop (it ends the watcher).

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DEVICE=${KEYLOG_TEST_SERIAL:-/dev/ttyS0}
command -v python3 >/dev/null 2>&1 || { echo "SKIP: python3 missing"; exit 0; }
command -v flock >/dev/null 2>&1 || { echo "SKIP: flock missing"; exit 0; }
WATCH_PID=

serial_watch() {
    local watcher=$1 output=$2
    shift 2
    exec 9>/tmp/keylog_serial_test.lock
    flock 9
    python3 "$HERE/$watcher" "$DEVICE" "$output" "$@" &
    WATCH_PID=$!
    for _ in $(seq 100); do
        [ -s "$output" ] && return 0
        kill -0 $WATCH_PID 2>/dev/null || { echo "SKIP: $DEVICE is no working serial port here"; exit 0; }
        sleep 0.05
    done
    echo "FAIL: the watcher did not start"
    exit 1
}

serial_stop() { [ -n "$WATCH_PID" ] && kill $WATCH_PID 2>/dev/null; }

lines() { cat "$WORK/lines" 2>/dev/null; }

wait_lines() {
    for _ in $(seq 1000); do
        [ "$(lines)" = "$1" ] && return 0
        sleep 0.01
    done
    echo "FAIL: the lines read \"$(lines)\", not \"$1\" ($2)"
    exit 1
}

second_keylog_finds_com1_in_use() {
    cat >"$1/run.sh" <<SCRIPT
cd "$1"
"$PROG"
echo "EXITED \$?"
exec sleep 600
SCRIPT
    tm new-session -d -s second -x 80 -y 25 "LANG=C.UTF-8 sh $1/run.sh"
    step_in second "Any key to continue" Space
    step_in second "Contest name" Enter
    step_in second "OPERATING" Enter
    step_in second "SB" Home Enter
    step_in second "CW PORT" Down Enter
    wait_in second "COM1 $DEVICE is in use by another program"
    [ "$(lines)" = "0 0" ] || { echo "FAIL: the second keylog's open raised the lines: $(lines)"; exit 1; }
}
