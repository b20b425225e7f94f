// The program's text measurer: the engine asks it for the size of texts and notation glyphs
// while it lays pages out.
#ifndef LUMETTO_VIEWS_TEXT_MEASURER_H
#define LUMETTO_VIEWS_TEXT_MEASURER_H

#include "notarix.h"

class TextMeasurer {
public:
    // Creating it registers the score fonts, fills the face table and installs measureText
    // in the engine.
    static TextMeasurer* instance();

    // Width of the text's ink box; height the size for text fonts and the ink height for the
    // notation font (index 0). Always 1.
    static int measureText(const char16_t* text, int size, int fontIndex, int style, int* outWidth, int* outHeight);

private:
    TextMeasurer() = default;
    TextMeasureCallback previous_ = nullptr;
};

#endif
