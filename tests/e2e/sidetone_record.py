#!/usr/bin/env python3
# Records a sound server's source with parec and notes, for each piece read, the monotonic time it
# came and how many frames had come by then, so the recording can be laid on the monotonic clock
# the program's key edges are on. Runs until SIGINT or SIGTERM.
#
# Usage: sidetone_record.py SOURCE RECORDING CLOCKFILE
import os
import signal
import subprocess
import sys
import time


def main():
    source, raw_path, clock_path = sys.argv[1:4]
    rec = subprocess.Popen(["parec", "-d", source, "--rate=48000", "--channels=1", "--format=s16le", "--raw",
                            "--latency-msec=2"], stdout=subprocess.PIPE, bufsize=0)
    stop = []
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    total = 0
    with open(raw_path, "wb") as raw, open(clock_path, "w") as clock:
        fd = rec.stdout.fileno()
        while not stop:
            try:
                piece = os.read(fd, 4096)
            except InterruptedError:
                continue
            if not piece:
                break
            now = time.monotonic_ns() // 1000
            raw.write(piece)
            total += len(piece)
            clock.write("%d %d\n" % (now, total // 2))
    rec.terminate()
    rec.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
