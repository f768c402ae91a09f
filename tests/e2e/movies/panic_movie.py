#!/usr/bin/env python3
"""Writes a movie that makes Ruffle's core panic: a lossless bitmap of 65535 by 65535 pixels (its pixel
buffer's size overflows the player's 32-bit memory: "capacity overflow") drawn by a shape on the stage.
With a side of SIDE pixels instead (second argument) the same movie plays.

Usage: panic_movie.py OUT [SIDE]"""
import struct
import sys
import zlib


def tag(code, body):
    if len(body) < 63:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 63, len(body)) + body


class Bits:
    def __init__(self):
        self.text = ""

    def unsigned(self, value, count):
        self.text += format(value, "0%db" % count)

    def signed(self, value, count):
        self.unsigned(value & ((1 << count) - 1), count)

    def bytes(self):
        text = self.text + "0" * (-len(self.text) % 8)
        return bytes(int(text[i:i + 8], 2) for i in range(0, len(text), 8))


def rect(x0, x1, y0, y1, count):
    bits = Bits()
    bits.unsigned(count, 5)
    for value in (x0, x1, y0, y1):
        bits.signed(value, count)
    return bits.bytes()


def main():
    side = int(sys.argv[2]) if len(sys.argv) > 2 else 65535
    # DefineBitsLossless2 (id 1): 32-bit pixels, compressed.
    bitmap = tag(36, struct.pack("<HBHH", 1, 5, side, side) + zlib.compress(b"\xff" * 64))
    # DefineShape (id 2): a 200-pixel square filled with the bitmap (clipped, identity matrix).
    shape = struct.pack("<H", 2) + rect(0, 4000, 0, 4000, 16)
    shape += bytes([1, 0x41]) + struct.pack("<H", 1) + bytes([0x00]) + bytes([0])
    bits = Bits()
    bits.unsigned(1, 4)  # fill style bits
    bits.unsigned(0, 4)  # line style bits
    bits.unsigned(0b000101, 6)  # style change: fill style 1, move to
    bits.unsigned(15, 5)
    bits.signed(0, 15)
    bits.signed(0, 15)
    bits.unsigned(1, 1)
    for dx, dy in ((4000, 0), (0, 4000), (-4000, 0), (0, -4000)):
        bits.unsigned(0b11, 2)  # straight edge
        bits.unsigned(13, 4)  # 15 bits a delta
        bits.unsigned(0, 1)  # not a general line
        bits.unsigned(1 if dy else 0, 1)
        bits.signed(dy or dx, 15)
    bits.unsigned(0, 6)  # end of shape
    shape += bits.bytes()
    body = rect(0, 12800, 0, 9600, 15) + struct.pack("<HH", 30 << 8, 1) + tag(9, b"\x33\x33\x33")
    body += bitmap + tag(2, shape) + tag(26, bytes([0x02]) + struct.pack("<HH", 1, 2)) + tag(1, b"") + b"\0\0"
    with open(sys.argv[1], "wb") as out:
        out.write(b"FWS" + bytes([10]) + struct.pack("<I", 8 + len(body)) + body)


if __name__ == "__main__":
    main()
