#!/usr/bin/python3
"""Draws the start-up picture image/splash.png: the name over a staff and a keyboard strip."""
import sys

from PIL import Image, ImageDraw, ImageFont

W, H = 640, 360
NOTO = "/usr/share/fonts/truetype/noto/NotoSans-%s.ttf"


def main(out):
    img = Image.new("RGB", (W, H))
    d = ImageDraw.Draw(img)
    for y in range(H):
        c = int(24 + 20 * y / H)
        d.line([(0, y), (W, y)], fill=(c, c + 4, c + 16))
    for i in range(5):
        y = 110 + i * 14
        d.line([(60, y), (580, y)], fill=(200, 205, 220), width=2)
    for x, step in [(150, 3), (210, 2), (270, 1), (330, 2), (390, 0), (450, 1), (510, 2)]:
        y = 117 + step * 14
        d.ellipse([x - 10, y - 7, x + 10, y + 7], fill=(240, 200, 90))
        d.line([(x + 9, y), (x + 9, y - 45)], fill=(240, 200, 90), width=3)
    kx, ky, kw, kh = 60, 230, 520, 70
    wk = kw / 21
    for i in range(21):
        x0 = kx + i * wk
        d.rectangle([x0, ky, x0 + wk - 2, ky + kh], fill=(245, 245, 245))
    for i in range(20):
        if i % 7 in (0, 1, 3, 4, 5):
            x0 = kx + i * wk + wk * 0.65
            d.rectangle([x0, ky, x0 + wk * 0.7, ky + kh * 0.6], fill=(20, 20, 20))
    d.text((60, 20), "Lumetto", font=ImageFont.truetype(NOTO % "Bold", 44), fill=(255, 255, 255))
    d.text((62, 318), "Piano practice and sheet music", font=ImageFont.truetype(NOTO % "Regular", 16),
           fill=(190, 195, 210))
    img.save(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "splash.png")
