#!/usr/bin/env python3
"""Checks the screenshots: each named PNG exists, has the window's size and more than a
handful of colours (a blank or single-colour grab fails)."""
import sys

from PIL import Image

MIN_COLOURS = 16


def main(folder, width, height, names):
    failures = []
    for name in names:
        path = f"{folder}/{name}.png"
        try:
            with Image.open(path) as picture:
                size = picture.size
                colours = picture.convert("RGB").getcolors(maxcolors=1 << 24) or []
        except OSError as error:
            failures.append(f"{name}: {error}")
            continue
        if size != (width, height):
            failures.append(f"{name}: {size[0]}x{size[1]}, not {width}x{height}")
        if len(colours) <= MIN_COLOURS:
            failures.append(f"{name}: only {len(colours)} colours")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) < 5:
        print("usage: check_screens.py FOLDER WIDTH HEIGHT NAME...", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]))
