#!/usr/bin/env python3
"""Draws the console's desktop icon: a white refractor on an amber tripod under a few stars,
on a rounded night-blue square. One list of shapes gives both the scalable SVG and the PNG
sizes, so they always show the same picture.

    python3 tools/make_icon.py [output folder, default packaging/icons/]

Writes org.mountrix.Remote.svg and org.mountrix.Remote-<N>.png for N in SIZES. Only the
standard library is used (the PNGs are rasterised here, 4 x 4 samples a pixel, and written
with zlib and struct); the output is the same on every run.
"""
import math
import os
import struct
import sys
import zlib

ICON_ID = "org.mountrix.Remote"
SIZES = (16, 32, 48, 64, 128, 256)
VIEW = 256.0          # the drawing's own units: a 256 x 256 square
SAMPLES = 4           # samples per pixel along each axis

SKY_TOP = (16, 32, 74)
SKY_BOTTOM = (38, 66, 128)
STAR = (255, 246, 216)
TUBE = (236, 241, 248)
TUBE_SHADE = (160, 180, 208)
TUBE_END = (72, 86, 110)
MOUNT = (242, 169, 59)
MOUNT_DARK = (186, 116, 24)

# Background: a square with rounded corners.
BG_MIN, BG_MAX, BG_RADIUS = 8.0, 248.0, 44.0


def rotated_rect(cx, cy, length, width, degrees):
    """Corners of a rectangle centred on (cx, cy) whose long side points at `degrees`
    (counter-clockwise from +x, y pointing down as in the picture)."""
    a = math.radians(degrees)
    ux, uy = math.cos(a), -math.sin(a)      # along the tube
    vx, vy = -uy, ux                        # across it
    hl, hw = length / 2, width / 2
    return [(cx + sx * hl * ux + sy * hw * vx, cy + sx * hl * uy + sy * hw * vy)
            for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1))]


def along(cx, cy, distance, degrees):
    a = math.radians(degrees)
    return cx + distance * math.cos(a), cy - distance * math.sin(a)


def leg(x0, y0, x1, y1, width):
    """A straight bar of the given width from (x0, y0) to (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy)
    px, py = -dy / n * width / 2, dx / n * width / 2
    return [(x0 + px, y0 + py), (x1 + px, y1 + py), (x1 - px, y1 - py), (x0 - px, y0 - py)]


def shapes():
    """The picture as (kind, geometry, colour) in painting order."""
    out = []
    for cx, cy, r in ((52, 56, 5.0), (96, 34, 3.5), (206, 46, 4.5), (226, 104, 3.0),
                      (40, 128, 3.0), (150, 30, 2.5), (76, 92, 2.5)):
        out.append(("circle", (cx, cy, r), STAR))
    angle = 32.0                                    # the tube points up to the right
    pivot = (124.0, 138.0)
    tube_c = along(*pivot, 18.0, angle)
    legs_top = (pivot[0], pivot[1] + 16)
    for foot in ((62.0, 232.0), (124.0, 238.0), (186.0, 232.0)):
        out.append(("polygon", leg(*legs_top, *foot, 14.0), MOUNT_DARK if foot[0] == 124 else MOUNT))
    out.append(("polygon", rotated_rect(*tube_c, 176.0, 40.0, angle), TUBE))
    out.append(("polygon", rotated_rect(*along(*tube_c, 70.0, angle), 36.0, 46.0, angle), TUBE_SHADE))
    out.append(("polygon", rotated_rect(*along(*tube_c, -86.0, angle), 10.0, 30.0, angle), TUBE_END))
    finder_c = along(*along(*tube_c, 10.0, angle), 25.0, angle + 90.0)
    out.append(("polygon", rotated_rect(*finder_c, 60.0, 12.0, angle), TUBE_SHADE))
    out.append(("circle", (*pivot, 15.0), MOUNT))
    out.append(("circle", (*pivot, 6.0), MOUNT_DARK))
    return out


def hex_colour(c):
    return "#%02x%02x%02x" % c


def svg(picture):
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        '  <defs>',
        '    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">',
        '      <stop offset="0" stop-color="%s"/>' % hex_colour(SKY_TOP),
        '      <stop offset="1" stop-color="%s"/>' % hex_colour(SKY_BOTTOM),
        '    </linearGradient>',
        '  </defs>',
        '  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="url(#sky)"/>'
        % (BG_MIN, BG_MIN, BG_MAX - BG_MIN, BG_MAX - BG_MIN, BG_RADIUS),
    ]
    for kind, geometry, colour in picture:
        if kind == "circle":
            lines.append('  <circle cx="%g" cy="%g" r="%g" fill="%s"/>'
                         % (*geometry, hex_colour(colour)))
        else:
            points = " ".join("%.2f,%.2f" % p for p in geometry)
            lines.append('  <polygon points="%s" fill="%s"/>' % (points, hex_colour(colour)))
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def inside_background(x, y):
    if not (BG_MIN <= x <= BG_MAX and BG_MIN <= y <= BG_MAX):
        return False
    cx = min(max(x, BG_MIN + BG_RADIUS), BG_MAX - BG_RADIUS)
    cy = min(max(y, BG_MIN + BG_RADIUS), BG_MAX - BG_RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= BG_RADIUS ** 2


def inside_polygon(points, x, y):
    hit = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def prepared(picture):
    """Each shape with its bounding box and inside test."""
    out = []
    for kind, g, colour in picture:
        if kind == "circle":
            cx, cy, r = g
            box = (cx - r, cy - r, cx + r, cy + r)
            test = (lambda cx, cy, r: lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r)(cx, cy, r)
        else:
            xs, ys = [p[0] for p in g], [p[1] for p in g]
            box = (min(xs), min(ys), max(xs), max(ys))
            test = (lambda pts: lambda x, y: inside_polygon(pts, x, y))(g)
        out.append((box, test, colour))
    return out


def sample(picture, x, y):
    """Colour of one point of the drawing, or None outside the background."""
    if not inside_background(x, y):
        return None
    for (x0, y0, x1, y1), test, colour in reversed(picture):
        if x0 <= x <= x1 and y0 <= y <= y1 and test(x, y):
            return colour
    t = (y - BG_MIN) / (BG_MAX - BG_MIN)
    return tuple(round(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_BOTTOM))


def raster(picture, size):
    scale = VIEW / size
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter type 0
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = sample(picture, (px + (sx + 0.5) / SAMPLES) * scale,
                               (py + (sy + 0.5) / SAMPLES) * scale)
                    if c is not None:
                        r, g, b, covered = r + c[0], g + c[1], b + c[2], covered + 1
            if covered:
                row += bytes((round(r / covered), round(g / covered), round(b / covered),
                              round(255 * covered / SAMPLES ** 2)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "icons")
    os.makedirs(folder, exist_ok=True)
    picture = shapes()
    with open(os.path.join(folder, ICON_ID + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg(picture))
    ready = prepared(picture)
    for size in SIZES:
        with open(os.path.join(folder, "%s-%d.png" % (ICON_ID, size)), "wb") as f:
            f.write(raster(ready, size))


if __name__ == "__main__":
    main()
