#!/usr/bin/env python3
# Runs a program on a pseudo-terminal of its own and relays it to this terminal both ways, until the
# file FREEZE appears: from then on the program's output is no longer read (a terminal that stopped
# reading: a frozen emulator, a stalled ssh link), while what is typed still reaches it. While frozen
# the pseudo-terminal's output buffer is kept full, so the program's writes to its terminal block.
# When FREEZE is removed the output flows again. Ends with the program's exit code.
#
# Usage: frozen_pty.py FREEZE PROGRAM [ARG...]
import fcntl
import os
import pty
import select
import sys
import termios
import tty

freeze = sys.argv[1]
master, slave = pty.openpty()
try:
    fcntl.ioctl(slave, termios.TIOCSWINSZ, fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))
except OSError:
    pass
pid = os.fork()
if pid == 0:
    os.setsid()
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    for fd in (0, 1, 2):
        os.dup2(slave, fd)
    os.close(master)
    os.close(slave)
    os.execv(sys.argv[2], sys.argv[2:])
saved = termios.tcgetattr(0)
tty.setraw(0)
filler = os.open(os.ttyname(slave), os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
frozen = False
code = 1
try:
    while True:
        now_frozen = os.path.exists(freeze)
        if now_frozen:
            # Kept full while frozen: the kernel moves some of it on to its own buffers now and then.
            filled = 0
            try:
                while True:
                    filled += os.write(filler, b"\0" * 4096)
            except BlockingIOError:
                pass
            if not frozen:
                with open(freeze + ".filled", "w") as f:
                    f.write("%d\n" % filled)
        frozen = now_frozen
        ready, _, _ = select.select([0] if frozen else [0, master], [], [], 0.05)
        if 0 in ready:
            data = os.read(0, 4096)
            if data:
                os.write(master, data)
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if not data:
                break
            os.write(1, data)
        done, status = os.waitpid(pid, os.WNOHANG)
        if done and not frozen:
            while select.select([master], [], [], 0.2)[0]:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    break
                if not data:
                    break
                os.write(1, data)
            code = os.waitstatus_to_exitcode(status)
            pid = 0
            break
    if pid:
        code = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
finally:
    termios.tcsetattr(0, termios.TCSANOW, saved)
sys.exit(code)
