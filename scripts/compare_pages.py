#!/usr/bin/env python3
"""usage: compare_pages.py DIR_A DIR_B [--max-share S] [--level L]

Compares the grey pages (PGM, P5) of two folder trees: the same files must exist on both sides,
of the same size, and on each page at most the share S (default 0.001) of pixels may differ by
more than L grey levels (default 32): edges drawn a fraction of a pixel apart pass, a missing or
moved mark fails. Prints one line per differing page; exit 1 when any differs."""
import os
import sys


def read_pgm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b'P5' or fields[3] != b'255':
        raise ValueError(path + ': not an 8-bit grey PGM')
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height]


def differing(a, b, level):
    return sum(1 for x, y in zip(a, b) if abs(x - y) > level)


def pages(root):
    found = set()
    for folder, _, files in os.walk(root):
        found.update(os.path.relpath(os.path.join(folder, f), root) for f in files if f.endswith('.pgm'))
    return found


def main(argv):
    args = argv[1:]
    share, level = 0.001, 32
    if '--max-share' in args:
        share = float(args.pop(args.index('--max-share') + 1))
        args.remove('--max-share')
    if '--level' in args:
        level = int(args.pop(args.index('--level') + 1))
        args.remove('--level')
    root_a, root_b = args
    a_pages, b_pages = pages(root_a), pages(root_b)
    bad = 0
    for page in sorted(a_pages ^ b_pages):
        print('only in %s: %s' % (root_a if page in a_pages else root_b, page))
        bad += 1
    for page in sorted(a_pages & b_pages):
        wa, ha, pa = read_pgm(os.path.join(root_a, page))
        wb, hb, pb = read_pgm(os.path.join(root_b, page))
        if (wa, ha) != (wb, hb):
            print('%s: size %dx%d against %dx%d' % (page, wa, ha, wb, hb))
            bad += 1
            continue
        if pa == pb:
            continue
        n = differing(pa, pb, level)
        if n > share * wa * ha:
            print('%s: %d pixels differ by more than %d levels' % (page, n, level))
            bad += 1
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
