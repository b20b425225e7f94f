#!/usr/bin/python3
"""Checks the generated notation font and glyph index against the decided format.

usage: test_font.py FONT_DIR
"""

import filecmp
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = None

# (font size, text size) rows of the engine's size table, by line space 7 to 31.
SIZE_TABLE = [(105, 10), (128, 12), (141, 13), (142, 14), (165, 16), (187, 17), (195, 18), (218, 20),
              (230, 21), (246, 22), (260, 24), (278, 25), (285, 26), (308, 28), (315, 29), (336, 31),
              (350, 32), (368, 33), (382, 35), (422, 37), (424, 38), (454, 40), (455, 40), (500, 44),
              (501, 44)]


def read_index(path):
    with open(path, "rb") as f:
        data = f.read()
    magic = data[:8]
    version, size, n = struct.unpack_from("<iIh", data, 8)
    face = data[18:18 + 2 * n].decode("utf-16-le")
    codes = struct.unpack_from("<%dH" % (3 * 180), data, 18 + 2 * n)
    tables = [[list(codes[t * 180 + r * 10:t * 180 + r * 10 + 10]) for r in range(18)] for t in range(3)]
    return data, magic, version, size, face, tables


class FontFormatTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ttf_path = os.path.join(FONT_DIR, "GLYVANTA.ttf")
        cls.idx_path = os.path.join(FONT_DIR, "GLYVANTA.idx")
        cls.font = TTFont(cls.ttf_path)
        cls.cmap = cls.font["cmap"].getcmap(3, 1).cmap
        cls.glyf = cls.font["glyf"]
        cls.hmtx = cls.font["hmtx"]
        cls.upm = cls.font["head"].unitsPerEm
        cls.data, cls.magic, cls.version, cls.size, cls.face, cls.tables = read_index(cls.idx_path)

    def glyph(self, code):
        name = self.cmap[code]
        g = self.glyf[name]
        g.recalcBounds(self.glyf)
        return name, g

    def test_index_header(self):
        self.assertEqual(len(self.data), 1130)
        self.assertEqual(self.magic, b"VIRELLAN")
        self.assertEqual(self.version, 1)
        self.assertEqual(self.size, 1130)
        self.assertEqual(self.face, "GLYVANT Virellan")

    def test_font_tables_and_names(self):
        self.assertIn("glyf", self.font)
        self.assertNotIn("CFF ", self.font)
        self.assertEqual(self.font["OS/2"].fsType, 0)
        names = self.font["name"]
        self.assertEqual(names.getName(1, 3, 1, 0x409).toUnicode(), "GLYVANT VirellanPiano")
        for record in names.names:
            text = record.toUnicode()
            self.assertNotIn("Emmentaler", text)
            self.assertNotIn("Feta", text)

    def test_every_code_is_mapped_with_ink(self):
        codes = {c for table in self.tables for row in table for c in row if c}
        codes |= {0x020E, 0x0213, 0x0200, 0x0034}
        for code in sorted(codes):
            with self.subTest(code=hex(code)):
                self.assertLess(code, 1024)
                self.assertIn(code, self.cmap)
                name, g = self.glyph(code)
                advance, lsb = self.hmtx[name]
                self.assertGreater(advance, 0)
                self.assertEqual(lsb, 0)
                self.assertEqual(g.xMin, 0)
                self.assertEqual(advance, g.xMax - g.xMin)

    def test_raised_code_is_free(self):
        self.assertNotIn(0x0173, self.cmap)
        self.assertNotIn(0x0173, {c for table in self.tables for row in table for c in row})

    def test_heads_are_one_line_distance_tall_and_centred(self):
        for value in range(13):
            code = self.tables[1][value][0]
            _, g = self.glyph(code)
            for line_space, (size, _) in enumerate(SIZE_TABLE, start=7):
                # Staff lines lie one line space plus the one-pixel line apart.
                distance = line_space + 1
                pixels = size * 1000 // 2821
                scale = pixels / self.upm
                height = (g.yMax - g.yMin) * scale
                centre = (g.yMax + g.yMin) / 2 * scale
                with self.subTest(value=value, line_space=line_space):
                    self.assertGreaterEqual(height, 0.9 * distance)
                    self.assertLessEqual(height, 1.2 * distance)
                    self.assertLessEqual(abs(centre), 0.1 * distance)

    def test_brace_spans_its_size(self):
        self.assertEqual(self.tables[0][10][3], 0x34)
        _, g = self.glyph(0x34)
        self.assertAlmostEqual((g.yMax - g.yMin) / self.upm, 2.82, delta=0.05)
        self.assertLessEqual(abs(g.yMax + g.yMin), 2)

    def test_rebuild_gives_identical_bytes(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(HERE, "make_font.py"), out], check=True)
            for name in ("GLYVANTA.ttf", "GLYVANTA.idx", "OFL.txt", "FONTLOG.txt"):
                with self.subTest(name=name):
                    self.assertTrue(filecmp.cmp(os.path.join(out, name), os.path.join(FONT_DIR, name), shallow=False))


if __name__ == "__main__":
    FONT_DIR = sys.argv.pop(1)
    unittest.main()
