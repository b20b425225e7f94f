// The notation font files and the glyph index that maps symbol slots to glyph codes.
#ifndef NOTARIX_LAYOUT_GLYPH_INDEX_H
#define NOTARIX_LAYOUT_GLYPH_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "score/glyph_table.h"
#include "score/view_settings.h"

constexpr const char kMusicFontBase[] = "GLYVANTA";
constexpr const char kGlyphIndexMagic[] = "VIRELLAN";
constexpr size_t kGlyphIndexHeaderBytes = 18;
constexpr size_t kGlyphTableBytes = kGlyphRows * kGlyphColumns * 2;
constexpr size_t kGlyphIndexFixedBytes = kGlyphIndexHeaderBytes + 3 * kGlyphTableBytes;  // 1098
constexpr int kMaxFaceUnits = 259;
constexpr size_t kMaxFaceUtf8Bytes = 259;
constexpr size_t kMaxFontPathBytes = 259;

// The names a loaded notation font leaves with its owner; empty until a load succeeds.
struct MusicFontNames {
    std::string musicFontPath;  // full path of the .ttf
    std::string musicFontFace;  // face name from the index, UTF-8
    std::string musicFontBase;  // "GLYVANTA"
    bool loaded = false;

    // Forgets the names; returns 1.
    int FreeMusicFontNames();
};

enum class GlyphIndexError {
    None,
    PathTooLong,
    FontMissing,
    IndexMissing,
    BadMagic,
    BadVersion,
    BadFaceLength,
    FaceTooLong,
    Truncated,
};

const char* GlyphIndexErrorText(GlyphIndexError error);

// Finds GLYVANTA.ttf and GLYVANTA.idx in the settings' font folder, or else in "ttf" beside the
// library, checks the index and fills the glyph tables. The tables change only on success.
bool LoadGlyphIndex(const notarix::ViewSettings& settings, MusicFontNames* names, GlyphIndexError* error = nullptr);

// Checks index bytes and, when they are sound, fills the glyph tables and the face name.
bool ReadGlyphIndexBytes(const unsigned char* bytes, size_t size, std::u16string* face, GlyphIndexError* error);

#endif
