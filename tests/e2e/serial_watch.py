#!/usr/bin/env python3
# Watches a serial device's DTR and RTS for the keying tests: opens it with the speed set to 0 (so this
# open and later ones do not raise the lines), keeps it open (so the kernel's hang-up at keylog's last
# close never comes), and writes "DTR RTS" as 0/1 to a file every 2 ms until it is killed.
# Given a third file, it also looks at the lines every 0.2 ms and adds a line "MICROSECONDS DTR RTS" to
# that file at every change (the first line the state at its start), and keeps the count of bytes the
# device has sent in the file's name + ".tx".
# Exits 2 at once when the device is no working serial port.
#
# Usage: serial_watch.py DEVICE OUTFILE [CHANGES]
import fcntl
import os
import struct
import sys
import termios
import time

from quiet_serial import open_quiet

TIOCGICOUNT = 0x545D  # the serial driver's counters: cts dsr rng dcd rx tx ...

fd = open_quiet(sys.argv[1])
out = sys.argv[2]
changes = sys.argv[3] if len(sys.argv) > 3 else None


# Writes a small file whole (readers never see half of it).
def put(path, text):
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


# The bytes the device has sent so far, or -1 where the driver keeps no count.
def sent():
    try:
        return struct.unpack("20i", fcntl.ioctl(fd, TIOCGICOUNT, bytes(80)))[5]
    except OSError:
        return -1


last = None
written = 0.0
while True:
    bits = struct.unpack("i", fcntl.ioctl(fd, termios.TIOCMGET, struct.pack("i", 0)))[0]
    state = "%d %d" % (bool(bits & termios.TIOCM_DTR), bool(bits & termios.TIOCM_RTS))
    now = time.monotonic()
    if changes and state != last:
        with open(changes, "a") as f:
            f.write("%d %s\n" % (int(now * 1e6), state))
    if state != last or now - written >= 0.002:
        put(out, state + "\n")
        if changes:
            put(changes + ".tx", "%d\n" % sent())
        written = now
    last = state
    time.sleep(0.0002 if changes else 0.002)
