#!/usr/bin/python3
"""Draws the demo catalogue's intro pictures: files/intro_file/<number>.png, one banner each."""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

W, H = 720, 300
NOTO = "/usr/share/fonts/truetype/noto/NotoSans-%s.ttf"
BANNERS = [
    (1, "Practice every day", "Short songs, one hand at a time", (46, 74, 120)),
    (2, "New: Holiday Songs", "Jingle bells and more in the library", (120, 52, 60)),
    (3, "Play along", "The keyboard shows every note", (40, 96, 80)),
    (4, "Welcome to Lumetto", "Open a song to begin", (84, 60, 120)),
]


def font(style, size):
    try:
        return ImageFont.truetype(NOTO % style, size)
    except OSError:
        return ImageFont.load_default()


def banner(title, line, colour):
    img = Image.new("RGB", (W, H))
    d = ImageDraw.Draw(img)
    for y in range(H):
        k = 0.6 + 0.4 * y / H
        d.line([(0, y), (W, y)], fill=tuple(int(c * k) for c in colour))
    for i in range(5):
        y = 40 + i * 12
        d.line([(40, y), (W - 40, y)], fill=(230, 232, 240), width=1)
    for n, x in enumerate(range(90, W - 60, 70)):
        y = 40 + (n * 3 % 5) * 12 - 6
        d.ellipse([x, y, x + 16, y + 12], fill=(250, 250, 255))
    d.text((40, 150), title, font=font("Bold", 40), fill=(255, 255, 255))
    d.text((40, 210), line, font=font("Regular", 24), fill=(225, 228, 240))
    return img


def main(catalog):
    folder = os.path.join(catalog, "files", "intro_file")
    os.makedirs(folder, exist_ok=True)
    for number, title, line, colour in BANNERS:
        banner(title, line, colour).save(os.path.join(folder, "%d.png" % number), optimize=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/webservice/demo")
