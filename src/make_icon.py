#!/usr/bin/env python3
"""Writes the plug-in's icon: one 32 x 32 image in 16 colours, twenty spectrum bars.

Generated rather than drawn so that the file is reproducible from this script alone.
Usage: make_icon.py OUTPUT.ico
"""
import struct
import sys

SIZE = 32
# The 16-colour Windows palette (BGR0 in the file); indexes used below.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_GREY = 0, 8
# Low, middle and high part of a bar, bright for even bars and dark for odd ones, so that
# twenty one-pixel bars side by side still read as bars.
SHADES = [(10, 11, 9), (2, 3, 1)]
# Twenty bars from x = 6, coloured by height as a level meter is.
BAR_HEIGHTS = [14, 20, 24, 27, 26, 23, 25, 21, 18, 19, 16, 17, 13, 14, 11, 12, 9, 8, 6, 4]
LEFT, FLOOR = 6, 28  # x of bar 0, y of the baseline (rows counted from the top)


def pixel(x, y):
    if not (2 <= x < SIZE - 2 and 2 <= y < SIZE - 2):
        return DARK_GREY  # frame
    bar = x - LEFT
    if 0 <= bar < len(BAR_HEIGHTS):
        height = FLOOR - y
        if 0 <= height < BAR_HEIGHTS[bar]:
            low, middle, high = SHADES[bar % 2]
            return low if height < 14 else middle if height < 22 else high
    return BLACK


def image():
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    rows = []
    for y in reversed(range(SIZE)):  # bottom-up
        row = bytearray()
        for x in range(0, SIZE, 2):
            row.append(pixel(x, y) << 4 | pixel(x + 1, y))
        rows.append(bytes(row))
    mask = bytes(SIZE * SIZE // 8)  # fully opaque
    return header + palette + b"".join(rows) + mask


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    data = image()
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(data), 6 + 16)
    with open(sys.argv[1], "wb") as f:
        f.write(directory + entry + data)


if __name__ == "__main__":
    main()
