// The fixed text measurer nxdump registers, so that dumps never depend on a real font.
#ifndef TOOLS_NXDUMP_NXDUMP_MEASURER_H
#define TOOLS_NXDUMP_NXDUMP_MEASURER_H

#include <algorithm>

#include "engine/settings.h"

namespace nxdump {

// Glyphs (font id 0): max(1, size / 12) x max(1, size / 4). Texts: max(1, size * 6 / 10) per
// code unit x size. Empty texts: 0 x 0.
inline int NxdumpMeasure(const char16_t* text, int size, int fontId, int, int* width, int* height) {
    int units = 0;
    while (text != nullptr && text[units] != 0) ++units;
    if (units == 0) {
        *width = 0;
        *height = 0;
    } else if (fontId == 0) {
        *width = std::max(1, size / 12);
        *height = std::max(1, size / 4);
    } else {
        *width = std::max(1, static_cast<int>(static_cast<long long>(size) * 6 / 10)) * units;
        *height = size;
    }
    return 1;
}

// Options that lay out or draw call this first, so their dumps measure with NxdumpMeasure.
inline void UseFixedMeasurer() { notarix::Settings().textMeasureCallback = &NxdumpMeasure; }

}  // namespace nxdump

#endif
