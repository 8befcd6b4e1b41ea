#!/usr/bin/env python3
"""Draws the widget pictures of assets/images/ and the picture fixtures of tests/data/ui/.

usage: python3 tools/make-images.py   (from anywhere; writes into the checkout)
Pictures are RGBA PNGs written with zlib alone, so the script needs nothing but Python 3.
"""
import json, math, os, struct, subprocess, zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IMAGES = os.path.join(ROOT, "assets", "images")
FIXTURES = os.path.join(ROOT, "tests", "data", "ui")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), y counted from the top row."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def settings(path, readable):
    with open(path, "w") as f:
        json.dump({"readable": readable}, f)
        f.write("\n")


def coverage(distance):
    """Antialiased edge: 1 inside, 0 outside, over one pixel."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_rect(w, h, radius, fill, edge=None, edge_width=0):
    def px(x, y):
        cx = min(max(x + 0.5, radius), w - radius)
        cy = min(max(y + 0.5, radius), h - radius)
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) - radius  # < 0 inside
        a = coverage(d)
        colour = fill
        if edge and d > -edge_width:
            colour = edge
        return (*colour, 255 * a)
    return px


def disc(size, colour, inner=0.0):
    r = size / 2

    def px(x, y):
        d = math.hypot(x + 0.5 - r, y + 0.5 - r)
        a = coverage(d - (r - 1))
        if inner:
            a *= 1 - coverage(d - inner)
        return (*colour, 255 * a)
    return px


def star(size, colour):
    c = size / 2

    def px(x, y):
        dx, dy = x + 0.5 - c, c - (y + 0.5)
        ang = math.atan2(dy, dx)
        # Five points: the radius swings between an inner and an outer value.
        k = (math.cos(5 * (ang - math.pi / 2)) + 1) / 2
        limit = c * (0.45 + 0.5 * k ** 2)
        return (*colour, 255 * coverage(math.hypot(dx, dy) - limit))
    return px


def main():
    os.makedirs(IMAGES, exist_ok=True)
    os.makedirs(FIXTURES, exist_ok=True)

    write_png(os.path.join(IMAGES, "white.png"), 4, 4, lambda x, y: (255, 255, 255, 255))
    write_png(os.path.join(IMAGES, "button.png"), 256, 96,
              rounded_rect(256, 96, 40, (66, 133, 244), (40, 90, 180), 4))
    settings(os.path.join(IMAGES, "button.json"), True)
    write_png(os.path.join(IMAGES, "panel.png"), 96, 96,
              rounded_rect(96, 96, 28, (250, 250, 250), (180, 180, 190), 3))
    write_png(os.path.join(IMAGES, "circle.png"), 128, 128, disc(128, (255, 160, 40)))
    settings(os.path.join(IMAGES, "circle.json"), True)
    write_png(os.path.join(IMAGES, "ring.png"), 128, 128, disc(128, (80, 200, 120), inner=44))
    write_png(os.path.join(IMAGES, "star.png"), 96, 96, star(96, (255, 215, 0)))
    # White, so that a scene tints the bar and its fill to its own palette.
    write_png(os.path.join(IMAGES, "slider_bar.png"), 256, 24, rounded_rect(256, 24, 12, (255, 255, 255)))
    write_png(os.path.join(IMAGES, "slider_fill.png"), 256, 24, rounded_rect(256, 24, 12, (255, 255, 255)))
    write_png(os.path.join(IMAGES, "slider_handle.png"), 48, 48, disc(48, (255, 255, 255)))
    # Frames of a small animation, cut to different sizes.
    write_png(os.path.join(IMAGES, "frame0.png"), 64, 64, rounded_rect(64, 64, 8, (230, 60, 60)))
    write_png(os.path.join(IMAGES, "frame1.png"), 48, 48, disc(48, (60, 200, 90)))
    write_png(os.path.join(IMAGES, "frame2.png"), 80, 80, star(80, (60, 120, 230)))

    # Fixtures: a 4 x 4 picture whose left column is fully transparent and whose texel at
    # column 1 of the bottom row has alpha 1 (the smallest visible), readable through its settings.
    def alpha4(x, y):
        row_from_bottom = 3 - y
        if x == 0:
            return (0, 0, 0, 0)
        if x == 1 and row_from_bottom == 0:
            return (10, 20, 30, 1)
        return (200, 100, 50, 255)
    write_png(os.path.join(FIXTURES, "alpha4.png"), 4, 4, alpha4)
    settings(os.path.join(FIXTURES, "alpha4.json"), True)
    write_png(os.path.join(FIXTURES, "opaque4.png"), 4, 4, lambda x, y: (255, 0, 0, 255))
    with open(os.path.join(FIXTURES, "broken.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\nthis is not a picture")
    # The app's pictures (not the fixtures, whose encodings the tests choose) recompressed.
    pictures = sorted(os.path.join(IMAGES, n) for n in os.listdir(IMAGES) if n.endswith(".png"))
    subprocess.run(["bash", os.path.join(os.path.dirname(__file__), "optimise-pictures.sh"), *pictures], check=True)


if __name__ == "__main__":
    main()
