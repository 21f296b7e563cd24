#!/usr/bin/env python3
"""Draws the seven simplified language flags (96 x 64, 8-bit RGB PNG) into this folder.

Flat colours only, no emblems beyond a plain disc for Portugal. Run it again after changing a
drawing; the program loads the PNG files from its Qt resources.
"""
import math
import os
import struct
import zlib

WIDTH, HEIGHT = 96, 64

RED_ES, YELLOW_ES = (170, 21, 27), (241, 191, 0)
BLUE_UK, RED_UK, WHITE = (1, 33, 105), (200, 16, 46), (255, 255, 255)
BLUE_FR, RED_FR = (0, 35, 149), (237, 41, 57)
GREEN_PT, RED_PT, YELLOW_PT = (0, 102, 0), (255, 0, 0), (255, 204, 0)
BLACK, RED_DE, GOLD_DE = (0, 0, 0), (221, 0, 0), (255, 206, 0)
GREEN_IT, RED_IT = (0, 146, 70), (206, 43, 55)
RED_PL = (220, 20, 60)


def spain(x, y):
    return YELLOW_ES if HEIGHT / 4 <= y < HEIGHT * 3 / 4 else RED_ES


def united_kingdom(x, y):
    cx, cy = x + 0.5 - WIDTH / 2, y + 0.5 - HEIGHT / 2
    # Distance to either diagonal, measured across it.
    length = math.hypot(WIDTH, HEIGHT)
    diagonal = min(abs(cx * HEIGHT - cy * WIDTH), abs(cx * HEIGHT + cy * WIDTH)) / length
    if abs(cx) < 5 or abs(cy) < 5:
        return RED_UK
    if abs(cx) < 10 or abs(cy) < 10:
        return WHITE
    if diagonal < 2.5:
        return RED_UK
    if diagonal < 6.5:
        return WHITE
    return BLUE_UK


def vertical_tricolour(left, middle, right):
    def draw(x, y):
        if x < WIDTH / 3:
            return left
        if x < WIDTH * 2 / 3:
            return middle
        return right
    return draw


def horizontal_bands(*colours):
    def draw(x, y):
        return colours[min(len(colours) - 1, y * len(colours) // HEIGHT)]
    return draw


def portugal(x, y):
    border = WIDTH * 2 / 5
    if math.hypot(x + 0.5 - border, y + 0.5 - HEIGHT / 2) <= 12:
        return YELLOW_PT
    return GREEN_PT if x < border else RED_PT


FLAGS = {
    "es": spain,
    "en": united_kingdom,
    "fr": vertical_tricolour(BLUE_FR, WHITE, RED_FR),
    "pt": portugal,
    "de": horizontal_bands(BLACK, RED_DE, GOLD_DE),
    "it": vertical_tricolour(GREEN_IT, WHITE, RED_IT),
    "pl": horizontal_bands(WHITE, RED_PL),
}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(draw):
    rows = b"".join(b"\x00" + b"".join(bytes(draw(x, y)) for x in range(WIDTH)) for y in range(HEIGHT))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for code, draw in FLAGS.items():
        with open(os.path.join(folder, code + ".png"), "wb") as output:
            output.write(png(draw))


if __name__ == "__main__":
    main()
