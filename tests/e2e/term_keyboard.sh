#!/bin/bash
# Terminals that say which key is which: a pty plays a terminal that answers the kitty keyboard
# protocol's query, then one that reports xterm's modifyOtherKeys at level 2, and sends their key
# forms to keylog. Esc and "y" in one write are Esc and Y (no QSO deleted), Alt+Y in the terminal's
# form deletes (and the QSO goes to QQ1ABC.del), Ctrl+Enter logs without sending; the keyboard mode
# and bracketed paste are put back at the quit and at SIGTERM. In qralog Esc then "x" is Esc and X,
# never the quit dialog. A SIGTERM before the terminal has answered puts it back too.
#
# Usage: term_keyboard.sh BUILD_DIR

BUILD=${1:?usage: $0 BUILD_DIR}
PROG="$(cd "$BUILD" && pwd)/keylog"
[ -x "$PROG" ] || { echo "FAIL: $PROG is not built"; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "SKIP: python3 missing"; exit 0; }
status=0
for kind in kitty xterm; do
    for end in exit sigterm; do
        WORK=$(mktemp -d)
        cp "$(dirname "$0")/../../demo/"*.lst "$WORK/"
        timeout 60 python3 "$(dirname "$0")/term_keyboard.py" "$PROG" "$WORK" "$kind" "$end" || status=1
        rm -rf "$WORK"
    done
done
for kind in kitty xterm; do
    WORK=$(mktemp -d)
    timeout 60 python3 "$(dirname "$0")/term_keyboard.py" "$(dirname "$PROG")/qralog" "$WORK" "$kind" exit || status=1
    rm -rf "$WORK"
done
WORK=$(mktemp -d)
timeout 60 python3 "$(dirname "$0")/term_keyboard.py" "$PROG" "$WORK" none early || status=1
rm -rf "$WORK"
[ $status = 0 ] && echo "PASS"
exit $status
