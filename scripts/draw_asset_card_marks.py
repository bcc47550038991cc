#!/usr/bin/env python3
"""Draws the asset card's licence, animation and audio marks (app/assets/icons/assetCard/).

Each mark is a white glyph on a dark translucent disc, so it reads over any thumbnail. Run once;
the PNGs are committed.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 64
SAMPLES = 4  # per axis, for smooth edges


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def ring(x, y, cx, cy, r_out, r_in, gap=None):
    d = math.hypot(x - cx, y - cy)
    if not (r_in <= d <= r_out):
        return False
    if gap is None:
        return True
    # gap: (centre angle, half width) in degrees, measured with y pointing down
    a = math.degrees(math.atan2(y - cy, x - cx))
    diff = (a - gap[0] + 180) % 360 - 180
    return abs(diff) > gap[1]


def ellipse_ring(x, y, cx, cy, rx, ry, w):
    outer = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1
    inner = ((x - cx) / (rx - w)) ** 2 + ((y - cy) / (ry - w)) ** 2 <= 1
    return outer and not inner


def in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def segment(x, y, x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2


def disc(x, y):
    return math.hypot(x - 32, y - 32) <= 31


def glyph_cc(x, y):
    # the licence ring with two open "c"s inside
    return (ring(x, y, 32, 32, 27, 23)
            or ring(x, y, 23.5, 32, 8.5, 4.5, gap=(0, 48))
            or ring(x, y, 40.5, 32, 8.5, 4.5, gap=(0, 48)))


def glyph_cc_zero(x, y):
    # the licence ring with a slashed zero inside
    return (ring(x, y, 32, 32, 27, 23)
            or ellipse_ring(x, y, 32, 32, 9.5, 13, 4)
            or segment(x, y, 37, 22, 27, 42, 3.5))


def glyph_animation(x, y):
    # a play triangle inside a ring of motion
    return (ring(x, y, 32, 32, 25, 21.5, gap=(-45, 20))
            or in_polygon(x, y, [(25, 20), (25, 44), (45, 32)]))


def glyph_speaker(x, y):
    body = in_polygon(x, y, [(13, 25), (21, 25), (31, 16), (31, 48), (21, 39), (13, 39)])
    wave1 = ring(x, y, 31, 32, 10, 6.5, gap=(180, 130))
    wave2 = ring(x, y, 31, 32, 18, 14.5, gap=(180, 130))
    return body or wave1 or wave2


def draw(glyph):
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            back = mark = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if glyph(x, y):
                        mark += 1
                    elif disc(x, y):
                        back += 1
            # white glyph over a black disc at 55 %, as straight (non-premultiplied) RGBA
            a_mark = mark / n
            a_back = back / n * 0.55
            alpha = a_mark + a_back
            grey = 0 if alpha == 0 else round(255 * a_mark / alpha)
            row += [grey, grey, grey, round(255 * min(1.0, alpha))]
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "app", "assets", "icons", "assetCard")
    os.makedirs(out, exist_ok=True)
    for name, glyph in [("cc.png", glyph_cc), ("cc_zero.png", glyph_cc_zero),
                        ("asset_animation.png", glyph_animation), ("speaker.png", glyph_speaker)]:
        write_png(os.path.join(out, name), draw(glyph))


if __name__ == "__main__":
    main()
