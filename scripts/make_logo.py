#!/usr/bin/env python3
"""Draws the product logo (window, tray and sidebar image) as a 512 x 512 RGBA PNG.

A rounded square in the accent blue with a lighter top, holding a white ring
broken at the upper right and a lightning bolt: quick care for the machine.
Shapes are signed-distance figures sampled 4 x 4 per pixel; only the standard
library is used, so the script runs anywhere python3 does.

    python3 scripts/make_logo.py ui/assets/logo.png
"""
import math
import struct
import sys
import zlib

SIZE = 512
SS = 4  # samples per pixel along each axis

ACCENT = (0x25, 0x63, 0xEB)
ACCENT_LIGHT = (0x60, 0xA5, 0xFA)


def rounded_square(x, y, half, radius):
    qx = abs(x) - (half - radius)
    qy = abs(y) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - radius


def ring(x, y, r, width, gap_from, gap_to):
    d = abs(math.hypot(x, y) - r) - width / 2
    a = math.degrees(math.atan2(-y, x)) % 360
    if gap_from <= a <= gap_to:
        return 1.0
    return d


def inside_polygon(x, y, pts):
    c = False
    n = len(pts)
    for i in range(n):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            xi = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
            if x < xi:
                c = not c
    return c


# Bolt in logo coordinates (centre at 0, 0; units of the 512 canvas).
BOLT = [(26, -150), (-78, 18), (-6, 18), (-30, 150), (78, -22), (6, -22)]


def sample(px, py):
    x = px - SIZE / 2
    y = py - SIZE / 2
    if rounded_square(x, y, 232, 104) > 0:
        return None
    t = (py - 24) / (SIZE - 48)
    base = tuple(ACCENT_LIGHT[i] + (ACCENT[i] - ACCENT_LIGHT[i]) * min(max(t, 0.0), 1.0) for i in range(3))
    if ring(x, y, 150, 34, 28, 62) <= 0 or inside_polygon(x, y, BOLT):
        return (255, 255, 255)
    return base


def render():
    rows = []
    step = 1.0 / SS
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SS):
                for sx in range(SS):
                    c = sample(px + (sx + 0.5) * step, py + (sy + 0.5) * step)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / (SS * SS))))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "ui/assets/logo.png"
    with open(out, "wb") as f:
        f.write(png(render()))
