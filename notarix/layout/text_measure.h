// Measuring texts and glyphs through the host's callback, and the font ids the callback gets.
#ifndef NOTARIX_LAYOUT_TEXT_MEASURE_H
#define NOTARIX_LAYOUT_TEXT_MEASURE_H

#include <cstddef>
#include <cstdint>

#include "notarix.h"
#include "score/view_settings.h"

struct StaffLayout;

struct TextExtentSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const TextExtentSize& o) const { return width == o.width && height == o.height; }
};

// Text metrics in the 56-byte Windows layout; only height, ascent and descent are filled.
struct TEXTMETRICA {
    int32_t height;
    int32_t ascent;
    int32_t descent;
    int32_t internalLeading;
    int32_t externalLeading;
    int32_t aveCharWidth;
    int32_t maxCharWidth;
    int32_t weight;
    int32_t overhang;
    int32_t digitizedAspectX;
    int32_t digitizedAspectY;
    uint8_t firstChar;
    uint8_t lastChar;
    uint8_t defaultChar;
    uint8_t breakChar;
    uint8_t italic;
    uint8_t underlined;
    uint8_t struckOut;
    uint8_t pitchAndFamily;
    uint8_t charSet;
};
static_assert(sizeof(TEXTMETRICA) == 56, "TEXTMETRICA is 56 bytes");

// Face name of the notation font as the index file names it.
constexpr const char kMusicFontFace[] = "GLYVANT Virellan";

// Font id of a UTF-8 face name, compared in code page 949 with the fixed names and the
// lyric and chord faces of the settings.
int FontIdForFace(const char* face, const notarix::ViewSettings& settings);

// Width of a UTF-8 text in a font slot of the layout, measured through the settings' measurer;
// 0 without a measurer or font.
int MeasureInFontSlot(const notarix::ViewSettings& settings, const StaffLayout& layout, int slot, const char* text);

// Width of one notation glyph in a font slot; 0 for code 0.
int MeasureGlyphInFontSlot(const notarix::ViewSettings& settings, const StaffLayout& layout, int slot,
                           uint16_t code);

// Empties the notation glyph size cache (done when the engine object is created).
void ClearGlyphSizeCache();

#endif
