// Score model: the three glyph tables, empty until the glyph index is loaded.
#include "score/glyph_table.h"

GlyphTable SymbolGlyphTable = {};
GlyphTable NoteGlyphTable = {};
GlyphTable TextGlyphTable = {};
