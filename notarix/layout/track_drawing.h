// Writers shared by the track drawing: one notation glyph and one filled quad.
#ifndef NOTARIX_LAYOUT_TRACK_DRAWING_H
#define NOTARIX_LAYOUT_TRACK_DRAWING_H

#include <cstdint>

#include "layout/text_measure.h"

class FontHolder;
class NoteItemList;
struct NoteItemPen;

// Writes glyph code at (x, y) with y its centre line. A target height > 0 scales the glyph to
// it; else a box width > 0 centres it in a box whose left edge is x. Returns the measured size.
TextExtentSize DrawGlyph(NoteItemList* list, int32_t x, int32_t y, char16_t code,
                         int32_t boxWidth = 0, int32_t targetHeight = 0, int32_t id1 = -1,
                         int32_t id2 = -1, int32_t value = 0, uint8_t flag = 0);

// One filled kind-6 polygon with the pen {0, 1, colour}; leaves list value 0 and line tag 1.
void DrawFilledQuad(NoteItemList* list, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2, int32_t x3, int32_t y3, uint32_t colour);

// Colour, font and pen of a list, put back on scope exit with list value 0 and line tag 1.
class DrawStateGuard {
public:
    explicit DrawStateGuard(NoteItemList* list);
    ~DrawStateGuard();
    DrawStateGuard(const DrawStateGuard&) = delete;
    DrawStateGuard& operator=(const DrawStateGuard&) = delete;

private:
    NoteItemList* list_;
    uint32_t colour_;
    const FontHolder* font_;
    const NoteItemPen* pen_;
};

#endif
