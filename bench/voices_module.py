#!/usr/bin/env python3
"""Writes an XM module in which CHANNELS voices play at once for about SECONDS
seconds, for measuring the mixer's cost per voice: every channel starts a
note of one looped 16-bit sample on the first row (each at its own pitch and
panning) and holds it; the rest of the song is empty rows. VOLUME (0 ... 64,
default 12) is every note's volume: at 64 many voices reach the bound of
the mix's sums (loud).

  voices_module.py CHANNELS SECONDS OUT.xm [VOLUME]
"""
import math
import struct
import sys


def module(channels, seconds, volume=12):
    # Speed 6 at 125 BPM: a row is 0.12 s, a pattern of 64 rows 7.68 s.
    orders = max(1, round(seconds / 7.68))
    header = b"Extended Module: " + b"voices".ljust(20, b"\0") + b"\x1a" + b"bench".ljust(20, b"\0")
    header += struct.pack("<HI", 0x0104, 276)
    order_table = bytes([0] + [1] * (orders - 1)).ljust(256, b"\0")
    header += struct.pack("<HHHHHHHH", orders, 0, channels, 2, 1, 1, 6, 125) + order_table

    def pattern(cells):
        data = b"".join(cells)
        return struct.pack("<IBHH", 9, 0, 64, len(data)) + data

    first = []
    for row in range(64):
        for c in range(channels):
            if row == 0:
                note = 37 + (c * 7) % 36            # C-3 ... three octaves
                pan = (c * 97) % 256
                first.append(bytes([note, 1, 0x10 + volume, 0x08, pan]))
            else:
                first.append(b"\x80")
    rest = [b"\x80"] * (64 * channels)

    length = 2048
    values = [int(12000 * math.sin(2 * math.pi * i / 32) + 4000 * math.sin(2 * math.pi * i * 3 / 32))
              for i in range(length)]
    deltas, previous = [], 0
    for v in values:
        deltas.append((v - previous + 32768) % 65536 - 32768)
        previous = v
    sample_data = struct.pack("<%dh" % length, *deltas)
    instrument = struct.pack("<I", 263) + b"bench".ljust(22, b"\0") + struct.pack("<BHI", 0, 1, 40)
    instrument += bytes(96) + bytes(48) + bytes(48) + bytes(14) + struct.pack("<H", 0) + bytes(22)
    sample = struct.pack("<III", 2 * length, 0, 2 * length)
    sample += struct.pack("<BbBBbB", 64, 0, 0x11, 128, 0, 0) + b"wave".ljust(22, b"\0")
    return header + pattern(first) + pattern(rest) + instrument + sample + sample_data


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    volume = int(sys.argv[4]) if len(sys.argv) == 5 else 12
    if not 0 <= volume <= 64:
        sys.exit("voices_module.py: VOLUME is 0 ... 64")
    with open(sys.argv[3], "wb") as out:
        out.write(module(int(sys.argv[1]), float(sys.argv[2]), volume))
