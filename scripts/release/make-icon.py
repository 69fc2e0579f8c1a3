#!/usr/bin/env python3
"""Adds the 48 and 256 px images Windows asks for to an icon that has the 16
and 32 px ones (drawn by hand), scaling the 32 px image up:

  make-icon.py res/quorrel.ico [output]   (output: the same file)

The 16 and 32 px images stay as they are; 48 px is a 32-bit bitmap and
256 px a PNG, as Windows stores them. Run again on its own output it writes
the same bytes (with the same zlib).
"""
import struct
import sys
import zlib


def read_icon(data):
    """{size: (BGRA rows bottom-up, the whole image as stored)} of the bitmap images."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    images = {}
    for i in range(count):
        width, _, _, _, _, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        width = width or 256
        image = data[offset:offset + size]
        if image[:4] == b"\x89PNG":
            continue
        if bpp != 32:
            raise ValueError(f"the {width} px image has {bpp} bits per pixel, not 32")
        images[width] = (image[40:40 + width * width * 4], image)
    return images


def scale(pixels, source, target):
    """Bilinear scaling of a square BGRA image, on premultiplied colours so
    that transparent pixels lend the edges no colour. Rows stay bottom-up."""
    def at(x, y):
        x = min(max(x, 0), source - 1)
        y = min(max(y, 0), source - 1)
        i = (y * source + x) * 4
        b, g, r, a = pixels[i:i + 4]
        return (b * a, g * a, r * a, a)

    out = bytearray()
    for ty in range(target):
        sy = (ty + 0.5) * source / target - 0.5
        y0 = int(sy // 1)
        fy = sy - y0
        for tx in range(target):
            sx = (tx + 0.5) * source / target - 0.5
            x0 = int(sx // 1)
            fx = sx - x0
            mixed = [0.0] * 4
            for dx, dy, weight in ((0, 0, (1 - fx) * (1 - fy)), (1, 0, fx * (1 - fy)),
                                   (0, 1, (1 - fx) * fy), (1, 1, fx * fy)):
                for k, v in enumerate(at(x0 + dx, y0 + dy)):
                    mixed[k] += v * weight
            alpha = round(mixed[3])
            colour = [round(c / mixed[3]) if alpha else 0 for c in mixed[:3]]
            out += bytes(colour + [alpha])
    return bytes(out)


def bitmap_entry(pixels, size):
    """A 32-bit bitmap image: header (height doubled for the mask), colours
    bottom-up, then the 1-bit mask (set where fully transparent)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    row_bytes = (size + 31) // 32 * 4
    mask = bytearray()
    for y in range(size):
        row = bytearray(row_bytes)
        for x in range(size):
            if pixels[(y * size + x) * 4 + 3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + pixels + bytes(mask)


def png_entry(pixels, size):
    """An RGBA PNG, top row first."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = bytearray()
    for y in reversed(range(size)):
        raw.append(0)
        row = pixels[y * size * 4:(y + 1) * size * 4]
        for i in range(0, len(row), 4):
            b, g, r, a = row[i:i + 4]
            raw += bytes((r, g, b, a))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def write_icon(entries):
    """entries: (size, image bytes), written in that order."""
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    directory, body = b"", b""
    for size, image in entries:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(body))
        body += image
    return out + directory + body


def main(source, target=None):
    with open(source, "rb") as f:
        images = read_icon(f.read())
    if 16 not in images or 32 not in images:
        raise SystemExit("the icon needs its 16 and 32 px images")
    drawn = images[32][0]
    entries = [(16, images[16][1]), (32, images[32][1]),
               (48, bitmap_entry(scale(drawn, 32, 48), 48)),
               (256, png_entry(scale(drawn, 32, 256), 256))]
    with open(target or source, "wb") as f:
        f.write(write_icon(entries))


if __name__ == "__main__":
    main(*sys.argv[1:3])
