#!/usr/bin/env python3
"""Draws the program's small logo (the centre mark of the log QR code) as a PNG.

A rounded blue square with a white ring: plain shapes, anti-aliased by 4x4
supersampling. Standard library only, so the picture can be rebuilt anywhere:

    resources/tools/make-ovu-logo.py resources/pic_src/ovu.png
"""
import struct
import sys
import zlib

SIZE = 128
SAMPLES = 4
BLUE = (0x1F, 0x6F, 0xB2)
WHITE = (0xFF, 0xFF, 0xFF)


def inside_rounded_square(x, y, margin=2.0, radius=26.0):
    lo, hi = margin, SIZE - margin
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_ring(x, y, outer=40.0, inner=24.0):
    d2 = (x - SIZE / 2) ** 2 + (y - SIZE / 2) ** 2
    return inner ** 2 <= d2 <= outer ** 2


def pixel(px, py):
    """Returns (r, g, b, a) averaged over the pixel's sub-samples."""
    acc = [0.0, 0.0, 0.0, 0.0]
    n = SAMPLES * SAMPLES
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if not inside_rounded_square(x, y):
                continue
            colour = WHITE if inside_ring(x, y) else BLUE
            for i in range(3):
                acc[i] += colour[i]
            acc[3] += 255
    covered = acc[3] / 255
    if covered == 0:
        return (0, 0, 0, 0)
    return tuple(int(round(acc[i] / covered)) for i in range(3)) + (int(round(acc[3] / n)),)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "ovu.png"
    rows = bytearray()
    for py in range(SIZE):
        rows.append(0)  # filter: none
        for px in range(SIZE):
            rows.extend(pixel(px, py))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
