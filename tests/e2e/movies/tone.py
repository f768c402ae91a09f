#!/usr/bin/env python3
"""Writes the sound probe's tone: 0.6 s of a 440 Hz sine, 16-bit mono PCM at 22 050 Hz, as WAV."""
import math
import struct
import sys
import wave

RATE = 22050
SECONDS = 0.6

with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(RATE)
    out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / RATE)))
                             for i in range(int(RATE * SECONDS))))
