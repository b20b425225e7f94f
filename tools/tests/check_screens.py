#!/usr/bin/env python3
"""Checks the screenshots: each named PNG exists, has the window's size and more than a
handful of colours (a blank or single-colour grab fails). ImageMagick's identify reads them."""
import subprocess
import sys

MIN_COLOURS = 16


def describe(path):
    """(width, height, colours) of a picture; raises on a missing or broken file."""
    text = subprocess.run(["identify", "-format", "%w %h %k", path], check=True, capture_output=True,
                          text=True).stdout.split()
    return int(text[0]), int(text[1]), int(text[2])


def main(folder, width, height, names):
    failures = []
    for name in names:
        path = f"{folder}/{name}.png"
        try:
            w, h, colours = describe(path)
        except (OSError, subprocess.CalledProcessError, ValueError, IndexError) as error:
            failures.append(f"{name}: unreadable ({error})")
            continue
        if (w, h) != (width, height):
            failures.append(f"{name}: {w}x{h}, not {width}x{height}")
        if colours <= MIN_COLOURS:
            failures.append(f"{name}: only {colours} colours")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) < 5:
        print("usage: check_screens.py FOLDER WIDTH HEIGHT NAME...", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]))
