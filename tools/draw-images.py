#!/usr/bin/env python3
"""Draws the program's own pictures into res/Images: the start-up splash (443 x 320, 24-bit)
and the update dialog's two marks (16 x 16 with transparency), as PNG files. Run again after
changing a drawing."""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "res", "Images")


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = [list(colour) for _ in range(width * height)]

    def put(self, x, y, colour, alpha=1.0):
        if 0 <= x < self.width and 0 <= y < self.height:
            p = self.pixels[y * self.width + x]
            for i in range(len(colour)):
                p[i] = round(p[i] * (1 - alpha) + colour[i] * alpha)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.put(x, y, colour)

    def disc(self, cx, cy, r, colour):
        # Edge pixels are blended by how far inside the circle they are.
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                self.put(x, y, colour, max(0.0, min(1.0, r - d + 0.5)))

    def line(self, x0, y0, x1, y1, width, colour):
        length = math.hypot(x1 - x0, y1 - y0)
        steps = max(1, int(length * 4))
        for i in range(steps + 1):
            t = i / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


def write_png(canvas, path):
    raw = bytearray()
    for y in range(canvas.height):
        raw.append(0)
        for x in range(canvas.width):
            raw += bytes(canvas.pixels[y * canvas.width + x])

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    colour_type = 6 if len(canvas.pixels[0]) == 4 else 2
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.width,
                                                             canvas.height, 8, colour_type, 0,
                                                             0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def splash():
    # A deep blue band, a pale sheet for the start-up's lines, and a lorry on a road at the right.
    c = Canvas(443, 320, (246, 244, 236))
    top, bottom = (18, 52, 96), (33, 104, 140)
    for y in range(112):
        c.rect(0, y, 443, y + 1, mix(top, bottom, y / 111))
    c.rect(0, 112, 443, 116, (240, 168, 40))
    # Three stops joined by a route across the band.
    stops = [(40, 70), (120, 38), (215, 62), (300, 30), (395, 58)]
    for (x0, y0), (x1, y1) in zip(stops, stops[1:]):
        c.line(x0, y0, x1, y1, 3, (240, 168, 40))
    for x, y in stops:
        c.disc(x, y, 8, (255, 255, 255))
        c.disc(x, y, 5, (240, 168, 40))
    # Road.
    c.rect(280, 268, 443, 300, (92, 96, 104))
    for x in range(288, 443, 34):
        c.rect(x, 282, x + 18, 286, (250, 250, 250))
    # Lorry: trailer, cab, window, wheels.
    c.rect(300, 196, 392, 256, (33, 104, 140))
    c.rect(304, 200, 388, 204, (120, 170, 200))
    c.rect(394, 216, 428, 256, (240, 168, 40))
    c.rect(404, 222, 424, 238, (200, 228, 240))
    c.rect(296, 252, 430, 258, (60, 60, 66))
    for x in (318, 344, 412):
        c.disc(x, 262, 10, (40, 40, 44))
        c.disc(x, 262, 4, (180, 180, 186))
    return c


def mark(colour, strokes):
    c = Canvas(16, 16, (0, 0, 0, 0))
    c.disc(8, 8, 7.5, colour + (255,))
    for (x0, y0), (x1, y1) in strokes:
        c.line(x0, y0, x1, y1, 2.2, (255, 255, 255, 255))
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(splash(), os.path.join(OUT, "Splash.png"))
    write_png(mark((46, 150, 62), [((4.5, 8.5), (7, 11)), ((7, 11), (11.5, 5))]),
              os.path.join(OUT, "UpToDate.png"))
    write_png(mark((200, 40, 40), [((5, 5), (11, 11)), ((11, 5), (5, 11))]),
              os.path.join(OUT, "Outdated.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
