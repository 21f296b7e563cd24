#!/usr/bin/env python3
"""Draws the application icon: a blue tile with a white shelf holding four boxes.

Writes the desktop menu sizes (resources/icons/hicolor/NxN/apps/com.kestrova.Almacenario.png,
8-bit RGBA) and the window icon resources/icons/almacenario_app.ico holding the same drawing at
16 to 256 pixels. Pure Python, no image tools needed; each pixel is the average of a grid of
samples, so edges stay smooth at every size. Run it again after changing the drawing and commit
what it writes.
"""
import os
import struct
import zlib

APP_ID = "com.kestrova.Almacenario"
MENU_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 24, 32, 48, 64, 128, 256)
CANVAS = 256.0  # the drawing's own units

TILE_TOP, TILE_BOTTOM = (0x4C, 0x83, 0xF1), (0x1F, 0x4F, 0xC4)
SHELF = (0xF4, 0xF7, 0xFB)
BOX, BOX_SIDE, TAPE = (0xF2, 0xB3, 0x4A), (0xD9, 0x95, 0x2F), (0xB8, 0x74, 0x1C)


def rounded_rect(left, top, right, bottom, radius):
    def inside(x, y):
        if not (left <= x < right and top <= y < bottom):
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def tile_colour(x, y):
    t = y / CANVAS
    return tuple(round(a + (b - a) * t) for a, b in zip(TILE_TOP, TILE_BOTTOM))


def box(left, top, right, bottom):
    """A carton: front, a darker right side and a strip of tape down the middle of the lid."""
    side = left + (right - left) * 0.78
    tape_half = max(4.0, (right - left) * 0.08)
    middle = (left + right) / 2
    tape_end = top + (bottom - top) * 0.38
    return [
        (rounded_rect(left, top, right, bottom, 4), BOX),
        (rounded_rect(side, top, right, bottom, 4), BOX_SIDE),
        (rounded_rect(middle - tape_half, top, middle + tape_half, tape_end, 1), TAPE),
    ]


# Painted in order; the last shape that covers a point gives its colour.
SHAPES = (
    [(rounded_rect(8, 8, 248, 248, 56), tile_colour)]
    + [(rounded_rect(44, 40, 60, 222, 7), SHELF), (rounded_rect(196, 40, 212, 222, 7), SHELF)]
    + [(rounded_rect(44, 116, 212, 130, 5), SHELF), (rounded_rect(44, 194, 212, 208, 5), SHELF)]
    + box(70, 56, 138, 116) + box(144, 80, 186, 116)
    + box(70, 144, 118, 194) + box(124, 132, 186, 194)
)


def render(size):
    """RGBA rows of the icon at size x size pixels."""
    samples = 4 if size >= 64 else 6
    scale = CANVAS / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) * scale
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    colour = None
                    for inside, paint in SHAPES:
                        if inside(x, y):
                            colour = paint(x, y) if callable(paint) else paint
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            if a == 0:
                row += bytes(4)
            else:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / samples ** 2)))
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(rows):
    size = len(rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def bmp_entry(rows):
    """An icon image as Windows stores small sizes: a bottom-up 32-bit BGRA bitmap and its mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(
        bytes(b for i in range(0, len(row), 4) for b in (row[i + 2], row[i + 1], row[i], row[i + 3]))
        for row in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x in range(size):
            if row[x * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def ico(images):
    """A multi-size icon file; 64 pixels and up go in as PNG, the smaller ones as bitmaps."""
    entries, payloads = [], []
    offset = 6 + 16 * len(images)
    for size, rows in images:
        data = png(rows) if size >= 64 else bmp_entry(rows)
        dimension = 0 if size >= 256 else size
        entries.append(struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(data), offset))
        payloads.append(data)
        offset += len(data)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(payloads)


def main():
    icons = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "resources", "icons")
    drawn = {size: render(size) for size in sorted(set(MENU_SIZES) | set(ICO_SIZES))}
    for size in MENU_SIZES:
        folder = os.path.join(icons, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, APP_ID + ".png"), "wb") as output:
            output.write(png(drawn[size]))
    with open(os.path.join(icons, "almacenario_app.ico"), "wb") as output:
        output.write(ico([(size, drawn[size]) for size in ICO_SIZES]))


if __name__ == "__main__":
    main()
