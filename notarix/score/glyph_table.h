// Score model: the glyph tables that map symbol slots to notation font codes, and their named slots.
#ifndef NOTARIX_SCORE_GLYPH_TABLE_H
#define NOTARIX_SCORE_GLYPH_TABLE_H

#include <cstdint>

constexpr int kGlyphRows = 18;
constexpr int kGlyphColumns = 10;
using GlyphTable = uint16_t[kGlyphRows][kGlyphColumns];

// Filled only by LoadGlyphIndex; read without locks by the drawing code.
extern GlyphTable SymbolGlyphTable;
extern GlyphTable NoteGlyphTable;
extern GlyphTable TextGlyphTable;

// A row and column of a glyph table.
struct GlyphSlot {
    int row;
    int column;
};

inline uint16_t GlyphAt(const GlyphTable& table, GlyphSlot slot) { return table[slot.row][slot.column]; }

// Named slots of SymbolGlyphTable.
namespace SymbolGlyph {
constexpr GlyphSlot KeySharp{2, 0};
constexpr GlyphSlot KeyFlat{2, 2};
constexpr GlyphSlot Natural{2, 4};
constexpr GlyphSlot ChordSharp{3, 0};
constexpr GlyphSlot ChordFlat{3, 2};
constexpr GlyphSlot Sharp{4, 5};
constexpr GlyphSlot Flat{4, 6};
constexpr GlyphSlot Slash{6, 0};
constexpr GlyphSlot Brace{10, 3};
}  // namespace SymbolGlyph

// Named slots of NoteGlyphTable; rows 0 to 12 follow the note-value code.
namespace NoteGlyph {
constexpr GlyphSlot CrossHead{0, 7};
constexpr GlyphSlot DiamondHead{2, 7};
constexpr GlyphSlot MetronomeQuarter{9, 5};
constexpr GlyphSlot WholeRest{17, 2};
// The rest of each note-value code 0..11; value 12 (the dotted whole) has none.
constexpr GlyphSlot Rests[] = {{16, 2}, {16, 4}, {16, 5}, {16, 6}, {16, 7}, {15, 1},
                               {16, 8}, {16, 9}, {15, 2}, {17, 0}, {17, 1}, {17, 2}};
}  // namespace NoteGlyph

// Named rows and slots of TextGlyphTable.
namespace TextGlyph {
constexpr int kTimeSignatureDigitRow = 1;
constexpr GlyphSlot TimeSignatureTwelve{11, 7};
}  // namespace TextGlyph

#endif
