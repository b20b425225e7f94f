"""The one mapping table of the notation font: glyph index slot -> glyph drawing.

Every slot names its drawing: parts taken from a source font (LilyPond's notation font "E"
and its brace font "B", Noto Serif "S" and Noto Serif Italic "I"), each with its own offset
and scale in source units, then one scale for the whole glyph and a vertical alignment onto
the baseline (the y the engine hands to DrawGlyph). Slots with equal drawings share a code.
"""

from collections import namedtuple

# Source units are thousandths of an em; a notation staff space is 250 of them. The output
# scale makes a note head about 0.21 em tall: at every size the engine uses, one distance
# between staff lines (the size table's line space plus the one-pixel line).
NOTATION_SCALE = 0.76
STAFF_SPACE = 250

Shape = namedtuple("Shape", "font name dx dy scale")
Rect = namedtuple("Rect", "x0 y0 x1 y1")
Glyph = namedtuple("Glyph", "parts scale align dy side_by_side", defaults=(False,))

# Alignments: "origin" keeps the source baseline, "centre" centres the ink on the baseline,
# "hang" puts the top of the ink on it, "sit" the bottom.


def g(name, font="E", scale=1.0, align="origin", dy=0.0):
    return Glyph((Shape(font, name, 0, 0, 1.0),), scale, align, dy)


def word(names, font="E", scale=1.0, align="centre", gap=0, part_scale=1.0):
    """Glyphs set side by side by their advances (dynamics, numbers, octave labels)."""
    return Glyph(tuple(Shape(font, n, gap, 0, part_scale) for n in names), scale, align, 0.0, True)


def parts(*items, scale=1.0, align="origin", dy=0.0):
    return Glyph(tuple(items), scale, align, dy)


DIGITS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
GRACE = 0.7
SMALL = 0.75

HEAD_FILLED = g("noteheads.s2")
HEAD_HALF = g("noteheads.s1")
HEAD_WHOLE = g("noteheads.s0")

# Clefs with a small 8 above or below, flattened into one outline.
def clef_with_eight(clef, below):
    return parts(Shape("E", clef, 0, 0, 1.0),
                 Shape("E", "eight", 200, -900 if below else 1250, 0.55))


def bass_with_eight():
    return parts(Shape("E", "clefs.F", 0, 0, 1.0), Shape("E", "eight", 230, -800, 0.55))


def quarter_with_stem(scale):
    return parts(Shape("E", "noteheads.s2", 0, 0, 1.0), Rect(294, 20, 326, 875), scale=scale)


def circled(digit):
    return parts(Shape("E", "scripts.open", 0, 0, 3.2), Shape("E", digit, -95, -125, 0.5),
                 align="centre")


def fret(number):
    return word(list(str(number)), font="S", scale=1.0, part_scale=0.45)


def letter(ch):
    return Glyph((Shape("S", ch, 0, 0, 0.75),), 1.0, "centre", 0.0)


# (table, row, column) -> drawing. Tables: "A" symbols, "B" notes, "C" texts.
SLOTS = {}


def put(table, row, column, glyph):
    SLOTS[(table, row, column)] = glyph


# Symbols, row 0: octave-sign parts, clefs, small octave signs, TAB clef.
put("A", 0, 0, word(["eight"], scale=0.7))
put("A", 0, 1, word(["v", "a"], font="I", part_scale=0.55))
put("A", 0, 2, word(["v", "b"], font="I", part_scale=0.55))
put("A", 0, 3, g("clefs.G"))
put("A", 0, 4, g("clefs.C"))
put("A", 0, 5, g("clefs.F"))
put("A", 0, 6, parts(Shape("E", "eight", 0, 0, 0.5), Shape("I", "v", 190, 0, 0.4), Shape("I", "a", 370, 0, 0.4),
                     align="centre"))
put("A", 0, 7, parts(Shape("E", "eight", 0, 0, 0.5), Shape("I", "v", 190, 0, 0.4), Shape("I", "b", 370, 0, 0.4),
                     align="centre"))
put("A", 0, 8, g("clefs.tab", align="hang"))
put("A", 0, 9, g("clefs.tab", align="hang"))
# Row 1: trill wave, its start, p, turn, segno, fermata, coda, tr.
put("A", 1, 0, g("scripts.trill_element", align="centre"))
put("A", 1, 1, g("scripts.prall", align="centre"))
put("A", 1, 2, g("p", align="centre"))
put("A", 1, 3, g("scripts.trill_element", align="centre"))
put("A", 1, 4, g("scripts.segno", align="centre"))
put("A", 1, 5, g("scripts.ufermata", align="centre"))
put("A", 1, 6, g("scripts.coda", align="centre"))
put("A", 1, 7, g("scripts.trill", align="centre"))
# Row 2: key-signature accidentals, accent, alla breve, common time, f, p.
put("A", 2, 0, g("accidentals.sharp"))
put("A", 2, 1, g("accidentals.doublesharp"))
put("A", 2, 2, g("accidentals.flat"))
put("A", 2, 3, g("accidentals.flatflat"))
put("A", 2, 4, g("accidentals.natural"))
put("A", 2, 5, g("scripts.sforzato", align="centre"))
put("A", 2, 6, g("timesig.C22"))
put("A", 2, 7, g("timesig.C44"))
put("A", 2, 8, g("f", align="centre"))
put("A", 2, 9, g("p", align="centre"))
# Row 3: small chord-symbol accidentals, clefs with 8.
put("A", 3, 0, g("accidentals.sharp", scale=SMALL))
put("A", 3, 2, g("accidentals.flat", scale=SMALL))
put("A", 3, 5, clef_with_eight("clefs.G", below=True))
put("A", 3, 6, clef_with_eight("clefs.G", below=False))
put("A", 3, 7, bass_with_eight())
# Row 4: octave-sign parts 15, ma, mb, 22, 29; sharp and flat beside heads; a mark; pp, mp.
put("A", 4, 0, word(["one", "five"], scale=0.7))
put("A", 4, 1, word(["m", "a"], font="I", part_scale=0.55))
put("A", 4, 2, word(["m", "b"], font="I", part_scale=0.55))
put("A", 4, 3, word(["two", "two"], scale=0.7))
put("A", 4, 4, word(["two", "nine"], scale=0.7))
put("A", 4, 5, g("accidentals.sharp"))
put("A", 4, 6, g("accidentals.flat"))
put("A", 4, 7, g("scripts.dstaccatissimo", align="centre"))
put("A", 4, 8, word(["p", "p"]))
put("A", 4, 9, word(["m", "p"]))
# Row 5: mf, ff, a curve, pedal, pedal release, small accidentals of grace notes.
put("A", 5, 0, word(["m", "f"]))
put("A", 5, 1, word(["f", "f"]))
put("A", 5, 2, g("ties.lyric.default", align="centre"))
put("A", 5, 3, g("pedal.Ped", align="centre"))
put("A", 5, 4, g("pedal.*", align="centre"))
put("A", 5, 5, g("accidentals.sharp", scale=GRACE))
put("A", 5, 6, g("accidentals.flat", scale=GRACE))
put("A", 5, 7, g("accidentals.natural", scale=GRACE))
put("A", 5, 8, g("accidentals.doublesharp", scale=GRACE))
put("A", 5, 9, g("accidentals.flatflat", scale=GRACE))
# Row 6: slashed head.
put("A", 6, 0, g("noteheads.s2slash"))
# Rows 10 to 12: small clefs, arpeggio segment, brace, dynamics, note marks.
put("A", 10, 0, g("clefs.G_change"))
put("A", 10, 1, g("clefs.F_change"))
put("A", 10, 2, g("scripts.arpeggio", align="centre"))
put("A", 10, 3, Glyph((Shape("B", "brace153", 0, 0, 1.0),), 1.0 / NOTATION_SCALE, "centre", 0.0))
put("A", 10, 4, word(["s", "f"]))
put("A", 10, 5, word(["f", "p"]))
put("A", 10, 6, g("scripts.rcomma", align="centre"))
put("A", 10, 7, g("scripts.caesura.straight", align="centre"))
put("A", 10, 8, g("scripts.mordent", align="centre"))
put("A", 10, 9, g("scripts.prall", align="centre"))
put("A", 11, 0, g("scripts.rcomma", align="centre"))
put("A", 11, 1, g("scripts.caesura.straight", align="centre"))
put("A", 11, 2, word(["p", "p", "p"]))
put("A", 11, 3, word(["f", "f", "f"]))
put("A", 11, 4, word(["s", "f", "z"]))
put("A", 11, 5, word(["f", "z"]))
put("A", 11, 6, g("scripts.ustaccatissimo", align="centre"))
put("A", 11, 7, g("scripts.stopped", align="centre"))
put("A", 11, 8, g("scripts.stopped", align="centre"))
put("A", 11, 9, g("scripts.umarcato", align="centre"))
put("A", 12, 0, g("scripts.dmarcato", align="centre"))

# Notes: rows 0 to 12 by value code (0 thirty-second ... 12 dotted whole).
for v in range(13):
    head = HEAD_FILLED if v <= 8 else HEAD_HALF if v <= 10 else HEAD_WHOLE
    put("B", v, 0, head)
    grace = "noteheads.s2" if v <= 8 else "noteheads.s1" if v <= 10 else "noteheads.s0"
    put("B", v, 8, g(grace, scale=GRACE))
for v in range(6):
    flags = "5" if v == 0 else "4" if v <= 2 else "3"
    put("B", v, 3, g("flags.u" + flags))
    put("B", v, 4, g("flags.d" + flags))
put("B", 9, 5, quarter_with_stem(0.8))
# Alternative heads: drum kit, velocity 127, drum-head marks.
put("B", 0, 7, g("noteheads.s2cross"))
put("B", 2, 7, g("noteheads.s1diamond"))
put("B", 3, 7, g("noteheads.s2xcircle"))
put("B", 4, 7, g("noteheads.s2triangle", align="centre"))
put("B", 6, 7, g("noteheads.s1triangle", align="centre"))
put("B", 7, 7, g("noteheads.s2diamond"))
put("B", 9, 7, g("noteheads.s1cross"))
put("B", 10, 7, g("scripts.open", align="centre"))
put("B", 11, 7, g("scripts.stopped", align="centre"))
put("B", 12, 7, parts(Shape("E", "accidentals.leftparen", 0, 0, 1.0), Shape("E", "noteheads.s2", 0, 0, 1.0),
                      Shape("E", "accidentals.rightparen", 326, 0, 1.0)))
# Grace flags.
put("B", 6, 9, g("flags.u3", scale=GRACE))
put("B", 13, 9, g("flags.d3", scale=GRACE))
# Rests: short ones centred, the half rest on the baseline, the whole rest hanging from it.
put("B", 15, 1, g("rests.3", align="centre"))
put("B", 15, 2, g("rests.2", align="centre"))
put("B", 16, 2, g("rests.5", align="centre"))
put("B", 16, 4, g("rests.4", align="centre"))
put("B", 16, 5, g("rests.4", align="centre"))
put("B", 16, 6, g("rests.3", align="centre"))
put("B", 16, 7, g("rests.3", align="centre"))
put("B", 16, 8, g("rests.2", align="centre"))
put("B", 16, 9, g("rests.2", align="centre"))
put("B", 17, 0, g("rests.1", align="sit"))
put("B", 17, 1, g("rests.1", align="sit"))
put("B", 17, 2, g("rests.0", align="hang"))

# Texts: large digits, time-signature digits, circled digits, letters, fret numbers.
for d in range(10):
    put("C", 0, d, word([DIGITS[d]], scale=1.25))
    put("C", 1, d, word([DIGITS[d]]))
    put("C", 2, d, circled(DIGITS[d]))
LETTERS = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [chr(c) for c in range(ord("a"), ord("z") + 1)]
for i, ch in enumerate(LETTERS):
    index = 30 + i
    put("C", index // 10, index % 10, letter(ch))
for f in range(25):
    index = 90 + f
    put("C", index // 10, index % 10, fret(f))
put("C", 11, 7, word(["one", "two"]))

# Instrument icons (kind 7 records), fixed codes outside the index.
ICONS = {
    0x020E: g("accordion.discant", align="centre"),
    0x0213: g("accordion.stdbass", align="centre"),
    0x0200: g("accordion.freebass", align="centre"),
}

# Codes that no slot may take: AddText raises U+0173, the icons have their own, and
# U+0034 is the brace (the one code the engine scales).
BRACE_SLOT = ("A", 10, 3)
BRACE_CODE = 0x34
RESERVED_CODES = {0x173} | set(ICONS)
FIRST_CODE = 0x100
