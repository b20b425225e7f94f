#!/usr/bin/python3
"""Draws the on-screen keyboard's key pictures: eight white and black shapes, at rest and pressed
(pressed keys in a light blue, so that the keys a player holds stand out).

White keys are 186 x 696 with transparent notches where the black neighbours sit; black keys are
207 x 465, the body (inset 22 px, 18 px from the top, 133 x 440) with a soft shadow around it.
Usage: draw_piano_keys.py OUT_DIR
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

WHITE = (186, 696)
BLACK = (207, 465)
SCALE = 3  # drawn larger, then reduced for smooth edges
NOTCH_HEIGHT = 448

# Notch widths in pixels (left, right) per shape, from where the black key bodies fall.
SHAPES = {
    "a": (73, 38),
    "b": (89, 0),
    "c": (0, 70),
    "d": (57, 39),
    "g": (57, 54),
    "h": (0, 0),
    "a1": (0, 38),
}


def vertical_gradient(size, top, bottom):
    w, h = size
    image = Image.new("RGBA", size)
    draw = ImageDraw.Draw(image)
    for y in range(h):
        t = y / max(1, h - 1)
        colour = tuple(int(top[k] + (bottom[k] - top[k]) * t) for k in range(3)) + (255,)
        draw.line([(0, y), (w, y)], fill=colour)
    return image


def white_key(notches, pressed):
    w, h = WHITE[0] * SCALE, WHITE[1] * SCALE
    left, right = notches[0] * SCALE, notches[1] * SCALE
    notch = NOTCH_HEIGHT * SCALE
    mask = Image.new("L", (w, h), 0)
    draw = ImageDraw.Draw(mask)
    gap = 2 * SCALE
    radius = 14 * SCALE
    draw.rounded_rectangle([gap, 0, w - 1 - gap, h - 1], radius=radius, fill=255)
    draw.rectangle([gap, 0, w - 1 - gap, radius], fill=255)
    if left:
        draw.rectangle([0, 0, left + gap, notch], fill=0)
    if right:
        draw.rectangle([w - 1 - right - gap, 0, w - 1, notch], fill=0)
    if pressed:
        body = vertical_gradient((w, h), (168, 190, 226), (196, 214, 240))
    else:
        body = vertical_gradient((w, h), (236, 236, 230), (255, 255, 252))
    shade = ImageDraw.Draw(body)
    # A darker lip at the front edge; a pressed key shows less of it.
    lip = (30 if pressed else 60) * SCALE
    shade.rectangle([0, h - lip, w, h], fill=(210, 210, 204, 255) if not pressed else (150, 170, 206, 255))
    shade.line([(gap, 0), (gap, h)], fill=(170, 170, 165, 255), width=SCALE)
    shade.line([(w - 1 - gap, 0), (w - 1 - gap, h)], fill=(150, 150, 145, 255), width=SCALE)
    key = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    key.paste(body, (0, 0), mask)
    return key.resize(WHITE, Image.LANCZOS)


def black_key(pressed):
    w, h = BLACK[0] * SCALE, BLACK[1] * SCALE
    left, top = 22 * SCALE, 18 * SCALE
    bw, bh = 133 * SCALE, 440 * SCALE
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    shadow = Image.new("L", (w, h), 0)
    ImageDraw.Draw(shadow).rounded_rectangle(
        [left + 6 * SCALE, top, left + bw + 10 * SCALE, top + bh + 4 * SCALE], radius=8 * SCALE, fill=110)
    shadow = shadow.filter(ImageFilter.GaussianBlur(5 * SCALE))
    image.paste((0, 0, 0, 255), (0, 0), shadow)
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).rounded_rectangle([left, 0, left + bw, top + bh], radius=6 * SCALE, fill=255)
    if pressed:
        body = vertical_gradient((w, h), (44, 60, 96), (80, 100, 140))
    else:
        body = vertical_gradient((w, h), (12, 12, 14), (40, 40, 44))
    draw = ImageDraw.Draw(body)
    # The sloped front of the key, lighter; shorter when pressed.
    front = (22 if pressed else 44) * SCALE
    draw.rectangle([0, top + bh - front, w, top + bh], fill=(104, 124, 164, 255) if pressed else (70, 70, 76, 255))
    draw.line([(left + 8 * SCALE, top), (left + 8 * SCALE, top + bh - front)], fill=(90, 90, 96, 255),
              width=2 * SCALE)
    image.paste(body, (0, 0), mask)
    return image.resize(BLACK, Image.LANCZOS)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, notches in SHAPES.items():
        white_key(notches, False).save(os.path.join(out, "w_key_%s_off.png" % name))
        white_key(notches, True).save(os.path.join(out, "w_key_%s_on.png" % name))
    black_key(False).save(os.path.join(out, "b_key_off.png"))
    black_key(True).save(os.path.join(out, "b_key_on.png"))


if __name__ == "__main__":
    main()
