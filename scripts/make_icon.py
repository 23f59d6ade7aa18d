#!/usr/bin/env python3
"""Turns the product logo (an 8-bit RGBA PNG, ui/assets/logo.png) into the
Windows icon file of brenvo.exe: one image per size the shell asks for, from
16 to 256 pixels, each the logo scaled down by area averaging (in
premultiplied alpha, so that the rounded edge keeps no dark fringe).

The 256-pixel image is stored as PNG, the others as 32-bit bitmaps with
their alpha and an AND mask, the form every reader of icons takes. Only the
standard library is used, so the build needs nothing but python3.

    python3 scripts/make_icon.py ui/assets/logo.png brenvo.ico
"""
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)


def read_png(path):
    """Width, height and rows of (r, g, b, a) bytes of an 8-bit RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("%s: not a PNG file" % path)
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat.append(body)
        elif tag == b"IEND":
            break
        pos += 12 + length
    if header is None:
        sys.exit("%s: no IHDR" % path)
    width, height, depth, color, _, _, interlace = header
    if depth != 8 or color != 6 or interlace != 0:
        sys.exit("%s: only 8-bit RGBA without interlacing is read" % path)
    raw = zlib.decompress(b"".join(idat))
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride if kind else 0):
            left = line[i - 4] if i >= 4 else 0
            up = prev[i]
            corner = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
            elif kind != 0:
                sys.exit("%s: unknown row filter %d" % (path, kind))
        rows.append(line)
        prev = line
    return width, height, rows


def weights(src, dst):
    """For each destination index, the (source index, share) pairs it covers."""
    scale = src / dst
    out = []
    for d in range(dst):
        lo, hi = d * scale, (d + 1) * scale
        taps, s = [], int(lo)
        while s < hi and s < src:
            share = min(hi, s + 1) - max(lo, s)
            if share > 0:
                taps.append((s, share / scale))
            s += 1
        out.append(taps)
    return out


def premultiplied(width, rows):
    """Rows of premultiplied (r, g, b, a) floats."""
    out = []
    for line in rows:
        row = []
        for x in range(width):
            r, g, b, a = line[4 * x:4 * x + 4]
            f = a / 255.0
            row.append((r * f, g * f, b * f, a))
        out.append(row)
    return out


def mix(line, taps):
    """The sum of the pixels of `line` that `taps` names, each by its share."""
    r = g = b = a = 0.0
    for s, w in taps:
        pr, pg, pb, pa = line[s]
        r += pr * w
        g += pg * w
        b += pb * w
        a += pa * w
    return r, g, b, a


def scaled(premul, size):
    """`premul` (premultiplied rows) averaged down to `size` by `size`."""
    across = weights(len(premul[0]), size)
    narrow = [[mix(row, taps) for taps in across] for row in premul]
    columns = list(zip(*narrow))
    down = weights(len(premul), size)
    return [[mix(column, taps) for column in columns] for taps in down]


def straight(pixel):
    """8-bit (r, g, b, a) from a premultiplied pixel."""
    r, g, b, a = pixel
    alpha = max(0, min(255, int(a + 0.5)))
    if alpha == 0:
        return 0, 0, 0, 0
    f = 255.0 / a
    return tuple(max(0, min(255, int(c * f + 0.5))) for c in (r, g, b)) + (alpha,)


def png_image(pixels, size):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw.extend(straight(p))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + \
        chunk(b"IEND", b"")


def bitmap_image(pixels, size):
    """A BITMAPINFOHEADER, the BGRA rows bottom up, then the AND mask."""
    colour = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            r, g, b, a = straight(p)
            colour.extend((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask.extend(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icon.py LOGO.png OUT.ico")
    width, height, rows = read_png(sys.argv[1])
    logo = premultiplied(width, rows)
    images, made = [], {}
    for size in sorted(SIZES, reverse=True):
        # An exact half of a larger image averages the same pixels as the
        # logo itself does, at a fraction of the work.
        source = made.get(size * 2, logo)
        made[size] = pixels = scaled(source, size)
        images.append((size, png_image(pixels, size) if size >= 256 else bitmap_image(pixels, size)))
    images.sort()
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        side = size if size < 256 else 0
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    with open(sys.argv[2], "wb") as f:
        f.write(directory + body)


if __name__ == "__main__":
    main()
