#!/usr/bin/env python3
"""How soon a lone Esc empties keylog's call field, in a terminal with each keyboard report.

A pty plays the terminal: one that answers the kitty keyboard protocol's query (Esc arrives as
"ESC [ 27 u"), and one that answers nothing (Esc is a bare ESC byte, which the program must wait on
for the rest of a possible sequence). For each, a call is typed, then Esc, and the time from the
Esc's write to the program's redraw of the emptied field is taken, RUNS times; the median and the
worst are printed.

Usage: bench/keyboard_esc_figure.py BUILD_DIR [RUNS]
"""
import os
import pty
import re
import select
import shutil
import statistics
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
HERE = os.path.dirname(os.path.abspath(__file__))


def measure(kind):
    work = tempfile.mkdtemp()
    for name in ("Points.lst", "Stns.lst", "Texts.lst"):
        shutil.copy(os.path.join(HERE, "..", "demo", name), work)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "xterm-256color"
        os.environ["LANG"] = "C.UTF-8"
        os.execv(os.path.join(BUILD, "keylog"), ["keylog"])
    import fcntl, struct, termios  # noqa: E401
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    out = bytearray()
    answered = set()

    def pump(seconds):
        end = time.time() + seconds
        got = False
        while time.time() < end:
            r, _, _ = select.select([fd], [], [], 0.005)
            if not r:
                continue
            data = os.read(fd, 65536)
            out.extend(data)
            got = True
            if kind == "kitty" and b"\033[?u" in out and "k" not in answered:
                answered.add("k")
                os.write(fd, b"\033[?0u")
            if b"\033[c" in out and "c" not in answered:
                answered.add("c")
                os.write(fd, b"\033[?62;22c")
        return got

    def wait_for(text):
        end = time.time() + 10
        while time.time() < end:
            if text.encode() in re.sub(rb"\033(\[[0-?]*[ -/]*[@-~]|.)", b"", bytes(out)):
                return
            pump(0.02)
        sys.exit("FAIL: %r did not appear" % text)

    for keys, text in ((b" ", "Contest name"), (b"\r", "OPERATING"), (b"\r", "SB"), (b"\r", "OWN CALL"),
                       (b"\x15qq1abc\r", "log is not found"), (b"\r", "CATEGORY"), (b"\r", "SENT"),
                       (b"\r", "Alt+H = HELP")):
        wait_for("Any key to continue") if text == "Contest name" else None
        os.write(fd, keys)
        wait_for(text)
    esc = b"\033[27u" if kind == "kitty" else b"\033"
    times = []
    for _ in range(RUNS):
        os.write(fd, b"qq3def")
        pump(0.15)
        del out[:]
        start = time.perf_counter()
        os.write(fd, esc)
        while True:
            r, _, _ = select.select([fd], [], [], 1.0)
            if not r:
                sys.exit("FAIL: Esc drew nothing")
            out.extend(os.read(fd, 65536))
            if b"QQ3DEF" not in out and len(out) > 0:
                break
        times.append((time.perf_counter() - start) * 1000)
        pump(0.1)
    os.write(fd, b"\033[113;3u" if kind == "kitty" else b"\033q")
    pump(0.3)
    os.write(fd, b"y")
    pump(0.3)
    os.write(fd, b"n")
    pump(0.5)
    os.waitpid(pid, 0)
    shutil.rmtree(work)
    return times


for kind in ("kitty", "legacy"):
    t = measure(kind)
    print("lone Esc to the emptied field, %-6s keyboard: median %.2f ms, worst %.2f ms (%d runs)" %
          (kind, statistics.median(t), max(t), len(t)))
