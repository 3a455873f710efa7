# Shared by the watchers of a serial device's lines: the device opened without raising them.
import fcntl
import os
import struct
import sys
import termios


# Opens a serial device for watching its lines: the speed set to 0, so neither this open nor a later
# one raises DTR and RTS, and both lines low. Exits 2 at once when it is no working serial port.
def open_quiet(path):
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        attrs = termios.tcgetattr(fd)
        attrs[4] = attrs[5] = termios.B0
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
        fcntl.ioctl(fd, termios.TIOCMSET, struct.pack("i", 0))
    except OSError:
        sys.exit(2)
    return fd
