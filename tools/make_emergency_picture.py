#!/usr/bin/env python3
"""Draws the emergency window's picture: a red mushroom stop button on a yellow disc with
EMERGENCY above and STOP below in black, on a white surround that the PNG marks transparent.

350 x 350 pixels, 24-bit RGB with a tRNS chunk naming pure white as the transparent colour.
Only the standard library is used (zlib and struct write the PNG by hand).

    python3 tools/make_emergency_picture.py [output]   (default: data/emergency.png)
"""
import math
import os
import struct
import sys
import zlib

SIZE = 350
CX, CY = 175.0, 175.0
WHITE = (255, 255, 255)          # the transparent surround
YELLOW = (250, 204, 0)
BLACK = (0, 0, 0)
RED = (214, 18, 18)
DARK_RED = (120, 0, 0)
LIGHT_RED = (250, 110, 100)

DISC_R = 170.0      # yellow disc with a black rim
RIM = 4.0
BUTTON_R = 86.0     # the red cap
COLLAR_R = 96.0     # dark collar under the cap

# 5 x 7 capitals, rows top to bottom.
GLYPHS = {
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
}


def text_mask(text, scale, top):
    """Set of pixels covered by TEXT, centred horizontally, its top at row TOP."""
    advance = 6 * scale
    width = len(text) * advance - scale
    left = int(CX - width / 2)
    pixels = set()
    for i, ch in enumerate(text):
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    x0 = left + i * advance + col * scale
                    y0 = top + row * scale
                    for y in range(y0, y0 + scale):
                        for x in range(x0, x0 + scale):
                            pixels.add((x, y))
    return pixels


def colour_at(x, y, letters):
    """Colour of one sample point inside the disc."""
    dx, dy = x - CX, y - CY
    r = math.hypot(dx, dy)
    if r > DISC_R - RIM:
        return BLACK
    # Cap centred a little low, as the mushroom seen slightly from above.
    bx, by = x - CX, y - (CY + 4)
    br = math.hypot(bx, by)
    if br <= BUTTON_R:
        # Highlight towards the upper left, shading towards the lower right.
        hx, hy = bx + 30, by + 34
        if math.hypot(hx / 1.6, hy) <= 24:
            return LIGHT_RED
        shade = max(0.0, min(1.0, (bx + by) / (2 * BUTTON_R) + 0.5))
        return tuple(int(c * (1 - 0.35 * shade)) for c in RED)
    if br <= COLLAR_R:
        return DARK_RED
    if (int(x), int(y)) in letters:
        return BLACK
    return YELLOW


def render():
    letters = text_mask("EMERGENCY", 4, 42) | text_mask("STOP", 5, 282)
    rows = []
    sub = 3
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            # Hard outer edge: a blended edge pixel would not be pure white and would show as
            # a pale fringe on the coloured window background.
            if math.hypot(px + 0.5 - CX, py + 0.5 - CY) > DISC_R:
                row += bytes(WHITE)
                continue
            acc = [0, 0, 0]
            for sy in range(sub):
                for sx in range(sub):
                    c = colour_at(px + (sx + 0.5) / sub, py + (sy + 0.5) / sub, letters)
                    for k in range(3):
                        acc[k] += c[k]
            pixel = [round(a / (sub * sub)) for a in acc]
            if pixel == [255, 255, 255]:
                pixel = [254, 254, 254]  # only the surround is transparent
            row += bytes(pixel)
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, rows):
    raw = b"".join(b"\x00" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
    png += chunk(b"tRNS", struct.pack(">HHH", *WHITE))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "emergency.png")
    write_png(out, render())


if __name__ == "__main__":
    main()
