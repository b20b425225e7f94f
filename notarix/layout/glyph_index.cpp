// Layout: loads the notation font files and the glyph index that maps symbol slots to glyph codes.
#include "layout/glyph_index.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "midi/text_encoding.h"

namespace {

// Finds the notation font and its index file, checks the index and fills the three shared glyph
// tables the drawing code reads. LoadGlyphIndex builds both paths, makes sure both files open,
// clears the old names and passes the index bytes to ReadGlyphIndexBytes. That function makes
// every check before it writes a table, so a rejected index leaves the tables as they were. The
// names are filled last, once the index has been accepted.
constexpr size_t kMagicBytes = 8;
// The fixed 1098 bytes plus the longest face name, 2 * 259, make 1616.
constexpr size_t kMaxIndexBytes = kGlyphIndexFixedBytes + 2 * kMaxFaceUnits;

uint32_t ReadLe32(const unsigned char* p) {
    // Each byte is widened before its shift, since a top byte of 0x80 or more shifted as an int
    // would reach the sign bit. Joining single bytes also works at any alignment and host byte
    // order.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadLe16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool Fail(GlyphIndexError* error, GlyphIndexError reason) {
    if (error) *error = reason;
    return false;
}

// Builds "dir/base.ext" or "dir/sub/base.ext"; false when it does not fit.
bool BuildPath(const std::string& dir, const char* sub, const char* ext, std::string* path) {
    char buffer[kMaxFontPathBytes + 1];
    int n = sub ? std::snprintf(buffer, sizeof buffer, "%s/%s/%s.%s", dir.c_str(), sub, kMusicFontBase, ext)
                : std::snprintf(buffer, sizeof buffer, "%s/%s.%s", dir.c_str(), kMusicFontBase, ext);
    // snprintf returns the length the whole path needs, so a result of 260 or more means it was
    // cut; 259 bytes still fit beside the terminator.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
    path->assign(buffer, static_cast<size_t>(n));
    return true;
}

bool CanOpen(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// Reads at most limit bytes: a sound index is never longer.
bool ReadHead(const std::string& path, size_t limit, std::vector<unsigned char>* bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes->resize(limit);
    size_t got = std::fread(bytes->data(), 1, limit, file);
    std::fclose(file);
    // Shrinks to what was read, so a short file shows up as a short buffer for the size checks.
    // Bytes past the limit are ignored.
    bytes->resize(got);
    return true;
}

}  // namespace

int MusicFontNames::FreeMusicFontNames() {
    musicFontPath.clear();
    musicFontFace.clear();
    musicFontBase.clear();
    loaded = false;
    return 1;
}

const char* GlyphIndexErrorText(GlyphIndexError error) {
    switch (error) {
        case GlyphIndexError::None: return "none";
        case GlyphIndexError::PathTooLong: return "font path too long";
        case GlyphIndexError::FontMissing: return "cannot open the font file";
        case GlyphIndexError::IndexMissing: return "cannot open the glyph index file";
        case GlyphIndexError::BadMagic: return "glyph index has a wrong magic";
        case GlyphIndexError::BadVersion: return "glyph index version below 1";
        case GlyphIndexError::BadFaceLength: return "glyph index face-name length out of range";
        case GlyphIndexError::FaceTooLong: return "glyph index face name too long";
        case GlyphIndexError::Truncated: return "glyph index file too short";
    }
    return "unknown";
}

bool ReadGlyphIndexBytes(const unsigned char* bytes, size_t size, std::u16string* face, GlyphIndexError* error) {
    // Fewer than 8 bytes counts as truncated, even for a null pointer; null with a larger size is
    // reported as a bad magic.
    if (bytes == nullptr || size < kMagicBytes || std::memcmp(bytes, kGlyphIndexMagic, kMagicBytes) != 0)
        return Fail(error, size < kMagicBytes ? GlyphIndexError::Truncated : GlyphIndexError::BadMagic);
    if (size < kGlyphIndexHeaderBytes) return Fail(error, GlyphIndexError::Truncated);
    const int32_t version = static_cast<int32_t>(ReadLe32(bytes + 8));
    if (version < 1) return Fail(error, GlyphIndexError::BadVersion);
    // Read as signed, so 0xFFFF becomes -1 and fails the range check. Bytes 12 to 15 of the header
    // are not looked at.
    const int16_t faceUnits = static_cast<int16_t>(ReadLe16(bytes + 16));
    if (faceUnits <= 0 || faceUnits > kMaxFaceUnits) return Fail(error, GlyphIndexError::BadFaceLength);
    // The tables follow the name directly: a face of 10 units puts them at 18 + 20 = 38, and the
    // index then needs at least 38 + 1080 = 1118 bytes.
    const size_t tablesAt = kGlyphIndexHeaderBytes + 2 * static_cast<size_t>(faceUnits);
    if (size < tablesAt + 3 * kGlyphTableBytes) return Fail(error, GlyphIndexError::Truncated);

    std::u16string name(static_cast<size_t>(faceUnits), u'\0');
    for (int i = 0; i < faceUnits; ++i) name[i] = static_cast<char16_t>(ReadLe16(bytes + kGlyphIndexHeaderBytes + 2 * i));
    // The unit limit alone is not enough, because a unit can take three bytes in UTF-8: 100 such
    // units need 300.
    if (Utf16ToUtf8String(name.c_str()).size() > kMaxFaceUtf8Bytes) return Fail(error, GlyphIndexError::FaceTooLong);

    // The file holds the tables in this order, row by row. Nothing from here on can fail, which
    // keeps a half-filled set from being left behind.
    GlyphTable* tables[] = {&SymbolGlyphTable, &NoteGlyphTable, &TextGlyphTable};
    const unsigned char* p = bytes + tablesAt;
    for (GlyphTable* table : tables)
        for (int row = 0; row < kGlyphRows; ++row)
            for (int column = 0; column < kGlyphColumns; ++column, p += 2) (*table)[row][column] = ReadLe16(p);
    if (face) *face = name;
    if (error) *error = GlyphIndexError::None;
    return true;
}

bool LoadGlyphIndex(const notarix::ViewSettings& settings, MusicFontNames* names, GlyphIndexError* error) {
    if (names == nullptr) return Fail(error, GlyphIndexError::FontMissing);
    std::string fontPath, indexPath;
    bool built;
    if (settings.fontPathSet) {
        built = BuildPath(settings.fontPath, nullptr, "ttf", &fontPath) &&
                BuildPath(settings.fontPath, nullptr, "idx", &indexPath);
    } else {
        std::string moduleDir;
        GetModuleDirUtf8(&moduleDir);
        built = BuildPath(moduleDir, "ttf", "ttf", &fontPath) && BuildPath(moduleDir, "ttf", "idx", &indexPath);
    }
    if (!built) return Fail(error, GlyphIndexError::PathTooLong);
    if (!CanOpen(fontPath)) return Fail(error, GlyphIndexError::FontMissing);
    if (!CanOpen(indexPath)) return Fail(error, GlyphIndexError::IndexMissing);
    // Cleared only after both files have opened, so a wrong path keeps the earlier names; a bad
    // index after this point leaves them empty and loaded false.
    names->FreeMusicFontNames();

    std::vector<unsigned char> bytes;
    if (!ReadHead(indexPath, kMaxIndexBytes, &bytes)) return Fail(error, GlyphIndexError::IndexMissing);
    std::u16string face;
    if (!ReadGlyphIndexBytes(bytes.data(), bytes.size(), &face, error)) return false;
    names->musicFontPath = fontPath;
    names->musicFontFace = Utf16ToUtf8String(face.c_str());
    names->musicFontBase = kMusicFontBase;
    names->loaded = true;
    return true;
}
