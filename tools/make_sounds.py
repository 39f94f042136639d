#!/usr/bin/env python3
"""Writes the console's alert sounds into data/: short 16-bit mono WAV files under the names
that the default parameters use (Lock_Sound, Horizon_Sound, Sun_Sound).

    python3 tools/make_sounds.py [output folder, default data/]

Only the standard library is used; the output is the same on every run.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050  # samples per second


def tone(freq, seconds, volume=0.5, decay=0.0):
    """One sine tone in [-1, 1] samples; decay is the exponential fall per second."""
    count = int(RATE * seconds)
    fade = int(RATE * 0.005)  # 5 ms ramps: no clicks at the ends
    out = []
    for i in range(count):
        t = i / RATE
        ramp = min(1.0, i / fade, (count - 1 - i) / fade) if fade else 1.0
        out.append(volume * ramp * math.exp(-decay * t) * math.sin(2 * math.pi * freq * t))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767))
                               for s in samples))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data")
    sounds = {
        # Lock on target: one bright, fading bell tone.
        "ding.wav": tone(1318.5, 0.45, 0.6, decay=7.0),
        # Below horizon / range stop: two falling tones.
        "Windows XP Hardware Fail.wav": tone(784.0, 0.18) + silence(0.04) + tone(523.3, 0.30),
        # Sun in the viewer: three urgent beeps.
        "Windows XP Battery Critical.wav":
            tone(1046.5, 0.12) + silence(0.06) + tone(1046.5, 0.12) + silence(0.06)
            + tone(1046.5, 0.20),
    }
    for name, samples in sounds.items():
        write(os.path.join(folder, name), samples)


if __name__ == "__main__":
    main()
