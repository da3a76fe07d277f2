#!/usr/bin/env python3
"""Draws the demo game's pictures as small GIF files (flat shapes compress well).

Run from anywhere: python3 games/demo/make_images.py. The output is committed, so the
build does not need this script."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")

PALETTE = [
    (255, 0, 255),   # 0 transparent (sprites)
    (106, 140, 175),  # 1 wall light
    (70, 95, 125),    # 2 wall dark
    (139, 90, 43),    # 3 floor
    (59, 42, 26),     # 4 dark wood
    (135, 206, 235),  # 5 sky
    (60, 141, 47),    # 6 grass
    (91, 58, 26),     # 7 trunk
    (46, 125, 50),    # 8 leaves
    (212, 175, 55),   # 9 gold
    (30, 58, 138),    # 10 blue cloth
    (241, 194, 125),  # 11 skin
    (107, 68, 35),    # 12 hair
    (255, 255, 255),  # 13 white
    (20, 20, 20),     # 14 black
    (200, 161, 101),  # 15 brass
]


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = bytearray([colour]) * (width * height)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            row = y * self.width
            self.pixels[row + max(0, x0):row + min(self.width, x1)] = bytes([colour]) * (min(self.width, x1) - max(0, x0))

    def circle(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if 0 <= x < self.width and 0 <= y < self.height and (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.pixels[y * self.width + x] = colour


def lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0
    code_size = min_code_size + 1

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += code_size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def fresh():
        return {bytes([i]): i for i in range(clear)}, end + 1

    table, next_code = fresh()
    emit(clear)
    w = bytes([indices[0]])
    for c in indices[1:]:
        wc = w + bytes([c])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if next_code < 4096:
            table[wc] = next_code
            next_code += 1
            # The decoder adds its entries one code later, hence ">" and not ">=".
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear)
            table, next_code = fresh()
            code_size = min_code_size + 1
        w = bytes([c])
    emit(table[w])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(name, canvas, transparent=False):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", canvas.width, canvas.height, 0xF3, 0, 0)
    for r, g, b in PALETTE:
        data += bytes([r, g, b])
    if transparent:
        data += bytes([0x21, 0xF9, 4, 1, 0, 0, 0, 0])
    data += b"," + struct.pack("<HHHHB", 0, 0, canvas.width, canvas.height, 0)
    data.append(4)
    stream = lzw(canvas.pixels, 4)
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\x00;"
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def hall():
    c = Canvas(640, 480, 1)
    for band in range(0, 330, 40):
        c.rect(0, band, 640, band + 20, 2)
    c.rect(0, 330, 640, 480, 3)
    c.rect(380, 140, 560, 250, 13)
    c.rect(388, 148, 552, 242, 5)
    return c


def garden():
    c = Canvas(640, 480, 5)
    c.rect(0, 300, 640, 480, 6)
    c.rect(470, 150, 500, 300, 7)
    c.circle(485, 130, 60, 8)
    c.rect(0, 290, 40, 480, 4)
    return c


def door(open_):
    c = Canvas(60, 120, 14 if open_ else 4)
    if not open_:
        c.circle(48, 64, 5, 15)
    return c


def key(size):
    c = Canvas(size, size // 2 if size < 32 else size, 0)
    r = max(2, size // 6)
    c.circle(r + 1, c.height // 2, r, 9)
    c.rect(2 * r + 1, c.height // 2 - 1, size - 1, c.height // 2 + 2, 9)
    return c


def hero(facing):
    c = Canvas(40, 80, 0)
    c.rect(8, 30, 32, 80, 10)
    c.circle(20 + (2 if facing == "right" else 0), 16, 12, 12 if facing == "up" else 11)
    return c


def arrow():
    c = Canvas(16, 16, 0)
    for y in range(14):
        c.rect(0, y, max(1, 10 - abs(y - 7)), y + 1, 13)
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    write_gif("hall.gif", hall())
    write_gif("garden.gif", garden())
    write_gif("door_closed.gif", door(False))
    write_gif("door_open.gif", door(True))
    write_gif("key.gif", key(24), transparent=True)
    write_gif("key_icon.gif", key(32), transparent=True)
    for facing in ("down", "up", "right"):
        write_gif("hero_%s.gif" % facing, hero(facing), transparent=True)
    write_gif("arrow.gif", arrow(), transparent=True)


if __name__ == "__main__":
    main()
