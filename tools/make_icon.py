#!/usr/bin/env python3
"""Draws the installer's icon (a stone tower on a dusk-blue badge) and writes
it as resources/th2patch13.ico with 32x32 and 16x16 images in 32-bit colour.
The .ico is committed; run this again only to change the drawing."""
import struct
import sys


def inside_tower(x, y):
    """The tower in a 0..1 square: body, three merlons, an arched door."""
    if 0.28 <= x <= 0.72 and 0.30 <= y <= 0.88:
        door = 0.43 <= x <= 0.57 and y >= 0.66
        arch = (x - 0.5) ** 2 + (y - 0.66) ** 2 <= 0.07 ** 2
        return not (door or arch)
    if 0.22 <= y < 0.30:
        return any(a <= x <= a + 0.12 for a in (0.28, 0.44, 0.60))
    return False


def pixel(x, y):
    """BGRA colour at the centre of a pixel, coordinates 0..1 from the top left."""
    r = ((x - 0.5) ** 2 + (y - 0.5) ** 2) ** 0.5
    if r > 0.49:
        return (0, 0, 0, 0)
    if inside_tower(x, y):
        shade = 150 + int(60 * (1 - y))
        return (shade - 20, shade, shade + 10, 255)
    if r > 0.44:
        return (40, 170, 220, 255)  # a golden rim
    depth = int(90 * y)
    return (120 + depth // 2, 50 + depth // 3, 30, 255)


def image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for row in range(size - 1, -1, -1):  # bottom-up
        line = b""
        for col in range(size):
            b, g, r, a = pixel((col + 0.5) / size, (row + 0.5) / size)
            line += bytes((b, g, r, a))
        rows.append(line)
    mask_row = b"\0" * (((size + 31) // 32) * 4)
    return header + b"".join(rows) + mask_row * size


def main(path):
    images = [image(32), image(16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/th2patch13.ico")
