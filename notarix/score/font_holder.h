// The current font description of a drawing list.
#ifndef NOTARIX_SCORE_FONT_HOLDER_H
#define NOTARIX_SCORE_FONT_HOLDER_H

#include <cstddef>
#include <cstdint>
#include <optional>

// Logical font in the 60-byte Windows layout; the face name is UTF-8.
struct LOGFONTA {
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    char faceName[32];
};
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");
static_assert(offsetof(LOGFONTA, faceName) == 28, "faceName");

class FontHolder {
public:
    // Keeps a copy with the face name forced to end; a null font drops the copy. Returns 1.
    int SetLogFont(const LOGFONTA* font);
    // 0 with the copy written out, -1 when no font is held (or out is null).
    int GetLogFont(LOGFONTA* out) const;
    // The held font, or null.
    const LOGFONTA* Font() const { return font_ ? &*font_ : nullptr; }

private:
    std::optional<LOGFONTA> font_;
};

#endif
