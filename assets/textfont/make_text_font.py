#!/usr/bin/python3
"""Builds VirellanGothicCommon.ttf: the characters most texts use, cut from NanumGothic.

usage: make_text_font.py OUT_DIR

Outlines, hinting, advance widths and the font-wide metrics stay as in the source font, so a
text drawn with this font looks and measures as with the source; only glyph ids change. The
font is renamed, as the source's licence asks of a changed font. Without the source font
nothing is written and the printer uses the source font alone.
"""

import os
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
OUT_NAME = "VirellanGothicCommon.ttf"
FAMILY = "Virellan Gothic Common"
PS_NAME = "VirellanGothicCommon"

# Latin letters, digits and the punctuation, currency, arrow and music signs of titles,
# tempo marks and chord names.
RANGES = [
    (0x0020, 0x007E),
    (0x00A0, 0x017F),
    (0x2000, 0x206F),
    (0x20A0, 0x20CF),
    (0x2100, 0x21FF),
    (0x2460, 0x24FF),
    (0x25A0, 0x25FF),
    (0x2600, 0x26FF),
]


def subset_options():
    options = subset.Options()
    options.hinting = True
    options.legacy_kern = True
    options.notdef_outline = True
    options.recalc_bounds = False
    options.recalc_timestamp = False
    options.recalc_average_width = False
    options.recalc_max_context = False
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.layout_features = []
    options.drop_tables += ["TSI0", "TSI1", "TSI2", "TSI3", "TSI5", "DSIG"]
    return options


def rename(font):
    names = {1: FAMILY, 3: PS_NAME + "-Regular", 4: FAMILY, 6: PS_NAME, 16: FAMILY, 21: FAMILY}
    table = font["name"]
    for record in list(table.names):
        if record.nameID in names:
            table.setName(names[record.nameID], record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID in (7, 17, 22):
            table.removeNames(nameID=record.nameID)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    out = os.path.join(out_dir, OUT_NAME)
    if not os.path.exists(SOURCE):
        print("make_text_font: %s not installed; no common text font" % SOURCE)
        if os.path.exists(out):
            os.remove(out)
        return 0
    font = TTFont(SOURCE)
    cmap = font.getBestCmap()
    unicodes = [c for first, last in RANGES for c in range(first, last + 1) if c in cmap]
    subsetter = subset.Subsetter(subset_options())
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    rename(font)
    font.recalcTimestamp = False  # keeps the source's times, which tell the printer its version
    font.save(out + ".tmp")
    os.replace(out + ".tmp", out)
    for name in ("OFL.txt", "FONTLOG.txt"):
        shutil.copyfile(os.path.join(HERE, name), os.path.join(out_dir, name.replace(".txt", "-VirellanGothicCommon.txt")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
