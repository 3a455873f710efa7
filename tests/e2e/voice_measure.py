#!/usr/bin/env python3
# Writes the test messages of the voice keyer's real-sound tests and checks what voice_watch.py saw.
#
#   voice_measure.py tone FILE RATE CHANNELS HZ:MS...
#       writes a 16-bit PCM WAV of tones one after the other (amplitude half of full scale)
#   voice_measure.py message PREFIX COUNT HZ:MS...
#       the recording holds COUNT messages, each the tones given (its length within 20 ms, each tone's
#       pitch within 2 %); with PTT=1 in the environment, RTS rose before each (the sound starts at most
#       30 ms after the lead LEAD_MS, default 25) and fell after each, within 50 ms of its last sample;
#       with PTT=0, RTS never rose; with PAUSE_MS set, the silence between two messages is that pause plus the lead, within 150 ms
#   voice_measure.py cut PREFIX MAX_MS
#       one sound, shorter than MAX_MS, RTS falling after it within 50 ms (PTT=1)
#   voice_measure.py silent PREFIX
#       no sound at all and RTS never raised
#   voice_measure.py wavinfo FILE
#       prints "rate channels frames peak hz" of a WAV (hz from the middle half by zero crossings)
# Prints the figures it measured and "PASS", or a "FAIL: ..." line; exit code 0 only for PASS.
import math
import os
import struct
import sys
import wave

RATE = 48000
LOUD = 800       # a sample above this is sound
GAP_MS = 40      # quiet longer than this parts two sounds
SLACK_MS = 5     # how far the placing of the recording on the clock may be off


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def tone_list(args):
    out = []
    for a in args:
        hz, ms = a.split(":")
        out.append((float(hz), float(ms)))
    return out


def write_tone(path, rate, channels, tones):
    frames = bytearray()
    for hz, ms in tones:
        n = int(round(rate * ms / 1000.0))
        for i in range(n):
            v = int(round(16000 * math.sin(2 * math.pi * hz * i / rate)))
            frames += struct.pack("<h", v) * channels
    w = wave.open(path, "wb")
    w.setnchannels(channels)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(bytes(frames))
    w.close()


def load(prefix):
    data = open(prefix + ".raw", "rb").read()
    x = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
    t0 = float(open(prefix + ".t0").read())
    lines = []
    if os.path.exists(prefix + ".lines"):
        for row in open(prefix + ".lines"):
            t, dtr, rts = row.split()
            lines.append((float(t), int(dtr), int(rts)))
    return x, t0, lines


def segments(x):
    segs, start, last = [], None, None
    gap = RATE * GAP_MS // 1000
    for i, v in enumerate(x):
        if abs(v) > LOUD:
            if start is None:
                start = i
            elif i - last > gap:
                segs.append((start, last + 1))
                start = i
            last = i
    if start is not None:
        segs.append((start, last + 1))
    return segs


def pitch(x, a, b):
    """Frequency by zero crossings between frames a and b."""
    n = 0
    for i in range(a + 1, b):
        if (x[i - 1] < 0) != (x[i] < 0):
            n += 1
    return n / 2.0 / ((b - a) / float(RATE))


def rts_edges(lines):
    rises = [t for (t, _, r), prev in zip(lines[1:], lines) if r == 1 and prev[2] == 0]
    falls = [t for (t, _, r), prev in zip(lines[1:], lines) if r == 0 and prev[2] == 1]
    return rises, falls


def check_ptt(start_t, end_t, rises, falls, lead_ms, what):
    before = [t for t in rises if t <= start_t + SLACK_MS / 1000.0]
    if not before:
        fail("%s: RTS did not rise before the sound" % what)
    rise = before[-1]
    after = [t for t in falls if t >= end_t - SLACK_MS / 1000.0]
    if not after:
        fail("%s: RTS did not fall after the sound" % what)
    fall = after[0]
    if any(rise < t < end_t - SLACK_MS / 1000.0 for t in falls):
        fail("%s: RTS fell during the sound" % what)
    start_ms = (start_t - rise) * 1000 - lead_ms
    release_ms = (fall - end_t) * 1000
    print("%s: sound %.1f ms after the PTT lead, PTT released %.1f ms after the last sample" % (what, start_ms, release_ms))
    if (start_t - rise) * 1000 < lead_ms - 10:
        fail("%s: the sound began %.1f ms after RTS, before the lead of %d ms" % (what, (start_t - rise) * 1000, lead_ms))
    radio = int(os.environ.get("RADIO_MS", "0"))  # a radio keyed through CAT: its own time to answer
    if start_ms > 30 + radio:
        fail("%s: the sound began %.1f ms after the lead" % (what, start_ms))
    if release_ms > 50 + radio:
        fail("%s: PTT released %.1f ms after the last sample" % (what, release_ms))


def main():
    cmd = sys.argv[1]
    if cmd == "tone":
        write_tone(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), tone_list(sys.argv[5:]))
        return
    if cmd == "wavinfo":
        w = wave.open(sys.argv[2], "rb")
        n, ch, rate = w.getnframes(), w.getnchannels(), w.getframerate()
        raw = w.readframes(n)
        x = struct.unpack("<%dh" % (len(raw) // 2), raw)[::ch]
        peak = max(abs(v) for v in x) if x else 0
        global RATE
        RATE = rate
        hz = pitch(x, len(x) // 4, 3 * len(x) // 4) if len(x) > 8 else 0
        print("%d %d %d %d %.0f" % (rate, ch, n, peak, hz))
        return
    x, t0, lines = load(sys.argv[2])
    segs = segments(x)
    ptt = os.environ.get("PTT") == "1"
    if os.environ.get("PTT") == "0" and rts_edges(lines)[0]:
        fail("RTS rose where no PTT was due, at %s s" % ", ".join("%.3f" % (t - t0) for t in rts_edges(lines)[0]))
    lead = int(os.environ.get("LEAD_MS", "25"))
    rises, falls = rts_edges(lines)
    at = lambda frame: t0 + frame / float(RATE)
    for a, b in segs:
        print("sound from %.3f s, %.1f ms" % (a / float(RATE), (b - a) * 1000.0 / RATE))
    if cmd == "silent":
        if segs:
            fail("%d sounds where none was due" % len(segs))
        if rises:
            fail("RTS rose where nothing was due")
    elif cmd == "cut":
        if len(segs) != 1:
            fail("%d sounds, not one" % len(segs))
        a, b = segs[0]
        if (b - a) * 1000.0 / RATE >= float(sys.argv[3]):
            fail("the sound was not cut short")
        if ptt:
            check_ptt(at(a), at(b), rises, falls, lead, "stopped message")
    elif cmd == "message":
        count, tones = int(sys.argv[3]), tone_list(sys.argv[4:])
        total = sum(ms for _, ms in tones)
        if len(segs) < count:
            fail("%d sounds, not %d" % (len(segs), count))
        if len(segs) > count:
            fail("%d sounds, more than %d" % (len(segs), count))
        for k, (a, b) in enumerate(segs):
            length = (b - a) * 1000.0 / RATE
            if abs(length - total) > 20:
                fail("message %d lasts %.1f ms, not %.0f" % (k + 1, length, total))
            pos = a
            for hz, ms in tones:
                n = int(RATE * ms / 1000.0)
                trim = RATE * 15 // 1000
                got = pitch(x, pos + trim, pos + n - trim)
                if abs(got - hz) > 0.02 * hz:
                    fail("message %d: a tone of %.0f Hz where %.0f Hz was due" % (k + 1, got, hz))
                pos += n
            if ptt:
                check_ptt(at(a), at(b), rises, falls, lead, "message %d" % (k + 1))
        pause = os.environ.get("PAUSE_MS")
        if pause:
            for (a0, b0), (a1, b1) in zip(segs, segs[1:]):
                quiet = (a1 - b0) * 1000.0 / RATE
                print("silence between two messages: %.1f ms" % quiet)
                want = float(pause) + (lead if ptt else 0)
                if quiet < want - 10 or quiet > want + 150:
                    fail("a silence of %.1f ms between the messages, not about %.0f" % (quiet, want))
    print("PASS")


main()
