#!/usr/bin/env python3
"""Copies a Windows program with every bitmap image of its icon resources
painted over in one opaque colour, for tests/wine/brenvo_exe_test.sh: what
then shows that colour (the tray icon) was drawn from the program's own icon
resource, not from an image built in beside it.

    python3 tests/wine/mark_icon.py PROGRAM COPY RRGGBB

Only the pixels change, in place, so the file keeps its layout: the 32-bit
bitmap images (every size but the PNG-coded 256-pixel one) get the colour
and an AND mask that hides nothing. Fails when the file has no such image.
"""
import struct
import sys

RT_ICON = 3


def sections(pe, at):
    """(virtual address, virtual size, file offset) of each section."""
    count = struct.unpack_from("<H", pe, at + 6)[0]
    optional_size = struct.unpack_from("<H", pe, at + 20)[0]
    table = at + 24 + optional_size
    out = []
    for i in range(count):
        vsize, va, raw_size, raw_at = struct.unpack_from("<IIII", pe, table + 40 * i + 8)
        out.append((va, max(vsize, raw_size), raw_at))
    return out


def file_offset(secs, rva):
    for va, size, raw_at in secs:
        if va <= rva < va + size:
            return raw_at + rva - va
    sys.exit("mark_icon: address %#x lies in no section" % rva)


def entries(pe, base, directory):
    """(id or name offset, is a directory, offset below the resource base)."""
    named, ids = struct.unpack_from("<HH", pe, base + directory + 12)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", pe, base + directory + 16 + 8 * i)
        yield name, bool(target & 0x80000000), target & 0x7FFFFFFF


def icon_images(pe):
    """File offset and size of every RT_ICON image."""
    at = struct.unpack_from("<I", pe, 0x3C)[0]
    if pe[at:at + 4] != b"PE\0\0":
        sys.exit("mark_icon: not a PE file")
    magic = struct.unpack_from("<H", pe, at + 24)[0]
    directories = at + 24 + (112 if magic == 0x20B else 96)
    rsrc_rva = struct.unpack_from("<I", pe, directories + 2 * 8)[0]
    secs = sections(pe, at)
    base = file_offset(secs, rsrc_rva)
    for type_id, is_dir, names in entries(pe, base, 0):
        if type_id != RT_ICON or not is_dir:
            continue
        for _, name_is_dir, languages in entries(pe, base, names):
            if not name_is_dir:
                continue
            for _, _, data in entries(pe, base, languages):
                rva, size = struct.unpack_from("<II", pe, base + data)
                yield file_offset(secs, rva), size


def main():
    if len(sys.argv) != 4 or len(sys.argv[3]) != 6:
        sys.exit(__doc__)
    pe = bytearray(open(sys.argv[1], "rb").read())
    r, g, b = bytes.fromhex(sys.argv[3])
    marked = 0
    for offset, size in icon_images(pe):
        header_size, width, height, _, bits = struct.unpack_from("<IiiHH", pe, offset)
        if header_size != 40 or bits != 32:
            continue  # the PNG-coded image
        height //= 2  # the bitmap and its mask
        pixels = offset + header_size
        mask_row = (width + 31) // 32 * 4
        if pixels + width * height * 4 + mask_row * height > offset + size:
            sys.exit("mark_icon: an icon image is shorter than its header says")
        pe[pixels:pixels + width * height * 4] = bytes((b, g, r, 255)) * (width * height)
        mask = pixels + width * height * 4
        pe[mask:mask + mask_row * height] = bytes(mask_row * height)
        marked += 1
    if marked == 0:
        sys.exit("mark_icon: no 32-bit icon image in " + sys.argv[1])
    open(sys.argv[2], "wb").write(pe)


main()
