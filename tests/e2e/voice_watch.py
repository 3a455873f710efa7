#!/usr/bin/env python3
# Watches the voice keyer from outside for the real-sound tests: records a sound server's monitor with
# parec and, when a serial device is given, its DTR and RTS lines, both on the monotonic clock. The
# device is opened with the speed set to 0 (so this open does not raise the lines) and polled every
# millisecond; each change is kept with its time. The frames of the recording are placed on the same
# clock by their arrival: frame 0 is at the earliest (arrival - frames before it) seen.
#
# On SIGTERM it writes PREFIX.raw (s16le mono 48 kHz), PREFIX.t0 (the monotonic time of frame 0) and
# PREFIX.lines ("time dtr rts" per change, the state at the start first) and ends. PREFIX.ready appears
# once the recording runs. Exits 2 at once when the device is no working serial port.
#
# Usage: voice_watch.py DEVICE|- MONITOR PREFIX
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import time

from quiet_serial import open_quiet

RATE = 48000
device, monitor, prefix = sys.argv[1], sys.argv[2], sys.argv[3]
fd = -1
if device != "-":
    fd = open_quiet(device)

rec = subprocess.Popen(["parec", "-d", monitor, "--rate=%d" % RATE, "--channels=1", "--format=s16le", "--raw",
                        "--latency-msec=5"], stdout=subprocess.PIPE)
out = rec.stdout.fileno()
data = bytearray()
t0 = None
lines = []
last = None
stop = False


def on_term(*_):
    global stop
    stop = True


signal.signal(signal.SIGTERM, on_term)
signal.signal(signal.SIGINT, on_term)


def read_lines():
    global last
    if fd < 0:
        return
    bits = struct.unpack("i", fcntl.ioctl(fd, termios.TIOCMGET, struct.pack("i", 0)))[0]
    now = (int(bool(bits & termios.TIOCM_DTR)), int(bool(bits & termios.TIOCM_RTS)))
    if now != last:
        lines.append((time.monotonic(), now[0], now[1]))
        last = now


ready = False
while not stop:
    read_lines()
    try:
        r, _, _ = select.select([out], [], [], 0.001)
    except InterruptedError:
        continue
    if r:
        chunk = os.read(out, 65536)
        if not chunk:
            break
        now = time.monotonic()
        data += chunk
        start = now - (len(data) // 2) / RATE
        t0 = start if t0 is None or start < t0 else t0
        if not ready and len(data) > RATE // 5:
            open(prefix + ".ready", "w").close()
            ready = True
rec.terminate()
rec.wait()
with open(prefix + ".raw", "wb") as f:
    f.write(data)
with open(prefix + ".t0", "w") as f:
    f.write("%.6f\n" % (t0 or 0.0))
with open(prefix + ".lines", "w") as f:
    for t, dtr, rts in lines:
        f.write("%.6f %d %d\n" % (t, dtr, rts))
