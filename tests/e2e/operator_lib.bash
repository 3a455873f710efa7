# Shared by the tests that run a program as an operator who is not root: a user in the dialout group
# that owns nothing but what the test gives it, the serial device handed to that group for the run,
# its owner and mode put back at the end. Source after tmux_lib.bash; call operator_setup DEVICE while
# holding the device's lock, then set PROG to "$OPERATOR_PROG" to run the program as that user.

OPERATOR=keylogop
command -v setpriv >/dev/null 2>&1 || { echo "SKIP: setpriv missing"; exit 0; }
OPERATOR_DEVICE=
OPERATOR_MODE=

# Puts the device's owner, group and mode back.
operator_restore() {
    [ -n "$OPERATOR_MODE" ] || return 0
    chown "$OPERATOR_OWNER" "$OPERATOR_DEVICE" 2>/dev/null
    chmod "$OPERATOR_MODE" "$OPERATOR_DEVICE" 2>/dev/null
    OPERATOR_MODE=
}

# Makes the operator (once), gives the dialout group the device for the run and the test's folder to the
# operator, and writes OPERATOR_PROG: the program started as the operator (a script of the program's
# name that becomes the program). As a user who is not root the
# tests run as that user already.
operator_setup() {
    OPERATOR_DEVICE=$1
    mkdir -p "$WORK/operator" "$WORK/home"
    OPERATOR_PROG="$WORK/operator/$(basename "$PROG")"  # the same name: the tests tell the programs by it
    if [ "$(id -u)" != 0 ]; then
        printf '#!/bin/sh\nexec "%s" "$@"\n' "$PROG" >"$OPERATOR_PROG"
        chmod +x "$OPERATOR_PROG"
        OPERATOR_UID=$(id -u)
        return 0
    fi
    getent group dialout >/dev/null || groupadd -r dialout
    id "$OPERATOR" >/dev/null 2>&1 || useradd -r -M -d /nonexistent -s /usr/sbin/nologin -G dialout "$OPERATOR" ||
        { echo "FAIL: cannot create the user $OPERATOR"; exit 1; }
    OPERATOR_UID=$(id -u "$OPERATOR")
    OPERATOR_OWNER=$(stat -c %u:%g "$OPERATOR_DEVICE")
    OPERATOR_MODE=$(stat -c %a "$OPERATOR_DEVICE")
    chown root:dialout "$OPERATOR_DEVICE" && chmod 660 "$OPERATOR_DEVICE" || { echo "FAIL: cannot hand over $OPERATOR_DEVICE"; exit 1; }
    # A program that ended before this one may have left the device exclusive (a holder such as the
    # kernel console keeps the flag alive): the test starts from a device any operator can open.
    python3 -c 'import fcntl, os, sys, termios
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
fcntl.ioctl(fd, termios.TIOCNXCL)' "$OPERATOR_DEVICE" || { echo "FAIL: cannot open $OPERATOR_DEVICE"; exit 1; }
    chmod 755 "$WORK"
    chown -R "$OPERATOR" "$WORK"
    chown "$OPERATOR" "$WORK/home"
    printf '#!/bin/sh\nHOME=%s exec setpriv --reuid=%s --regid=dialout --init-groups "%s" "$@"\n' \
        "$WORK/home" "$OPERATOR" "$PROG" >"$OPERATOR_PROG"
    chmod 755 "$OPERATOR_PROG"
}

# Runs a command as the operator.
as_operator() {
    if [ "$(id -u)" = 0 ]; then setpriv --reuid="$OPERATOR" --regid=dialout --init-groups "$@"; else "$@"; fi
}

# Fails unless a plain open of the device by the operator succeeds (the system's python: the operator
# may not reach root's own) (nothing left it exclusive).
expect_operator_opens() {
    as_operator /usr/bin/python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK))' \
        "$OPERATOR_DEVICE" 2>"$WORK/open.err" || { echo "FAIL: the operator cannot open $OPERATOR_DEVICE $1: $(cat "$WORK/open.err")"; exit 1; }
}
