// Drawing: writers shared by the track drawing: one notation glyph and one filled quad.
#include "layout/track_drawing.h"

#include "layout/note_item_list.h"

// Writes single notation glyphs and filled quads into an item list and puts the list's drawing
// settings back afterwards. GlyphCentreOffset derives from the font height the amount DrawGlyph
// takes off a centre y: a height of 25 gives 13, one of -20 gives -18, and a missing list or font
// gives 0.
int32_t GlyphCentreOffset(const NoteItemList* list) {
    const LOGFONTA* font = list != nullptr && list->font != nullptr ? list->font->Font() : nullptr;
    const int32_t h = font != nullptr ? font->height : 0;
    return h > 0 ? static_cast<int32_t>(h / 2.0 + 0.5) : static_cast<int32_t>(0.9 * h);
}

TextExtentSize DrawGlyph(NoteItemList* list, int32_t x, int32_t y, char16_t code, int32_t boxWidth,
                         int32_t targetHeight, int32_t id1, int32_t id2, int32_t value,
                         uint8_t flag) {
    TextExtentSize size;
    if (list == nullptr) return size;
    const int32_t a = GlyphCentreOffset(list);
    const char16_t text[2] = {code, 0};
    // Measured before any scaling, so the returned size is the unscaled one even when a target
    // height is given.
    size = list->TextExtent(text);
    if (targetHeight > 0) {
        // A target of 30 for a glyph measured 20 high gives a scale of 1.5 and a top 15 above y. A
        // measured height of 0 keeps scale 1 instead of dividing by it.
        const double scale = size.height > 0 ? static_cast<double>(targetHeight) / size.height : 1.0;
        list->AddText(x, y - targetHeight / 2, text, scale, -1, -1, 0, 0);
    } else if (boxWidth > 0) {
        list->AddText(x + (boxWidth - size.width) / 2, y - a, text, 1.0, -1, -1, value, 0);
    } else {
        list->AddText(x, y - a, text, 1.0, id1, id2, value, flag);
    }
    return size;
}

void DrawFilledQuad(NoteItemList* list, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2, int32_t x3, int32_t y3, uint32_t colour) {
    if (list == nullptr) return;
    const NoteItemPen pen{0, 1, colour};
    const NoteItemPen* saved = list->pen;
    // The pen is a local, so the old pointer has to be back in the list before this function
    // returns.
    list->pen = &pen;
    list->curValue = 0;
    list->curLineTag = 1;
    const ItemPoint points[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    list->AddPolygon(points, 4, true);
    list->pen = saved;
}

// The list is used without a null check here and in the destructor, so it must exist and outlive
// the guard.
DrawStateGuard::DrawStateGuard(NoteItemList* list)
    : list_(list), colour_(list->curColour), font_(list->font), pen_(list->pen) {}

DrawStateGuard::~DrawStateGuard() {
    list_->curColour = colour_;
    list_->font = font_;
    list_->pen = pen_;
    list_->curValue = 0;
    list_->curLineTag = 1;
}
