#!/usr/bin/env python3
"""Plays a terminal with a keyboard report of its own to keylog through a pty.

The script answers the program's start-up questions as such a terminal does (the kitty keyboard
protocol's flags, or xterm's modifyOtherKeys level 2, then the device attributes), sends that
terminal's key forms, and checks what reached the log and which modes the program set and put back.

Usage: term_keyboard.py PROGRAM WORKDIR kitty|xterm|none exit|sigterm|early (qralog: exit only; early: a
SIGTERM before the terminal answers, with "none")
"""
import os
import pty
import re
import select
import signal
import sys
import time

PROG, WORK, KIND, END = sys.argv[1:5]
PROG = os.path.abspath(PROG)

# Each terminal's answers and key forms.
FORMS = {
    "kitty": {"answers": {b"\033[?u": b"\033[?0u"}, "alt_y": b"\033[121;3u", "alt_q": b"\033[113;3u",
              "ctrl_enter": b"\033[13;5u", "esc": b"\033[27u", "on": b"\033[>1u", "off": b"\033[<u"},
    "none": {"answers": {}, "on": b"", "off": b""},
    "xterm": {"answers": {b"\033[?4m": b"\033[>4;2m"}, "alt_y": b"\033[27;3;121~", "alt_q": b"\033[27;3;113~",
              "ctrl_enter": b"\033[27;5;13~", "esc": b"\033", "on": b"\033[>4;2m", "off": b"\033[>4m"},
}
F = FORMS[KIND]

pid, fd = pty.fork()
if pid == 0:
    os.chdir(WORK)
    os.environ["TERM"] = "xterm-256color"
    os.environ["LANG"] = "C.UTF-8"
    os.environ.pop("LC_ALL", None)
    os.execv(PROG, [PROG])

import fcntl, struct, termios  # noqa: E402
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

out = bytearray()   # everything the program wrote
answered = set()


def pump(seconds):
    """Reads the program's output for a while, answering its questions."""
    end = time.time() + seconds
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.02)
        if not r:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        out.extend(data)
        for q, a in list(F["answers"].items()) + [(b"\033[c", b"\033[?62;22c")]:
            if q not in answered and q in out:
                answered.add(q)
                if q == b"\033[c":  # the device attributes come last, as a terminal answers in order
                    for q2, a2 in F["answers"].items():
                        if q2 not in answered and q2 in out:
                            answered.add(q2)
                            os.write(fd, a2)
                os.write(fd, a)
    return True


def plain():
    """The program's output with the escape sequences taken out."""
    return re.sub(rb"\033(\[[0-?]*[ -/]*[@-~]|[()][0-9A-Za-z]|.)", b"", bytes(out))


def wait_for(text, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        if text.encode() in plain():
            return
        if not pump(0.05):
            break
    sys.exit("FAIL: %r did not appear (%s); the program wrote %r" % (text, KIND, bytes(out[-3000:])))


def send(data, settle=0.25):
    os.write(fd, data)
    pump(settle)


if END == "early":
    # A SIGTERM while the terminal has not answered yet: the program puts the terminal back all the same.
    import termios as tio
    before = None
    end = time.time() + 10
    while time.time() < end and b"\033[c" not in out:
        r, _, _ = select.select([fd], [], [], 0.02)
        if r:
            out.extend(os.read(fd, 65536))
    asked = len(out)
    raw_mode = tio.tcgetattr(fd)[3] & tio.ICANON == 0
    os.kill(pid, signal.SIGTERM)
    for _ in range(100):
        try:
            r, _, _ = select.select([fd], [], [], 0.05)
            if r:
                data = os.read(fd, 65536)
                if not data:
                    break
                out.extend(data)
        except OSError:
            break
    _, status = os.waitpid(pid, 0)
    after = bytes(out[asked:])
    fails = []
    if asked == 0 or not raw_mode:
        fails.append("the program did not ask the terminal in raw mode")
    if b"\033[?2004l" not in after or b"\033[>4m" not in after:
        fails.append("the terminal was not put back: %r" % after[:200])
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 128 + signal.SIGTERM:
        fails.append("ended with status %d" % status)
    if fails:
        sys.exit("FAIL (early sigterm): " + "; ".join(fails))
    print("ok early sigterm")
    sys.exit(0)

if os.path.basename(PROG) == "qralog":
    # qralog: Esc then "x" in one write clears the call and types X; it never opens the quit dialog.
    wait_for("Any key to continue")
    send(b" ")
    wait_for("OWN CALL")
    send(b"\x15qq1abc\r")
    wait_for("log is not found")
    send(b"\r")
    wait_for("SENT")
    send(b"\r")
    wait_for("Last 10 min:")
    send(b"qq9bad" + F["esc"] + b"xq2abc\t5991\r")
    if "quit?" in plain().decode("latin-1"):
        sys.exit("FAIL (%s): Esc then x opened qralog's quit dialog" % KIND)
    send(F["alt_q"])
    wait_for("quit?")
    send(b"y")
    for _ in range(100):
        if not pump(0.05):
            break
    _, status = os.waitpid(pid, 0)
    log = open(os.path.join(WORK, "QQ1ABC.all"), "rb").read().decode("cp866")
    raw = bytes(out)
    if "XQ2ABC" not in log or "QQ9BAD" in log:
        sys.exit("FAIL (%s): qralog's log does not hold XQ2ABC alone:\n%s" % (KIND, log))
    if raw.rfind(F["off"]) < raw.find(F["on"]) or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit("FAIL (%s): qralog did not put the keyboard back or ended with %d" % (KIND, status))
    print("ok qralog %s" % KIND)
    sys.exit(0)

wait_for("Any key to continue")
send(b" ")
wait_for("Contest name")
send(b"\r")
wait_for("OPERATING")
send(b"\r")
wait_for("SB")
send(b"\r")
wait_for("PTT PORT")
send(b"\r")
wait_for("OWN CALL")
send(b"\x15qq1abc\r")
wait_for("log is not found")
send(b"\r")
wait_for("CATEGORY")
send(b"\r")
wait_for("SENT")
send(b"\r")
wait_for("Alt+H = HELP")
send(b"qq2xyz\t25\r")
send(b"qq3def\t1\r")
# A busted call cleared with Esc, the right one typed at once: Esc and "y" in one write.
send(b"qq9bad" + F["esc"] + b"yo9abc\t7")
# Ctrl+Enter logs without sending.
send(F["ctrl_enter"])
# Alt+Y in the terminal's form deletes the last QSO; the next call is typed.
send(b"qq4ghi\t9\r")
send(F["alt_y"])

if END == "sigterm":
    os.kill(pid, signal.SIGTERM)
else:
    send(F["alt_q"])
    wait_for("quit?")
    send(b"y")
    wait_for("band files?")
    send(b"n")
for _ in range(100):
    if not pump(0.05):
        break
_, status = os.waitpid(pid, 0)

log = open(os.path.join(WORK, "QQ1ABC.all"), "rb").read().decode("cp866")
dele = open(os.path.join(WORK, "QQ1ABC.del"), "rb").read().decode("cp866") if os.path.exists(
    os.path.join(WORK, "QQ1ABC.del")) else ""
fails = []
for call in ("QQ2XYZ", "QQ3DEF", "YO9ABC"):
    if call not in log:
        fails.append("%s is not in the log" % call)
for call in ("QQ9BAD", "QQ4GHI"):
    if call in log:
        fails.append("%s is in the log" % call)
if "QQ4GHI" not in dele:
    fails.append("the QSO Alt+Y deleted is not in QQ1ABC.del")
if "YO9ABC" in dele or "QQ3DEF" in dele:
    fails.append("QQ1ABC.del holds a QSO that was never deleted")
raw = bytes(out)
for name, mode in (("keyboard report", F["on"]), ("bracketed paste", b"\033[?2004h")):
    if mode and mode not in raw:
        fails.append("the %s was not turned on" % name)
for name, on, off in (("keyboard report", F["on"], F["off"]), ("bracketed paste", b"\033[?2004h", b"\033[?2004l")):
    if on and raw.rfind(off) < raw.find(on):
        fails.append("the %s was not put back at the %s" % (name, END))
if KIND == "kitty" and raw.rfind(b"\033[<u") > raw.rfind(b"\033[?1049l"):
    fails.append("the keyboard report was popped after the alternate screen was left")
want = (128 + signal.SIGTERM) if END == "sigterm" else 0
code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else -1
if code != want:
    fails.append("exit code %d, not %d" % (code, want))
if fails:
    print("FAIL (%s, %s): %s" % (KIND, END, "; ".join(fails)))
    print(log)
    sys.exit(1)
print("ok %s %s" % (KIND, END))
