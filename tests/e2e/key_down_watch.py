#!/usr/bin/env python3
# Times every key-down (DTR high) on a serial device for the keying tests: opens it with the speed set to
# 0 (so this open and later ones do not raise the lines), keeps it open, and reads DTR and RTS with
# TIOCMGET as fast as it can. Each key-down is bounded from both sides by the samples around its edges:
# it lasted at least from its first high sample to its last, at most from the last low sample before
# it to the first low sample after it. A watcher that is held up by the machine therefore widens the
# upper bound only; the lower bound never exceeds what the line did.
#
# Writes "ready" to OUTFILE once it reads the lines; on SIGTERM writes one line "LOWER_US UPPER_US" per
# finished key-down, and a last line "gaps LONGEST_KEY_UP_US" (the longest time DTR stayed low
# between two key-downs), then ends. Exits 2 at once when the device is no working serial port.
#
# Usage: key_down_watch.py DEVICE OUTFILE
import fcntl
import os
import signal
import struct
import sys
import termios
import time

from quiet_serial import open_quiet

fd = open_quiet(sys.argv[1])
out = sys.argv[2]
running = True


def stop(signum, frame):
    global running
    running = False


signal.signal(signal.SIGTERM, stop)
with open(out, "w") as f:
    f.write("ready\n")

buf = bytearray(4)
downs = []          # (lower, upper) in ns
last_low = None     # time of the last sample with DTR low
first_high = None   # first sample of the key-down in hand
last_high = None    # last sample of it
longest_up = 0      # the longest key-up between two key-downs, from the samples
last_fall = None    # first low sample after the last key-down
while running:
    fcntl.ioctl(fd, termios.TIOCMGET, buf)
    t = time.monotonic_ns()
    high = struct.unpack("i", buf)[0] & termios.TIOCM_DTR
    if high:
        if first_high is None:
            first_high = t
            if last_fall is not None:
                longest_up = max(longest_up, first_high - last_fall)
        last_high = t
    else:
        if first_high is not None:
            start = last_low if last_low is not None else first_high
            downs.append((last_high - first_high, t - start))
            first_high = None
            last_fall = t
        last_low = t

with open(out + ".new", "w") as f:
    for lower, upper in downs:
        f.write("%d %d\n" % (lower // 1000, upper // 1000))
    f.write("gaps %d\n" % (longest_up // 1000))
os.replace(out + ".new", out)
