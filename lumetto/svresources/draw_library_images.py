#!/usr/bin/python3
"""Draws the song library's pictures: the local book covers shown until a book's own picture
has loaded (CateImage/<number>.jpg for the books that have one, CateImage/default.jpg for the
rest), and the album page's pictures (the default album cover and the four bar buttons).

Covers are small JPEGs in a portrait of 1 : 1.32, each in a colour of its own with a stave
and a clef-like mark; the buttons are dark glyphs on a transparent ground.
Usage: draw_library_images.py OUT_DIR
"""
import colorsys
import os
import sys

from PIL import Image, ImageDraw

COVER_NUMBERS = [4, 5, 6, 19, 20, 21, 22, 23, 24, 27, 29, 30, 31, 32, 33, 35, 36, 39, 42, 46, 47,
                 48, 49, 50, 51, 54, 55, 56, 58, 33331]
COVER_W, COVER_H = 150, 198
BUTTON = 64
SCALE = 4
DARK = (40, 44, 56, 255)


def cover(hue, mark):
    image = Image.new("RGB", (COVER_W, COVER_H))
    draw = ImageDraw.Draw(image)
    top = [int(c * 255) for c in colorsys.hsv_to_rgb(hue, 0.55, 0.80)]
    bottom = [int(c * 255) for c in colorsys.hsv_to_rgb(hue, 0.70, 0.45)]
    for y in range(COVER_H):
        t = y / (COVER_H - 1)
        draw.line([(0, y), (COVER_W, y)], fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    light = (245, 245, 240)
    # a stave with a few notes
    for i in range(5):
        y = 70 + i * 9
        draw.line([(14, y), (COVER_W - 14, y)], fill=light, width=1)
    for k in range(mark % 4 + 2):
        x = 40 + k * 24
        y = 70 + ((mark + k * 3) % 5) * 9 - 4
        draw.ellipse([x, y, x + 10, y + 8], fill=light)
        draw.line([(x + 10, y + 4), (x + 10, y - 24)], fill=light, width=2)
    draw.rectangle([8, 8, COVER_W - 9, COVER_H - 9], outline=light, width=2)
    draw.rectangle([24, 140, COVER_W - 25, 150], fill=light)
    draw.rectangle([40, 160, COVER_W - 41, 166], fill=light)
    return image


def button(shape):
    size = BUTTON * SCALE
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    s = SCALE
    if shape in ("plus", "minus"):
        draw.ellipse([4 * s, 4 * s, 60 * s, 60 * s], outline=DARK, width=5 * s)
        draw.rectangle([18 * s, 29 * s, 46 * s, 35 * s], fill=DARK)
        if shape == "plus":
            draw.rectangle([29 * s, 18 * s, 35 * s, 46 * s], fill=DARK)
    elif shape == "edit":
        # a pencil lying from bottom left to top right
        draw.polygon([(12 * s, 44 * s), (40 * s, 16 * s), (48 * s, 24 * s), (20 * s, 52 * s)], fill=DARK)
        draw.polygon([(12 * s, 44 * s), (20 * s, 52 * s), (8 * s, 56 * s)], fill=DARK)
        draw.polygon([(43 * s, 13 * s), (47 * s, 9 * s), (55 * s, 17 * s), (51 * s, 21 * s)], fill=DARK)
        draw.line([(8 * s, 58 * s), (56 * s, 58 * s)], fill=DARK, width=3 * s)
    else:
        # a framed picture with a mountain and a sun
        draw.rectangle([6 * s, 12 * s, 58 * s, 52 * s], outline=DARK, width=4 * s)
        draw.polygon([(12 * s, 46 * s), (26 * s, 26 * s), (36 * s, 38 * s), (42 * s, 32 * s), (52 * s, 46 * s)],
                     fill=DARK)
        draw.ellipse([40 * s, 17 * s, 49 * s, 26 * s], fill=DARK)
    return image.resize((BUTTON, BUTTON), Image.LANCZOS)


def default_album():
    w, h = 225, 297
    image = Image.new("RGB", (w, h), (58, 64, 82))
    draw = ImageDraw.Draw(image)
    light = (200, 206, 220)
    draw.rectangle([10, 10, w - 11, h - 11], outline=light, width=3)
    # two beamed notes
    draw.ellipse([62, 170, 98, 196], fill=light)
    draw.ellipse([130, 156, 166, 182], fill=light)
    draw.line([(96, 183), (96, 90)], fill=light, width=6)
    draw.line([(164, 169), (164, 76)], fill=light, width=6)
    draw.polygon([(93, 90), (167, 76), (167, 92), (93, 106)], fill=light)
    return image


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "CateImage"), exist_ok=True)
    os.makedirs(os.path.join(out, "Album"), exist_ok=True)
    for i, number in enumerate(COVER_NUMBERS):
        cover(i / len(COVER_NUMBERS), number).save(os.path.join(out, "CateImage", f"{number}.jpg"), quality=80)
    cover(0.0, 0).convert("L").convert("RGB").save(os.path.join(out, "CateImage", "default.jpg"), quality=80)
    default_album().save(os.path.join(out, "Album", "defaultAlbum.png"))
    for name, shape in (("blackplus", "plus"), ("blackminus", "minus"), ("edit", "edit"),
                        ("albumpicture", "picture")):
        button(shape).save(os.path.join(out, "Album", f"{name}.png"))


if __name__ == "__main__":
    main()
