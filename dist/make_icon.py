#!/usr/bin/env python3
"""Draws the program's icon: an arched wooden door at night with a golden key before it.

Writes icons/tessaly.svg and icons/tessaly-NN.png (48, 128 and 256 pixels) from one list
of shapes, so the scalable and the pixel icons match. Only the standard library is used.
Run from anywhere: python3 dist/make_icon.py. The output is committed."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "icons")
SIZE = 256  # the shapes' own units

# (kind, geometry, colour). Kinds: "round" rounded rectangle (x, y, w, h, r), "rect"
# (x, y, w, h), "circle" (cx, cy, r), "arch" a rectangle with a half circle on top
# (x, y, w, h), y being the top of the half circle.
SHAPES = [
    ("round", (8, 8, 240, 240, 40), (32, 42, 84)),        # night sky
    ("circle", (196, 60, 22), (244, 236, 200)),           # moon
    ("circle", (206, 52, 20), (32, 42, 84)),              # its shadow: a crescent
    ("rect", (8, 196, 240, 30), (52, 78, 46)),            # grass
    ("round", (8, 206, 240, 42, 40), (52, 78, 46)),       # grass, round corners below
    ("arch", (64, 52, 112, 156), (96, 96, 110)),          # stone frame
    ("arch", (76, 64, 88, 144), (122, 74, 38)),           # door
    ("rect", (118, 64, 4, 144), (88, 52, 26)),            # plank gap
    ("rect", (76, 110, 88, 6), (88, 52, 26)),             # upper band
    ("rect", (76, 170, 88, 6), (88, 52, 26)),             # lower band
    ("circle", (150, 142, 6), (218, 178, 60)),            # door knob
    ("circle", (92, 206, 20), (232, 190, 64)),            # key bow
    ("circle", (92, 206, 9), (52, 78, 46)),               # its hole
    ("rect", (110, 201, 72, 10), (232, 190, 64)),         # key shaft
    ("rect", (160, 211, 8, 14), (232, 190, 64)),          # key bit
    ("rect", (174, 211, 8, 10), (232, 190, 64)),          # key bit
]


def inside(kind, g, x, y):
    if kind == "rect":
        return g[0] <= x < g[0] + g[2] and g[1] <= y < g[1] + g[3]
    if kind == "circle":
        return (x - g[0]) ** 2 + (y - g[1]) ** 2 <= g[2] ** 2
    if kind == "arch":
        r = g[2] / 2
        if y >= g[1] + r:
            return g[0] <= x < g[0] + g[2] and y < g[1] + g[3]
        return (x - g[0] - r) ** 2 + (y - g[1] - r) ** 2 <= r * r
    if kind == "round":
        x0, y0, w, h, r = g
        if not (x0 <= x < x0 + w and y0 <= y < y0 + h):
            return False
        cx = min(max(x, x0 + r), x0 + w - r)
        cy = min(max(y, y0 + r), y0 + h - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    raise ValueError(kind)


def svg_shape(kind, g, colour):
    fill = "#%02x%02x%02x" % colour
    if kind == "rect":
        return f'<rect x="{g[0]}" y="{g[1]}" width="{g[2]}" height="{g[3]}" fill="{fill}"/>'
    if kind == "circle":
        return f'<circle cx="{g[0]}" cy="{g[1]}" r="{g[2]}" fill="{fill}"/>'
    if kind == "round":
        return f'<rect x="{g[0]}" y="{g[1]}" width="{g[2]}" height="{g[3]}" rx="{g[4]}" fill="{fill}"/>'
    x, y, w, h = g
    r = w / 2
    return (f'<path d="M{x},{y + h} V{y + r} A{r},{r} 0 0 1 {x + w},{y + r} V{y + h} Z" '
            f'fill="{fill}"/>')


def write_svg(path):
    body = "\n  ".join(svg_shape(*s) for s in SHAPES)
    with open(path, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
                f'viewBox="0 0 {SIZE} {SIZE}">\n  {body}\n</svg>\n')


def render(pixels, samples=4):
    scale = SIZE / pixels
    rows = []
    for py in range(pixels):
        row = bytearray()
        for px in range(pixels):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    colour = None
                    for kind, geometry, c in SHAPES:
                        if inside(kind, geometry, x, y):
                            colour = c
                    if colour:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            n = samples * samples
            # Colour averaged over the covered samples, coverage as opacity.
            row += bytes([r // a, g // a, b // a, 255 * a // n] if a else [0, 0, 0, 0])
        rows.append(bytes(row))
    return rows


def write_png(path, pixels, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", pixels, pixels, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    write_svg(os.path.join(OUT, "tessaly.svg"))
    for pixels in (48, 128, 256):
        write_png(os.path.join(OUT, f"tessaly-{pixels}.png"), pixels, render(pixels))


if __name__ == "__main__":
    main()
