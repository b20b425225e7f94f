#!/usr/bin/python3
"""Builds GLYVANTA.ttf and GLYVANTA.idx from the mapping table in glyph_map.py.

usage: make_font.py OUT_DIR

Sources come from Debian packages: LilyPond's notation fonts (lilypond-fonts, found by glob
because their folder holds the LilyPond version) and Noto Serif (fonts-noto-core). The output
is the same bytes on every run: no timestamps, a fixed glyph order and fixed code assignment.
"""

import glob
import os
import shutil
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampFromString
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.recordingPen import DecomposingRecordingPen, RecordingPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, HERE)
import glyph_map as gm  # noqa: E402

FAMILY = "GLYVANT VirellanPiano"
INDEX_FACE = "GLYVANT Virellan"
INDEX_MAGIC = b"VIRELLAN"
INDEX_VERSION = 1
BASE_NAME = "GLYVANTA"
UNITS_PER_EM = 1000
FIXED_TIMESTAMP = timestampFromString("Thu Jan  1 00:00:00 2026")  # rebuilds give the same bytes
ROWS, COLUMNS = 18, 10
TABLES = ("A", "B", "C")

SOURCE_GLOBS = {
    "E": ["/usr/share/lilypond/*/fonts/otf/emmentaler-20.otf"],
    "B": ["/usr/share/lilypond/*/fonts/otf/emmentaler-brace.otf"],
    "S": ["/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf"],
    "I": ["/usr/share/fonts/truetype/noto/NotoSerif-Italic.ttf"],
}
CUBIC_SOURCES = {"E", "B"}
COPYRIGHT = ("Copyright (c) 1996-2017 The LilyPond authors (lilypond.org); "
             "Copyright 2015 Google LLC. All Rights Reserved.; "
             "modifications copyright the Virellan project authors.")
LICENSE = "This Font Software is licensed under the SIL Open Font License, Version 1.1."
LICENSE_URL = "https://openfontlicense.org"


def find_source(key):
    for pattern in SOURCE_GLOBS[key]:
        found = sorted(glob.glob(pattern))
        if found:
            return found[-1]
    sys.exit("make_font: no source font for %s (%s)" % (key, SOURCE_GLOBS[key]))


class Sources:
    def __init__(self):
        self.fonts = {key: TTFont(find_source(key)) for key in SOURCE_GLOBS}
        self.glyph_sets = {key: font.getGlyphSet() for key, font in self.fonts.items()}
        self.cmaps = {key: font.getBestCmap() for key, font in self.fonts.items()}

    def glyph_name(self, font, name):
        if font in CUBIC_SOURCES:
            return name
        return self.cmaps[font][ord(name)]

    def advance(self, font, name):
        return self.glyph_sets[font][self.glyph_name(font, name)].width

    def draw(self, font, name, pen):
        glyph_set = self.glyph_sets[font]
        recording = DecomposingRecordingPen(glyph_set)
        glyph_set[self.glyph_name(font, name)].draw(recording)
        recording.replay(ReverseContourPen(pen) if font in CUBIC_SOURCES else pen)


def draw_rect(pen, rect):
    pen.moveTo((rect.x0, rect.y0))
    pen.lineTo((rect.x0, rect.y1))
    pen.lineTo((rect.x1, rect.y1))
    pen.lineTo((rect.x1, rect.y0))
    pen.closePath()


def outline(sources, drawing):
    """The glyph's outline in output units, on its baseline, starting at x 0."""
    scale = gm.NOTATION_SCALE * drawing.scale
    recording = RecordingPen()
    cursor = 0.0
    for part in drawing.parts:
        if isinstance(part, gm.Rect):
            draw_rect(TransformPen(recording, (scale, 0, 0, scale, 0, 0)), part)
            continue
        dx = cursor if drawing.side_by_side else part.dx
        k = scale * part.scale
        sources.draw(part.font, part.name, TransformPen(recording, (k, 0, 0, k, scale * dx, scale * part.dy)))
        if drawing.side_by_side:
            cursor += part.scale * sources.advance(part.font, part.name) + part.dx
    bounds = BoundsPen(None)
    recording.replay(bounds)
    x_min, y_min, x_max, y_max = bounds.bounds
    shift_y = {"origin": 0, "centre": -(y_min + y_max) / 2, "hang": -y_max, "sit": -y_min}[drawing.align]
    shift_y += drawing.dy * gm.STAFF_SPACE * gm.NOTATION_SCALE
    tt_pen = TTGlyphPen(None)
    recording.replay(TransformPen(Cu2QuPen(tt_pen, max_err=0.5), (1, 0, 0, 1, -x_min, shift_y)))
    glyph = tt_pen.glyph()
    glyph.recalcBounds(None)
    if glyph.xMin != 0:
        glyph.coordinates.translate((-glyph.xMin, 0))
        glyph.recalcBounds(None)
    return glyph


def assign_codes():
    """Slot -> code and code -> drawing, equal drawings sharing one code."""
    slot_codes = {}
    drawings = {}
    by_drawing = {}
    next_code = gm.FIRST_CODE
    for key in sorted(gm.SLOTS, key=lambda k: (TABLES.index(k[0]), k[1], k[2])):
        drawing = gm.SLOTS[key]
        if key == gm.BRACE_SLOT:
            code = gm.BRACE_CODE
        elif drawing in by_drawing:
            code = by_drawing[drawing]
        else:
            while next_code in gm.RESERVED_CODES:
                next_code += 1
            code = next_code
            next_code += 1
            if code >= 1024:
                sys.exit("make_font: codes run past 1023")
        by_drawing.setdefault(drawing, code)
        slot_codes[key] = code
        drawings[code] = drawing
    for code, drawing in gm.ICONS.items():
        drawings[code] = drawing
    return slot_codes, drawings


def build_font(sources, drawings, path):
    codes = sorted(drawings)
    names = [".notdef"] + ["g%04X" % c for c in codes]
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (0, 0)}
    for code in codes:
        glyph = outline(sources, drawings[code])
        name = "g%04X" % code
        glyphs[name] = glyph
        metrics[name] = (max(1, glyph.xMax), 0)
    top = max(g.yMax for g in glyphs.values() if g.numberOfContours)
    bottom = min(g.yMin for g in glyphs.values() if g.numberOfContours)

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({code: "g%04X" % code for code in codes})
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=top, descent=bottom)
    fb.setupNameTable({
        "copyright": COPYRIGHT,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": FAMILY + " Regular 1.000",
        "fullName": FAMILY,
        "version": "Version 1.000",
        "psName": FAMILY.replace(" ", ""),
        "licenseDescription": LICENSE,
        "licenseInfoURL": LICENSE_URL,
    })
    fb.setupOS2(fsType=0, achVendID="VRLN", usWinAscent=top, usWinDescent=-bottom, sTypoAscender=top,
                sTypoDescender=bottom, sTypoLineGap=0, usFirstCharIndex=min(codes), usLastCharIndex=max(codes))
    fb.setupPost()
    fb.setupHead(unitsPerEm=UNITS_PER_EM, created=FIXED_TIMESTAMP, modified=FIXED_TIMESTAMP, fontRevision=1.0)
    fb.font.recalcTimestamp = False
    fb.save(path)


def build_index(slot_codes, path):
    face = INDEX_FACE.encode("utf-16-le")
    body = bytearray()
    for table in TABLES:
        for row in range(ROWS):
            for column in range(COLUMNS):
                body += struct.pack("<H", slot_codes.get((table, row, column), 0))
    size = 18 + len(face) + len(body)
    data = INDEX_MAGIC + struct.pack("<iIh", INDEX_VERSION, size, len(face) // 2) + face + body
    assert len(data) == size
    with open(path, "wb") as out:
        out.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_font.py OUT_DIR")
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    sources = Sources()
    slot_codes, drawings = assign_codes()
    build_font(sources, drawings, os.path.join(out_dir, BASE_NAME + ".ttf"))
    build_index(slot_codes, os.path.join(out_dir, BASE_NAME + ".idx"))
    for name in ("OFL.txt", "FONTLOG.txt"):
        shutil.copyfile(os.path.join(HERE, name), os.path.join(out_dir, name))


if __name__ == "__main__":
    main()
