// Character widths of a TrueType font, read from its file without building a PDF font.
#ifndef QUILLON_FONT_METRICS_H
#define QUILLON_FONT_METRICS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

// The cmap, advance widths and em size of a TrueType font. Looks characters up and scales
// widths exactly as libHaru does for its text widths, so that a text measured here is as wide
// as the same text drawn by libHaru.
class FontMetrics {
public:
    // Null when the file is missing or holds no TrueType outlines, Unicode cmap or metrics.
    static std::unique_ptr<FontMetrics> Read(const std::string& path);

    uint16_t GlyphId(uint16_t code) const;
    // Width of the character in thousandths of the font size.
    int16_t CharWidth(uint16_t code) const;

private:
    friend bool IsCutOf(const FontMetrics& cut, const FontMetrics& full);
    FontMetrics() = default;
    int16_t LookUpCharWidth(uint16_t code) const;

    uint32_t unitsPerEm_ = 0;
    // The font's revision and its creation and change times: a cut keeps those of its source.
    std::string revision_;
    bool sortedSegments_ = true;
    std::vector<uint16_t> advances_;  // one per glyph
    int16_t missingWidth_ = 0;
    // cmap format 4 (segments) or, without one, format 0 (byte codes).
    bool byteCodes_ = false;
    std::vector<uint16_t> endCodes_, startCodes_, idRangeOffsets_;
    std::vector<int16_t> idDeltas_;
    std::vector<uint16_t> glyphIds_;
    // CharWidth of the lowest codes, where texts and notation glyphs mostly fall.
    std::vector<int16_t> lowCodeWidths_;
};

// True when the cut is of the full font's revision, has its em size, and each of its
// characters is a character of the full font with the same width.
bool IsCutOf(const FontMetrics& cut, const FontMetrics& full);

// The metrics of a font file, read once per process and file (path, size and time); null
// when FontMetrics::Read refuses the file.
const FontMetrics* CachedFontMetrics(const std::string& path);

// A text width in points as libHaru computes it: thousandths summed, scaled in single precision.
double ScaledTextWidth(uint32_t thousandths, float fontSize);

}  // namespace quillon

#endif
