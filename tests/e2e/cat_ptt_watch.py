#!/usr/bin/env python3
# Watches a rigctld's PTT from outside for the CAT PTT test: a client of its own asks "t" (get_ptt)
# every couple of milliseconds over one connection and keeps each change with its time on the monotonic
# clock, in voice_watch.py's line format ("time dtr rts", the PTT as rts; the state at the start first).
#
# On SIGTERM it writes PREFIX.lines and ends; PREFIX.ready appears once the first answer came.
#
# Usage: cat_ptt_watch.py PORT PREFIX
import signal
import socket
import sys
import time

port, prefix = int(sys.argv[1]), sys.argv[2]
stop = False


def on_term(*_):
    global stop
    stop = True


signal.signal(signal.SIGTERM, on_term)
signal.signal(signal.SIGINT, on_term)


def connect():
    s = socket.create_connection(("127.0.0.1", port), timeout=2)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s, s.makefile("rb")


sock, answers = connect()
lines, last, ready = [], None, False
while not stop:
    try:
        sock.sendall(b"t\n")
        answer = answers.readline().strip()
    except OSError:
        answer = b""
    if not answer:  # rigctld may drop a client: a new connection
        time.sleep(0.01)
        try:
            sock, answers = connect()
        except OSError:
            pass
        continue
    if answer not in (b"0", b"1"):
        continue
    now = int(answer)
    if now != last:
        lines.append((time.monotonic(), 0, now))
        last = now
    if not ready:
        open(prefix + ".ready", "w").close()
        ready = True
    time.sleep(0.002)
with open(prefix + ".lines", "w") as f:
    for t, dtr, rts in lines:
        f.write("%.6f %d %d\n" % (t, dtr, rts))
