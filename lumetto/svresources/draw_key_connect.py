#!/usr/bin/python3
"""Draws the practice screen's MIDI keyboard pictures, 96 x 96 with transparent ground: a
keyboard with a green plug when one is connected, with a red cross when none is.
Usage: draw_key_connect.py OUT_DIR
"""
import os
import sys

from PIL import Image, ImageDraw

SIZE = 96
SCALE = 4
LIGHT = (236, 239, 246, 255)
DARK = (35, 40, 56, 255)
GREEN = (86, 206, 128, 255)
RED = (232, 72, 72, 255)


def s(v):
    return v * SCALE


def keyboard(draw):
    draw.rounded_rectangle([s(10), s(40), s(86), s(80)], radius=s(5), fill=LIGHT)
    for i in range(1, 7):
        x = 10 + i * 76 / 7
        draw.line([s(x), s(40), s(x), s(80)], fill=DARK, width=6)
    for i in (1, 2, 4, 5, 6):
        x = 10 + i * 76 / 7
        draw.rectangle([s(x - 3.5), s(40), s(x + 3.5), s(63)], fill=DARK)


def connected():
    image = Image.new("RGBA", (s(SIZE), s(SIZE)), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    keyboard(draw)
    draw.line([s(48), s(40), s(48), s(24)], fill=GREEN, width=s(4))
    draw.rounded_rectangle([s(38), s(8), s(58), s(26)], radius=s(3), fill=GREEN)
    for x in (43, 53):
        draw.line([s(x), s(8), s(x), s(2)], fill=GREEN, width=s(3))
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def disconnected():
    image = Image.new("RGBA", (s(SIZE), s(SIZE)), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    keyboard(draw)
    draw.line([s(36), s(6), s(60), s(30)], fill=RED, width=s(6))
    draw.line([s(60), s(6), s(36), s(30)], fill=RED, width=s(6))
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    connected().save(os.path.join(out, "keyConnect.png"))
    disconnected().save(os.path.join(out, "keyDisconnect.png"))


if __name__ == "__main__":
    main()
