#!/usr/bin/env python3
# Watches a serial device's DTR and RTS for the keying tests: opens it with the speed set to 0 (so this
# open and later ones do not raise the lines), keeps it open (so the kernel's hang-up at keylog's last
# close never comes), and writes "DTR RTS" as 0/1 to a file every 2 ms until it is killed.
# Exits 2 at once when the device is no working serial port.
#
# Usage: serial_watch.py DEVICE OUTFILE
import fcntl
import os
import struct
import sys
import termios
import time

try:
    fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B0
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    fcntl.ioctl(fd, termios.TIOCMSET, struct.pack("i", 0))
except OSError:
    sys.exit(2)
out = sys.argv[2]
while True:
    bits = struct.unpack("i", fcntl.ioctl(fd, termios.TIOCMGET, struct.pack("i", 0)))[0]
    with open(out + ".new", "w") as f:
        f.write("%d %d\n" % (bool(bits & termios.TIOCM_DTR), bool(bits & termios.TIOCM_RTS)))
    os.replace(out + ".new", out)
    time.sleep(0.002)
