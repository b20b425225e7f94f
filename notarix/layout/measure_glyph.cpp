// Drawing: measures one notation glyph for the drawing code.
#include "layout/measure_glyph.h"

#include <climits>

#include "layout/note_item_list.h"

void MeasureGlyph(uint16_t code, const NoteItemList* list, int32_t* width, int32_t* height) {
    const char16_t text[2] = {static_cast<char16_t>(code), 0};
    TextExtentSize extent = NoteItemList::MeasureTextWide(list, text);
    if (width) *width = extent.width == INT32_MIN ? INT32_MIN : extent.width - 1;
    if (height) *height = extent.height;
}
