#!/usr/bin/env python3
# Reads a recording (raw signed 16-bit mono, 48 kHz) of keylog's sidetone and checks it against the key:
# the number of tones, each tone's length (between the half-level points of its rise and fall), its
# pitch, and its rise and fall from 10 % to 90 %. Prints one line per tone and "PASS" or a "FAIL: ..."
# line; the exit code is 0 only for PASS.
#
# With --clock (the times pieces of the recording came, from sidetone_record.py), --edges (the key
# edges' instants the program was given, "edge US HZ" lines) and --offset MS, each tone's half-level
# points are also laid on the monotonic clock and must lie within MS of their key edges. Edges that
# came only at their instants ("edge" lines, not "edge-ahead") cannot be placed there: the tones of
# one stream (the "close" lines part them) must then keep one constant delay (within 1 ms) of at most
# 35 ms.
#
# Usage: sidetone_measure.py [--clock FILE --edges FILE --offset MS] RECORDING HZ TOLERANCE_MS RISE_MIN_MS RISE_MAX_MS LENGTH_MS...
import struct
import sys

RATE = 48000


def half_cycle_peaks(x):
    """The envelope as (frame, peak) of every half cycle of the sine: the largest magnitude between two
    zero crossings, placed at its frame."""
    peaks = []
    start = 0
    for i in range(1, len(x)):
        if (x[i - 1] < 0) != (x[i] < 0) or i == len(x) - 1:
            seg = x[start:i]
            if seg:
                j = max(range(len(seg)), key=lambda k: abs(seg[k]))
                peaks.append((start + j, abs(seg[j])))
            start = i
    return peaks


def crossing(points, level, rising):
    """The frame (interpolated) where the envelope points pass level, first going up or last going down."""
    seq = points if rising else list(reversed(points))
    for (f0, a0), (f1, a1) in zip(seq, seq[1:]):
        if a0 < level <= a1:
            return f0 + (f1 - f0) * (level - a0) / float(a1 - a0)
    return None


def recording_start_us(clock_path):
    """The monotonic instant of the recording's frame 0: each piece came at or after the instant of
    its last frame, so the earliest of (came - frames before it) is the closest bound."""
    best = None
    for line in open(clock_path):
        came, frames = (int(v) for v in line.split())
        start = came - frames * 1e6 / RATE
        best = start if best is None or start < best else best
    return best


def key_edges(edges_path, after_us):
    """The key-down and key-up instants after a moment, in order."""
    downs, ups, streams, ahead = [], [], [], True
    stream = 0
    for line in open(edges_path):
        parts = line.split()
        if parts and parts[0] == "close":
            stream += 1  # the edges after it are another stream's
        if len(parts) == 3 and parts[0] in ("edge", "edge-ahead") and int(parts[1]) >= after_us:
            if int(parts[2]) > 0:
                downs.append(int(parts[1]))
                streams.append(stream)
            else:
                ups.append(int(parts[1]))
            ahead = ahead and parts[0] == "edge-ahead"
    return downs, ups, streams, ahead


def main():
    args = sys.argv[1:]
    clock = edges = None
    offset_max = None
    while args and args[0].startswith("--"):
        if args[0] == "--clock":
            clock = args[1]
        elif args[0] == "--edges":
            edges = args[1]
        elif args[0] == "--offset":
            offset_max = float(args[1])
        args = args[2:]
    sys.argv[1:] = args
    start_us = recording_start_us(clock) if clock else None
    downs, ups, streams, ahead = key_edges(edges, start_us) if clock and edges else ([], [], [], True)
    offsets = {}
    path, hz, tol, rise_min, rise_max = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
    want = [float(v) for v in sys.argv[6:]]
    data = open(path, "rb").read()
    x = list(struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2]))
    peaks = half_cycle_peaks(x)
    full = max((a for _, a in peaks), default=0)
    if full < 1000:
        print("FAIL: no tone in the recording (peak %d)" % full)
        return 1
    # Tones: runs of half cycles above a quarter of the full level; quiet gaps of 3 ms and more part them.
    tones, current = [], []
    for f, a in peaks:
        if a >= full / 4:
            if current and f - current[-1][0] > 3 * RATE / 1000:
                tones.append(current)
                current = []
            current.append((f, a))
        elif current and f - current[-1][0] > 3 * RATE / 1000:
            tones.append(current)
            current = []
    if current:
        tones.append(current)
    failures = []
    if len(tones) != len(want):
        failures.append("%d tones, want %d" % (len(tones), len(want)))
    for n, tone in enumerate(tones):
        first, last = tone[0][0], tone[-1][0]
        # The tone's whole envelope, a little wider than its loud part.
        around = [(f, a) for f, a in peaks if first - 10 * RATE / 1000 <= f <= last + 10 * RATE / 1000]
        level = max(a for _, a in around)
        top = [p for p in around if p[0] <= first + (last - first) / 2]
        tail = [p for p in around if p[0] > first + (last - first) / 2]
        up10, up50, up90 = (crossing(top, level * q, True) for q in (0.1, 0.5, 0.9))
        dn90, dn50, dn10 = (crossing(tail, level * q, False) for q in (0.9, 0.5, 0.1))
        if None in (up10, up50, up90, dn90, dn50, dn10):
            failures.append("tone %d: edges not found" % (n + 1))
            continue
        length = (dn50 - up50) * 1000.0 / RATE
        rise, fall = (up90 - up10) * 1000.0 / RATE, (dn10 - dn90) * 1000.0 / RATE
        steady = [i for i in range(int(up90), int(dn90)) if i > 0 and (x[i - 1] < 0) != (x[i] < 0)]
        pitch = (len(steady) - 1) / 2.0 / ((steady[-1] - steady[0]) / float(RATE)) if len(steady) > 2 else 0.0
        placed = ""
        if start_us is not None:
            if n < len(downs) and n < len(ups):
                on = start_us + up50 * 1e6 / RATE - downs[n]
                off = start_us + dn50 * 1e6 / RATE - ups[n]
                placed = "  from its key edges %+.2f / %+.2f ms" % (on / 1000.0, off / 1000.0)
                offsets.setdefault(streams[n], []).extend([on / 1000.0, off / 1000.0])
                if ahead and offset_max is not None and (abs(on) > offset_max * 1000 or abs(off) > offset_max * 1000):
                    failures.append("tone %d is %.2f / %.2f ms off its key edges" % (n + 1, on / 1000.0, off / 1000.0))
            else:
                failures.append("tone %d has no key edges" % (n + 1))
        print("tone %2d: %7.2f ms  rise %.2f ms  fall %.2f ms  %.1f Hz%s" % (n + 1, length, rise, fall, pitch, placed))
        if n < len(want) and abs(length - want[n]) > tol:
            failures.append("tone %d lasts %.2f ms, want %.0f" % (n + 1, length, want[n]))
        for name, t in (("rise", rise), ("fall", fall)):
            if not rise_min <= t <= rise_max:
                failures.append("tone %d: %s %.2f ms" % (n + 1, name, t))
        if abs(pitch - hz) > 3:
            failures.append("tone %d at %.1f Hz" % (n + 1, pitch))
    for stream, found in sorted(offsets.items()) if not ahead else []:
        print("the edges came at their instants: a stream's delay of %.2f to %.2f ms" % (min(found), max(found)))
        if max(found) - min(found) > 1 or min(found) < 0 or max(found) > 35:
            failures.append("a stream's delay is not one constant of at most 35 ms")
    if failures:
        print("FAIL: " + "; ".join(failures))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
