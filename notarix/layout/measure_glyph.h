// Measuring one notation glyph for the drawing code.
#ifndef NOTARIX_LAYOUT_MEASURE_GLYPH_H
#define NOTARIX_LAYOUT_MEASURE_GLYPH_H

#include <cstdint>

class NoteItemList;

// Measures the glyph as a one-unit text through the list; answers width - 1 and height.
void MeasureGlyph(uint16_t code, const NoteItemList* list, int32_t* width, int32_t* height);

#endif
