#!/usr/bin/env python3
"""Draws the main window's pictures: page backgrounds, button icons, the help
picture, the music window's pin, the logo (the centre mark of the log QR code)
and the four animations.

Plain anti-aliased shapes (supersampled), written as PNG and GIF with the
standard library only, so the pictures can be rebuilt anywhere:

    resources/tools/make-pictures.py resources

writes pic_src/*.png and anim/*.gif under the given folder. The output is the
same on every run.
"""
import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- canvas


class Canvas:
    """Premultiplied RGBA in floats (0..1), row-major."""

    def __init__(self, width, height, background=None):
        self.w, self.h = width, height
        n = width * height
        if background is None:
            self.r, self.g, self.b, self.a = [0.0] * n, [0.0] * n, [0.0] * n, [0.0] * n
        else:
            r, g, b = (c / 255 for c in background)
            self.r, self.g, self.b, self.a = [r] * n, [g] * n, [b] * n, [1.0] * n

    def blend(self, i, colour, alpha):
        r, g, b = colour
        keep = 1.0 - alpha
        self.r[i] = r * alpha + self.r[i] * keep
        self.g[i] = g * alpha + self.g[i] * keep
        self.b[i] = b * alpha + self.b[i] * keep
        self.a[i] = alpha + self.a[i] * keep

    def fill(self, inside, bbox, colour, opacity=1.0, samples=3):
        """Paints the points for which inside(x, y) holds, in colour (0..255)."""
        col = tuple(c / 255 for c in colour)
        x0, y0, x1, y1 = bbox
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1)
        offsets = [(k + 0.5) / samples for k in range(samples)]
        total = samples * samples
        for py in range(y0, y1):
            row = py * self.w
            for px in range(x0, x1):
                hits = 0
                for oy in offsets:
                    y = py + oy
                    for ox in offsets:
                        if inside(px + ox, y):
                            hits += 1
                if hits:
                    self.blend(row + px, col, opacity * hits / total)

    def vertical_gradient(self, top, bottom):
        for py in range(self.h):
            t = py / max(1, self.h - 1)
            colour = tuple((top[k] + (bottom[k] - top[k]) * t) / 255 for k in range(3))
            for px in range(self.w):
                i = py * self.w + px
                self.r[i], self.g[i], self.b[i], self.a[i] = colour[0], colour[1], colour[2], 1.0

    def rgba_rows(self):
        rows = []
        for py in range(self.h):
            row = bytearray()
            for px in range(self.w):
                i = py * self.w + px
                a = self.a[i]
                if a <= 0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes((_byte(self.r[i] / a), _byte(self.g[i] / a), _byte(self.b[i] / a), _byte(a)))
            rows.append(row)
        return rows

    def rgb_pixels(self):
        """Opaque pixels as (r, g, b) tuples, for the GIF frames."""
        return [(_byte(self.r[i]), _byte(self.g[i]), _byte(self.b[i])) for i in range(self.w * self.h)]


def _byte(v):
    return max(0, min(255, int(round(v * 255))))


# ---------------------------------------------------------------- shapes
# Each returns (inside, bbox).


def circle(cx, cy, r):
    r2 = r * r
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r2), (cx - r, cy - r, cx + r, cy + r)


def ring(cx, cy, outer, inner):
    o2, i2 = outer * outer, inner * inner
    return (lambda x, y: i2 <= (x - cx) ** 2 + (y - cy) ** 2 <= o2), (cx - outer, cy - outer, cx + outer, cy + outer)


def arc(cx, cy, outer, inner, start, end):
    """Ring sector between two angles in degrees, 0 = right, counter-clockwise
    on screen (y grows downwards)."""
    o2, i2 = outer * outer, inner * inner

    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not i2 <= d2 <= o2:
            return False
        angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return (angle - start) % 360 <= (end - start) % 360

    return inside, (cx - outer, cy - outer, cx + outer, cy + outer)


def rrect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        qx = min(max(x, x0 + radius), x1 - radius)
        qy = min(max(y, y0 + radius), y1 - radius)
        return (x - qx) ** 2 + (y - qy) ** 2 <= radius * radius

    return inside, (x0, y0, x1, y1)


def capsule(x0, y0, x1, y1, width):
    half2 = (width / 2) ** 2
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= half2

    h = width / 2
    return inside, (min(x0, x1) - h, min(y0, y1) - h, max(x0, x1) + h, max(y0, y1) + h)


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return inside, (min(xs), min(ys), max(xs), max(ys))


def minus(a, b):
    (ia, box), (ib, _) = a, b
    return (lambda x, y: ia(x, y) and not ib(x, y)), box


def union(*shapes):
    boxes = [s[1] for s in shapes]
    box = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))
    tests = [s[0] for s in shapes]
    return (lambda x, y: any(t(x, y) for t in tests)), box


def draw(canvas, shape, colour, opacity=1.0, samples=3):
    inside, box = shape
    canvas.fill(inside, box, colour, opacity, samples)


# ---------------------------------------------------------------- PNG


def write_png(path, canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(row) for row in canvas.rgba_rows())
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------- GIF


def _lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    bits = 0
    nbits = 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {}
    next_code = end + 1
    size = min_code_size + 1
    emit(clear, size)
    prefix = None
    for index in indices:
        if prefix is None:
            prefix = index
            continue
        key = (prefix, index)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, size)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {}
            next_code = end + 1
            size = min_code_size + 1
        prefix = index
    if prefix is not None:
        emit(prefix, size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(path, frames, delay_cs):
    """frames: Canvas objects of equal size, opaque."""
    w, h = frames[0].w, frames[0].h
    pixel_frames = [f.rgb_pixels() for f in frames]
    palette = _palette(pixel_frames)
    lookup = {}

    def nearest(colour):
        hit = lookup.get(colour)
        if hit is None:
            hit = min(range(len(palette)), key=lambda k: sum((colour[c] - palette[k][c]) ** 2 for c in range(3)))
            lookup[colour] = hit
        return hit

    table = bytearray()
    for colour in palette + [(0, 0, 0)] * (256 - len(palette)):
        table += bytes(colour)
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", w, h, 0xF7, 0, 0)
    data += table
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in pixel_frames:
        data += b"\x21\xF9\x04\x04" + struct.pack("<H", delay_cs) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        data += b"\x08"
        encoded = _lzw([nearest(c) for c in pixels], 8)
        for i in range(0, len(encoded), 255):
            block = encoded[i:i + 255]
            data += bytes((len(block),)) + block
        data += b"\x00"
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


def _palette(pixel_frames):
    """Up to 256 colours: the most frequent ones, so flat areas stay exact and
    anti-aliased edges take their nearest neighbour."""
    counts = {}
    for pixels in pixel_frames:
        for colour in pixels:
            counts[colour] = counts.get(colour, 0) + 1
    if len(counts) <= 256:
        return sorted(counts)
    # Bucket the rest by a coarse grid so edges of every colour are covered.
    buckets = {}
    for colour, n in counts.items():
        key = (colour[0] >> 4, colour[1] >> 4, colour[2] >> 4)
        best = buckets.get(key)
        if best is None or n > best[1]:
            buckets[key] = (colour, n)
    ranked = sorted(buckets.values(), key=lambda item: (-item[1], item[0]))
    return sorted(colour for colour, _ in ranked[:256])


# ---------------------------------------------------------------- pictures

WHITE = (255, 255, 255)
BLUE = (0x51, 0x8D, 0xF6)
DEEP = (0x1F, 0x6F, 0xB2)
LIGHT = (0xBF, 0xD8, 0xFB)
GREY = (0x9E, 0xA7, 0xB3)
PALE = (0xE8, 0xF1, 0xFE)


def icon_music(size=64):
    c = Canvas(size, size)
    s = size / 64
    draw(c, circle(18 * s, 48 * s, 8 * s), WHITE)
    draw(c, circle(46 * s, 42 * s, 8 * s), WHITE)
    draw(c, capsule(25 * s, 48 * s, 25 * s, 14 * s, 4 * s), WHITE)
    draw(c, capsule(53 * s, 42 * s, 53 * s, 8 * s, 4 * s), WHITE)
    draw(c, polygon([(23 * s, 10 * s), (55 * s, 4 * s), (55 * s, 14 * s), (23 * s, 20 * s)]), WHITE)
    return c


def icon_upgrade(size=64):
    c = Canvas(size, size)
    s = size / 64
    draw(c, polygon([(32 * s, 4 * s), (54 * s, 28 * s), (40 * s, 28 * s), (40 * s, 44 * s),
                     (24 * s, 44 * s), (24 * s, 28 * s), (10 * s, 28 * s)]), WHITE)
    draw(c, rrect(8 * s, 50 * s, 56 * s, 60 * s, 4 * s), WHITE)
    return c


def icon_upgrade_online(size=64):
    c = Canvas(size, size)
    s = size / 64
    cloud = union(circle(22 * s, 34 * s, 12 * s), circle(36 * s, 26 * s, 16 * s),
                  circle(50 * s, 36 * s, 10 * s), rrect(10 * s, 34 * s, 60 * s, 46 * s, 6 * s))
    arrow = polygon([(32 * s, 22 * s), (44 * s, 36 * s), (37 * s, 36 * s), (37 * s, 58 * s),
                     (27 * s, 58 * s), (27 * s, 36 * s), (20 * s, 36 * s)])
    draw(c, minus(cloud, union(arrow, rrect(24 * s, 34 * s, 40 * s, 64 * s, 0))), WHITE)
    draw(c, polygon([(32 * s, 26 * s), (41 * s, 36 * s), (35 * s, 36 * s), (35 * s, 60 * s),
                     (29 * s, 60 * s), (29 * s, 36 * s), (23 * s, 36 * s)]), WHITE)
    return c


def icon_log(size=64):
    c = Canvas(size, size)
    s = size / 64
    sheet = polygon([(12 * s, 4 * s), (40 * s, 4 * s), (52 * s, 16 * s), (52 * s, 60 * s), (12 * s, 60 * s)])
    lines = union(*[rrect(19 * s, y * s, 45 * s, (y + 4) * s, 2 * s) for y in (24, 34, 44)])
    draw(c, minus(sheet, union(lines, polygon([(38 * s, 4 * s), (52 * s, 18 * s), (38 * s, 18 * s)]))), WHITE)
    draw(c, polygon([(41 * s, 7 * s), (49 * s, 15 * s), (41 * s, 15 * s)]), WHITE)
    return c


def question_mark(cx, cy, r, colour, canvas, opacity=1.0, samples=3):
    """A question mark that fits a circle of radius r."""
    t = r * 0.16
    draw(canvas, arc(cx, cy - r * 0.28, r * 0.36 + t / 2, r * 0.36 - t / 2, -60, 180), colour, opacity, samples)
    draw(canvas, capsule(cx + r * 0.18, cy - r * 0.02, cx, cy + r * 0.16, t), colour, opacity, samples)
    draw(canvas, capsule(cx, cy + r * 0.16, cx, cy + r * 0.3, t), colour, opacity, samples)
    draw(canvas, circle(cx, cy + r * 0.55, t * 0.7), colour, opacity, samples)


def help_picture(size=256):
    c = Canvas(size, size)
    draw(c, circle(size / 2, size / 2, size * 0.46), BLUE)
    question_mark(size / 2, size / 2, size * 0.46, WHITE, c)
    return c


def logo(size=128):
    """A rounded square with a white ring, sampled more finely than the rest:
    it is shown small, in the middle of a QR code."""
    c = Canvas(size, size)
    draw(c, rrect(2.0, 2.0, size - 2.0, size - 2.0, 26.0), DEEP, 1, 4)
    draw(c, ring(size / 2, size / 2, 40.0, 24.0), WHITE, 1, 4)
    return c


def pin(size, selected):
    c = Canvas(size, size)
    s = size / 64
    colour = BLUE if selected else GREY
    head = union(rrect(22 * s, 6 * s, 42 * s, 12 * s, 2 * s),
                 polygon([(24 * s, 12 * s), (40 * s, 12 * s), (42 * s, 30 * s), (22 * s, 30 * s)]),
                 rrect(14 * s, 30 * s, 50 * s, 36 * s, 3 * s))
    if not selected:
        head = minus(head, union(polygon([(28 * s, 14 * s), (36 * s, 14 * s), (37 * s, 28 * s), (27 * s, 28 * s)])))
    draw(c, head, colour)
    draw(c, capsule(32 * s, 36 * s, 32 * s, 58 * s, 4 * s), colour)
    return c


# Families of payloads drawn on the page backgrounds.


def speaker(c, cx, cy, k, colour, opacity):
    draw(c, rrect(cx - 70 * k, cy - 40 * k, cx - 20 * k, cy + 40 * k, 8 * k), colour, opacity, 2)
    draw(c, polygon([(cx - 24 * k, cy - 40 * k), (cx + 40 * k, cy - 95 * k),
                     (cx + 40 * k, cy + 95 * k), (cx - 24 * k, cy + 40 * k)]), colour, opacity, 2)
    for n, r in enumerate((80, 120, 160)):
        draw(c, arc(cx + 20 * k, cy, (r + 10) * k, r * k, -40, 40), colour, opacity * (1 - n * 0.25), 2)


def lamp(c, cx, cy, k, colour, opacity):
    draw(c, ring(cx, cy, 90 * k, 72 * k), colour, opacity, 2)
    draw(c, circle(cx, cy, 56 * k), colour, opacity * 0.6, 2)
    for n in range(8):
        a = math.radians(n * 45 + 22.5)
        draw(c, capsule(cx + math.cos(a) * 110 * k, cy + math.sin(a) * 110 * k,
                        cx + math.cos(a) * 150 * k, cy + math.sin(a) * 150 * k, 14 * k), colour, opacity, 2)


def gimbal(c, cx, cy, k, colour, opacity):
    draw(c, rrect(cx - 40 * k, cy - 130 * k, cx + 40 * k, cy - 100 * k, 8 * k), colour, opacity, 2)
    draw(c, capsule(cx, cy - 100 * k, cx, cy - 60 * k, 16 * k), colour, opacity, 2)
    draw(c, rrect(cx - 100 * k, cy - 60 * k, cx + 100 * k, cy + 70 * k, 30 * k), colour, opacity * 0.7, 2)
    draw(c, ring(cx, cy + 5 * k, 48 * k, 30 * k), colour, opacity, 2)


def drone_arms(c, cx, cy, k, colour, opacity):
    for dx, dy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        draw(c, capsule(cx, cy, cx + dx * 110 * k, cy + dy * 80 * k, 14 * k), colour, opacity, 2)
        draw(c, ring(cx + dx * 110 * k, cy + dy * 80 * k, 46 * k, 36 * k), colour, opacity, 2)
    draw(c, rrect(cx - 40 * k, cy - 30 * k, cx + 40 * k, cy + 30 * k, 14 * k), colour, opacity, 2)


BACKGROUNDS = {
    # name: (family, accent colour)
    "bg_rx55": (speaker, (0x3B, 0x82, 0xF6)),
    "bg_tz30": (speaker, (0x0E, 0xA5, 0xB9)),
    "bg_rx40": (speaker, (0x25, 0x63, 0xEB)),
    "bg_tz210": (speaker, (0x06, 0x96, 0xA8)),
    "bg_tz210v": (speaker, (0x08, 0x91, 0xB2)),
    "bg_tz230pro": (speaker, (0x1D, 0x4E, 0xD8)),
    "bg_hb70": (lamp, (0xF5, 0x9E, 0x0B)),
    "bg_hb70v2": (lamp, (0xEA, 0x8A, 0x0C)),
    "bg_hb90mini": (lamp, (0xD9, 0x77, 0x06)),
    "bg_yq6": (gimbal, (0x7C, 0x3A, 0xED)),
    "bg_dw51": (gimbal, (0x63, 0x66, 0xF1)),
    "bg_nk80": (gimbal, (0x4F, 0x46, 0xE5)),
    "bg_qj70": (drone_arms, (0x10, 0xB9, 0x81)),
}


def background(family, accent, width=800, height=700):
    c = Canvas(width, height)
    c.vertical_gradient((0xFF, 0xFF, 0xFF), (0xF1, 0xF6, 0xFE))
    # A soft wave along the bottom, in the model's accent colour.
    draw(c, polygon([(0, height)] + [(x, height - 70 - 24 * math.sin(x / width * math.pi * 2))
                                     for x in range(0, width + 1, 20)] + [(width, height)]),
         accent, 0.10, 2)
    draw(c, polygon([(0, height)] + [(x, height - 40 - 16 * math.sin(x / width * math.pi * 2 + 1.3))
                                     for x in range(0, width + 1, 20)] + [(width, height)]),
         accent, 0.12, 2)
    # The family's silhouette, faint, in the lower right corner.
    family(c, width - 170, height - 210, 0.8, accent, 0.06)
    return c


# Animations: a PC and a payload on a white ground.

def laptop(c, x, y, k, samples=2):
    draw(c, rrect(x - 46 * k, y - 40 * k, x + 46 * k, y + 20 * k, 6 * k), DEEP, 1, samples)
    draw(c, rrect(x - 40 * k, y - 34 * k, x + 40 * k, y + 14 * k, 3 * k), PALE, 1, samples)
    draw(c, polygon([(x - 58 * k, y + 24 * k), (x + 58 * k, y + 24 * k), (x + 50 * k, y + 32 * k),
                     (x - 50 * k, y + 32 * k)]), DEEP, 1, samples)


def payload(c, x, y, k, colour=BLUE, samples=2):
    draw(c, rrect(x - 34 * k, y - 30 * k, x + 34 * k, y + 30 * k, 10 * k), colour, 1, samples)
    draw(c, ring(x, y, 16 * k, 10 * k), WHITE, 1, samples)
    draw(c, capsule(x - 50 * k, y - 38 * k, x + 50 * k, y - 38 * k, 6 * k), colour, 1, samples)


def lazy_frames(count=16, s=1.5):
    frames = []
    for n in range(count):
        c = Canvas(int(400 * s), int(300 * s), WHITE)
        laptop(c, 95 * s, 150 * s, s)
        payload(c, 305 * s, 150 * s, s, GREY)
        # The cable and its plug move toward the payload and back.
        phase = (1 - math.cos(2 * math.pi * n / count)) / 2
        tip = 210 + 40 * phase
        draw(c, capsule(150 * s, 172 * s, 180 * s, 172 * s, 5 * s), DEEP, 1, 2)
        draw(c, capsule(180 * s, 172 * s, (tip - 14) * s, 172 * s, 5 * s), DEEP, 1, 2)
        draw(c, rrect((tip - 16) * s, 162 * s, tip * s, 182 * s, 3 * s), BLUE, 1, 2)
        draw(c, rrect(tip * s, 166 * s, (tip + 8) * s, 178 * s, 1 * s), GREY, 1, 2)
        # Socket on the payload.
        draw(c, rrect(262 * s, 162 * s, 271 * s, 182 * s, 2 * s), DEEP, 1, 2)
        # Three dots asking for the device.
        for d in range(3):
            lit = (n // 4) % 3 == d
            draw(c, circle((176 + d * 24) * s, 236 * s, 6 * s), BLUE if lit else LIGHT, 1, 2)
        frames.append(c)
    return frames


def waiting_frames(count=12, s=1.5):
    frames = []
    cx, cy = 200 * s, 150 * s
    for n in range(count):
        c = Canvas(int(400 * s), int(300 * s), WHITE)
        payload(c, cx, cy, s, BLUE)
        for d in range(12):
            a = math.radians(90 - d * 30)
            age = (n - d) % 12
            colour = BLUE if age == 0 else (LIGHT if age > 3 else (0x8E, 0xB6, 0xF9))
            draw(c, circle(cx + math.cos(a) * 95 * s, cy - math.sin(a) * 95 * s, (8 if age == 0 else 6) * s),
                 colour, 1, 2)
        frames.append(c)
    return frames


def trans_frames(count=12, width=480, height=240):
    frames = []
    for n in range(count):
        c = Canvas(width, height, WHITE)
        laptop(c, 80, 120, 0.9)
        payload(c, 400, 120, 0.9, BLUE)
        draw(c, capsule(150, 120, 330, 120, 2), LIGHT, 1, 2)
        for d in range(4):
            x = 150 + ((n / count + d / 4) % 1) * 180
            draw(c, rrect(x - 8, 112, x + 8, 128, 3), BLUE, 1, 2)
        frames.append(c)
    return frames


def tips_frames(count=8, size=200):
    frames = []
    for n in range(count):
        c = Canvas(size, size, WHITE)
        grow = 1 + 0.06 * math.sin(2 * math.pi * n / count)
        r = size * 0.4 * grow
        draw(c, circle(size / 2, size / 2, r), BLUE, 1, 2)
        question_mark(size / 2, size / 2, r, WHITE, c, 1, 2)
        frames.append(c)
    return frames


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    pics = os.path.join(root, "pic_src")
    anim = os.path.join(root, "anim")
    os.makedirs(pics, exist_ok=True)
    os.makedirs(anim, exist_ok=True)

    write_png(os.path.join(pics, "music.png"), icon_music())
    write_png(os.path.join(pics, "upgrade.png"), icon_upgrade())
    write_png(os.path.join(pics, "upgradeol.png"), icon_upgrade_online())
    write_png(os.path.join(pics, "log.png"), icon_log())
    write_png(os.path.join(pics, "question2.png"), help_picture())
    write_png(os.path.join(pics, "top_select.png"), pin(64, True))
    write_png(os.path.join(pics, "top_unselect.png"), pin(64, False))
    write_png(os.path.join(pics, "ovu.png"), logo())
    for name, (family, accent) in BACKGROUNDS.items():
        write_png(os.path.join(pics, name + ".png"), background(family, accent))

    write_gif(os.path.join(anim, "lazy.gif"), lazy_frames(), 8)
    write_gif(os.path.join(anim, "lazy_waiting.gif"), waiting_frames(), 8)
    write_gif(os.path.join(anim, "trans.gif"), trans_frames(), 8)
    write_gif(os.path.join(anim, "tips.gif"), tips_frames(), 12)


if __name__ == "__main__":
    main()
