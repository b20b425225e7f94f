#!/usr/bin/python3
"""Writes a catalogue of one category whose fifty books have covers of 4096 x 4096 pixels, PNG
and JPEG in turn, each of its own colours and number, beside the demo catalogue's intro
pictures: make_large_covers.py OUT_DIR, then fake_webservice --catalog OUT_DIR."""
import colorsys
import json
import os
import shutil
import sys

from PIL import Image, ImageDraw, ImageFont

SIDE = 4096
BOOKS = 50
FIRST = 5001
DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fixtures", "webservice", "demo")
FONT = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"


def colour(hue, light):
    return tuple(int(255 * c) for c in colorsys.hls_to_rgb(hue, light, 0.6))


def cover(index):
    """Bands of the book's colours and its number, large."""
    hue = index / BOOKS
    img = Image.new("RGB", (SIDE, SIDE), colour(hue, 0.35))
    draw = ImageDraw.Draw(img)
    for band in range(0, SIDE, 512):
        draw.rectangle([0, band, SIDE, band + 255], fill=colour(hue, 0.55))
    try:
        font = ImageFont.truetype(FONT, 1600)
    except OSError:
        font = ImageFont.load_default()
    draw.text((SIDE // 2, SIDE // 2), str(index + 1), fill=(255, 255, 255), font=font, anchor="mm")
    return img


def main(out):
    files = os.path.join(out, "files", "category_file")
    os.makedirs(files, exist_ok=True)
    with open(os.path.join(DEMO, "catalog.json"), encoding="utf-8") as f:
        demo = json.load(f)
    books = []
    for index in range(BOOKS):
        number = FIRST + index
        books.append({"f_num1": str(number), "f_gid": "1", "f_the": "00001",
                      "f_tit1": "Large cover %d" % (index + 1)})
        image = cover(index)
        if index % 2 == 0:
            image.save(os.path.join(files, "%d.png" % number), optimize=True)
        else:
            image.save(os.path.join(files, "%d.jpg" % number), quality=90)
    catalog = {
        "categories": [{"f_gid": "1", "f_the": "00001", "f_num1": "1", "f_tit1": "Large covers"}],
        "books": books,
        "songs": [],
        "intro": demo.get("intro", []),
        "version": demo.get("version", []),
        "about": demo.get("about", []),
    }
    with open(os.path.join(out, "catalog.json"), "w", encoding="utf-8") as f:
        json.dump(catalog, f, indent=1, ensure_ascii=False)
    shutil.copytree(os.path.join(DEMO, "files", "intro_file"), os.path.join(out, "files", "intro_file"),
                    dirs_exist_ok=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_large_covers.py OUT_DIR")
    main(sys.argv[1])
