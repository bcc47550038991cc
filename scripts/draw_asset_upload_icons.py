#!/usr/bin/env python3
"""Draws the model kind icons of the asset upload pages (app/assets/icons/asset_upload/).

Each icon is a white glyph on a coloured rounded tile: a cube for glb, an orbit for blend files and
stacked layers for usdz. Run once; the PNGs are committed.
"""
import math
import os
import sys

from draw_asset_card_marks import SIZE, in_polygon, ring, segment, write_png

SAMPLES = 4  # per axis, for smooth edges


def tile(x, y, r=14, inset=2):
    lo, hi = inset + r, SIZE - inset - r
    cx = min(max(x, lo), hi)
    cy = min(max(y, lo), hi)
    return math.hypot(x - cx, y - cy) <= r


def glyph_cube(x, y):
    # an outlined cube seen from above a corner
    top, mid, bottom = (32, 14), (32, 32), (32, 50)
    left_top, right_top = (16, 23), (48, 23)
    left_bottom, right_bottom = (16, 41), (48, 41)
    edges = [(top, left_top), (top, right_top), (left_top, mid), (right_top, mid), (mid, bottom),
             (left_top, left_bottom), (right_top, right_bottom), (left_bottom, bottom), (right_bottom, bottom)]
    return any(segment(x, y, a[0], a[1], b[0], b[1], 3.5) for a, b in edges)


def glyph_orbit(x, y):
    # a ring with a tail and a dot in its centre
    return (ring(x, y, 35, 34, 15, 10.5)
            or math.hypot(x - 35, y - 34) <= 5
            or segment(x, y, 12, 20, 24, 27, 4.5)
            or segment(x, y, 14, 33, 22, 33, 4.5))


def glyph_layers(x, y):
    # three stacked flat sheets
    def sheet(cy):
        return in_polygon(x, y, [(32, cy - 9), (50, cy), (32, cy + 9), (14, cy)])
    top = sheet(22)
    middle = sheet(32) and not sheet(22)
    lower = sheet(42) and not sheet(32)
    return top or middle or lower


def draw(glyph, colour):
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
                    if not tile(x, y):
                        continue
                    if glyph(x, y):
                        mark += 1
                    else:
                        back += 1
            # white glyph over the tile's colour, as straight (non-premultiplied) RGBA
            alpha = (mark + back) / n
            if alpha == 0:
                row += [0, 0, 0, 0]
                continue
            w = mark / (mark + back)
            row += [round(c + (255 - c) * w) for c in colour] + [round(255 * alpha)]
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "app", "assets", "icons", "asset_upload")
    os.makedirs(out, exist_ok=True)
    for name, glyph, colour in [("gltf.png", glyph_cube, (76, 145, 92)),
                                ("blender.png", glyph_orbit, (214, 120, 40)),
                                ("usdz.png", glyph_layers, (70, 110, 200))]:
        write_png(os.path.join(out, name), draw(glyph, colour))


if __name__ == "__main__":
    main()
