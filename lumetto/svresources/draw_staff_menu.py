#!/usr/bin/python3
"""Draws the staff menu's button pictures (play, pause, repeat, section repeat, record, pin) and
the transport bar's skip pictures, 96 x 96 with transparent ground.

Glyphs are light on the dark menu; a switched-on state is amber, the result screen's play and
pause are green and the recording player's play is blue.
Usage: draw_staff_menu.py OUT_DIR
"""
import os
import sys

from PIL import Image, ImageDraw

SIZE = 96
SCALE = 4  # drawn larger, then reduced for smooth edges
LIGHT = (236, 239, 246, 255)
AMBER = (240, 200, 90, 255)
GREEN = (86, 206, 128, 255)
BLUE = (90, 169, 240, 255)
RED = (232, 72, 72, 255)
GREY = (150, 158, 176, 255)


def canvas():
    image = Image.new("RGBA", (SIZE * SCALE, SIZE * SCALE), (0, 0, 0, 0))
    return image, ImageDraw.Draw(image)


def s(v):
    return v * SCALE


def done(image):
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def triangle(draw, points, colour, round_by=5):
    # Filled, with its corners rounded by a thick outline.
    scaled = [(s(x), s(y)) for x, y in points]
    draw.polygon(scaled, fill=colour)
    draw.line(scaled + scaled[:1], fill=colour, width=s(round_by), joint="curve")
    for x, y in scaled:
        r = s(round_by) / 2
        draw.ellipse([x - r, y - r, x + r, y + r], fill=colour)


def play(colour):
    image, draw = canvas()
    triangle(draw, [(34, 24), (34, 72), (74, 48)], colour, 8)
    return done(image)


def pause(colour):
    image, draw = canvas()
    for left in (28, 56):
        draw.rounded_rectangle([s(left), s(22), s(left + 13), s(74)], radius=s(4), fill=colour)
    return done(image)


def arrow_head(draw, x, y, direction, colour, size=10):
    # A head on a horizontal run, pointing right (1) or left (-1).
    points = [(x + direction * size, y), (x - direction * size * 0.4, y - size), (x - direction * size * 0.4, y + size)]
    draw.polygon([(s(px), s(py)) for px, py in points], fill=colour)


def repeat(colour, section):
    image, draw = canvas()
    left, top, right, bottom = (26, 30, 70, 66) if section else (16, 26, 80, 70)
    width = 6
    radius = (bottom - top) / 2
    draw.rounded_rectangle([s(left), s(top), s(right), s(bottom)], radius=s(radius), outline=colour, width=s(width))
    # Gaps in the loop where the arrows run into it: upper run rightwards, lower run leftwards.
    middle = (left + right) / 2
    gap = 10
    draw.rectangle([s(middle + 2), s(top - 4), s(middle + 2 + gap), s(top + width + 4)], fill=(0, 0, 0, 0))
    draw.rectangle([s(middle - 2 - gap), s(bottom - width - 4), s(middle - 2), s(bottom + 4)], fill=(0, 0, 0, 0))
    arrow_head(draw, middle + 2, top + width / 2, 1, colour)
    arrow_head(draw, middle - 2, bottom - width / 2, -1, colour)
    if section:
        # Repeat signs of a passage: a bar line with two dots on each side.
        for x, dots in ((12, 19), (84, 77)):
            draw.rounded_rectangle([s(x - 2), s(24), s(x + 2), s(72)], radius=s(2), fill=colour)
            for y in (41, 55):
                draw.ellipse([s(dots - 3), s(y - 3), s(dots + 3), s(y + 3)], fill=colour)
    return done(image)


def record(stop):
    image, draw = canvas()
    draw.ellipse([s(16), s(16), s(80), s(80)], outline=LIGHT, width=s(5))
    if stop:
        draw.rounded_rectangle([s(35), s(35), s(61), s(61)], radius=s(4), fill=RED)
    else:
        draw.ellipse([s(29), s(29), s(67), s(67)], fill=RED)
    return done(image)


def paperclip(fixed):
    colour = AMBER if fixed else GREY
    image, draw = canvas()
    width = 6
    # Three nested loops of a clip, drawn upright, then turned.
    draw.rounded_rectangle([s(34), s(12), s(62), s(80)], radius=s(14), outline=colour, width=s(width))
    draw.rounded_rectangle([s(42), s(26), s(56), s(70)], radius=s(7), outline=colour, width=s(width))
    # Open the inner loop's top and the outer loop's lower left, as a clip's wire is.
    draw.rectangle([s(40), s(54), s(50), s(84)], fill=(0, 0, 0, 0))
    draw.line([(s(45), s(54)), (s(45), s(68))], fill=colour, width=s(width))
    # Pinned upright-ish and amber; loose and tilted.
    angle = -35 if fixed else 20
    return done(image.rotate(angle, resample=Image.BICUBIC, center=(s(48), s(48))))


def skip(direction):
    image, draw = canvas()
    if direction > 0:
        triangle(draw, [(28, 28), (28, 68), (58, 48)], LIGHT, 5)
        draw.rounded_rectangle([s(62), s(26), s(70), s(70)], radius=s(2), fill=LIGHT)
    else:
        triangle(draw, [(68, 28), (68, 68), (38, 48)], LIGHT, 5)
        draw.rounded_rectangle([s(26), s(26), s(34), s(70)], radius=s(2), fill=LIGHT)
    return done(image)


def to_start():
    image, draw = canvas()
    draw.rounded_rectangle([s(18), s(26), s(26), s(70)], radius=s(2), fill=LIGHT)
    triangle(draw, [(54, 28), (54, 68), (30, 48)], LIGHT, 5)
    triangle(draw, [(78, 28), (78, 68), (54, 48)], LIGHT, 5)
    return done(image)


def main():
    out = sys.argv[1]
    menu = os.path.join(out, "StaffMenu")
    transport = os.path.join(out, "Transport")
    os.makedirs(menu, exist_ok=True)
    os.makedirs(transport, exist_ok=True)
    pictures = {
        "play.png": play(LIGHT),
        "pause.png": pause(LIGHT),
        "greenPlay.png": play(GREEN),
        "greenPause.png": pause(GREEN),
        "bluePlay.png": play(BLUE),
        "repeat.png": repeat(LIGHT, False),
        "repeathighlight.png": repeat(AMBER, False),
        "subrepeat.png": repeat(LIGHT, True),
        "subrepeathighlight.png": repeat(AMBER, True),
        "record.png": record(False),
        "recordstop.png": record(True),
        "paperclip_fixed.png": paperclip(True),
        "paperclip_unfixed.png": paperclip(False),
    }
    for name, image in pictures.items():
        image.save(os.path.join(menu, name))
    skip(-1).save(os.path.join(transport, "previous.png"))
    skip(1).save(os.path.join(transport, "next.png"))
    to_start().save(os.path.join(transport, "tostart.png"))


if __name__ == "__main__":
    main()
