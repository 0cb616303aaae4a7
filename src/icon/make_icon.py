#!/usr/bin/env python3
"""Draws the program's icon (the shapes of kld2kml.svg) into kld2kml.ico.

Standard library only: each size is rendered with supersampling; 256 pixels
go in as PNG, the smaller sizes as 32-bit bitmaps with an AND mask.

    python3 src/icon/make_icon.py            # writes src/icon/kld2kml.ico
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def colour(text, alpha=1.0):
    return (int(text[1:3], 16) / 255, int(text[3:5], 16) / 255, int(text[5:7], 16) / 255, alpha)


OCEAN = colour("#2b6cb0")
RIM = colour("#163f6b")
GRID = colour("#8cc0ec")
WHITE = colour("#ffffff")
TRACK = colour("#ffb31a")
START = colour("#2fae4e")
END = colour("#e0413a")
TRACK_POINTS = ((52, 178), (92, 150), (112, 166), (148, 104), (178, 116), (206, 70))


def segment_distance(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def polyline_distance(x, y, points):
    return min(segment_distance(x, y, points[i], points[i + 1]) for i in range(len(points) - 1))


def ellipse_distance(x, y, cx, cy, rx, ry):
    dx, dy = x - cx, y - cy
    q = math.hypot(dx / rx, dy / ry)
    if q == 0:
        return min(rx, ry)
    gradient = math.hypot(dx / (rx * rx), dy / (ry * ry)) / q
    return abs(q - 1) / gradient


def shapes_at(x, y):
    """The colours painted at (x, y) of the 256-unit drawing, bottom first."""
    painted = []
    r = math.hypot(x - 128, y - 128)
    if r <= 116:
        painted.append(OCEAN if r <= 108 else RIM)
        if r <= 108:
            on_grid = (
                ellipse_distance(x, y, 128, 128, 44, 108) <= 2.5
                or ellipse_distance(x, y, 128, 128, 86, 108) <= 2.5
                or abs(x - 128) <= 2.5
                or min(abs(y - 74), abs(y - 128), abs(y - 182)) <= 2.5
            )
            if on_grid:
                painted.append(GRID)
    track = polyline_distance(x, y, TRACK_POINTS)
    if track <= 13:
        painted.append(WHITE)
    if track <= 7:
        painted.append(TRACK)
    for (cx, cy), fill in (((52, 178), START), ((206, 70), END)):
        d = math.hypot(x - cx, y - cy)
        if d <= 17.5:
            painted.append(fill if d <= 12.5 else WHITE)
    return painted


def render(size):
    """Rows of (r, g, b, a) bytes, top row first."""
    samples = 3 if size >= 128 else 6
    scale = 256 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    painted = shapes_at(x, y)
                    if painted:
                        cr, cg, cb, _ = painted[-1]
                        r, g, b, a = r + cr, g + cg, b + cb, a + 1
            n = samples * samples
            if a:
                row.append((round(255 * r / a), round(255 * g / a), round(255 * b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def bitmap(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + pixels + bytes(mask)


def icon(sizes):
    images = [(size, png(render(size)) if size >= 256 else bitmap(render(size))) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, data in images)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("kld2kml.ico")
    out.write_bytes(icon(SIZES))
    png_out = out.with_suffix(".png")
    png_out.write_bytes(png(render(256)))
    print(f"wrote {out} and {png_out}")


if __name__ == "__main__":
    main()
