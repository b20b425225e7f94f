// Layout: measures texts and glyphs through the host's callback, with the font ids the callback gets.
#include "layout/text_measure.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "layout/note_item_list.h"
#include "midi/text_encoding.h"

namespace {

constexpr TextExtentSize kNoMeasurerExtent{20, 20};
constexpr int32_t kBoldWeight = 700;
constexpr int kUnknownFaceId = 4;
// Ids below this come from the fixed rows before the chord face row.
constexpr int kFirstSettingsFaceId = 3;
constexpr size_t kMaxMemoFaces = 64;

enum class FaceSource { Fixed, ChordFace, LyricFace };

struct FaceRow {
    FaceSource source;
    const char* face;  // UTF-8, for fixed rows
    int id;
};

// Compared in this order; the first match decides.
constexpr FaceRow kFaceRows[] = {
    {FaceSource::Fixed, kMusicFontFace, 0},
    {FaceSource::Fixed, "Batang", 1},
    {FaceSource::Fixed, "MS Gothic", 2},
    {FaceSource::ChordFace, nullptr, 3},
    {FaceSource::LyricFace, nullptr, 4},
    {FaceSource::Fixed, "\xEB\x82\x98\xEB\x88\x94\xEA\xB3\xA0\xEB\x94\x95", 6},  // "나눔고딕"
    {FaceSource::Fixed, "MS Gothic,BoldItalic", 7},
    {FaceSource::Fixed, "Times New Roman", 8},
};

// Code page 949 form of a UTF-8 face; false when it does not convert.
bool ToCodePage(const std::string& face, std::string* out) {
    *out = FromUtf8ByCharset(face, "euc-kr");
    return face.empty() || !out->empty();
}

// Screen hosts answer ink boxes, the printer advances: sizes are kept per measurer.
using GlyphKey = std::pair<TextMeasureCallback, uint32_t>;
struct GlyphCache {
    std::mutex mutex;
    std::map<GlyphKey, TextExtentSize> sizes;
    // Counts the clears, so that the threads' own copies know when to forget.
    std::atomic<uint64_t> generation{0};
};

GlyphCache& Cache() {
    static GlyphCache cache;
    return cache;
}

int LookUpFontId(const std::string& face, const notarix::ViewSettings& settings) {
    std::string wanted;
    if (!ToCodePage(face, &wanted)) return kUnknownFaceId;
    for (const FaceRow& row : kFaceRows) {
        std::string name;
        switch (row.source) {
            case FaceSource::Fixed: name = row.face; break;
            case FaceSource::ChordFace: name = settings.chordFontFace; break;
            case FaceSource::LyricFace: name = settings.lyricFontFace; break;
        }
        std::string converted;
        if (!ToCodePage(name, &converted) || converted.empty()) continue;
        if (converted == wanted) return row.id;
    }
    return kUnknownFaceId;
}

// Ids already worked out, valid while the chord and lyric faces stay the same; one per thread,
// so that the lookup on every measured glyph takes no lock and builds no string.
struct FontIdMemo {
    std::string chordFace;
    std::string lyricFace;
    std::vector<std::pair<std::string, int>> ids;
};

}  // namespace

int FontIdForFace(const char* face, const notarix::ViewSettings& settings) {
    thread_local FontIdMemo memo;
    if (face == nullptr) face = "";
    if (memo.chordFace != settings.chordFontFace || memo.lyricFace != settings.lyricFontFace) {
        memo.ids.clear();
        memo.chordFace = settings.chordFontFace;
        memo.lyricFace = settings.lyricFontFace;
    }
    for (const auto& [known, id] : memo.ids)
        if (std::strcmp(known.c_str(), face) == 0) return id;
    const std::string key = face;
    const int id = LookUpFontId(key, settings);
    if (memo.ids.size() >= kMaxMemoFaces) memo.ids.clear();
    memo.ids.emplace_back(key, id);
    return id;
}

void ClearGlyphSizeCache() {
    GlyphCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.sizes.clear();
    cache.generation.fetch_add(1, std::memory_order_acq_rel);
}

namespace {

// Word by word, without a library call: the lookup runs on every measured text.
template <size_t N>
bool SameWords(const std::array<uint64_t, N>& a, const std::array<uint64_t, N>& b) {
    uint64_t differ = 0;
    for (size_t i = 0; i < N; ++i) differ |= a[i] ^ b[i];
    return differ == 0;
}

}  // namespace

int NoteItemList::FaceId(const LOGFONTA& font) const {
    const notarix::ViewSettings& view = View();
    FaceIdMemo& memo = faceIdMemo;
    FaceWords words;
    static_assert(sizeof words == sizeof font.faceName, "a face name fills its words");
    std::memcpy(words.data(), font.faceName, sizeof words);
    // The faces compared before the chord and lyric faces keep their ids whatever those are.
    for (int k = 0; k < memo.count; ++k)
        if (memo.ids[k] < kFirstSettingsFaceId && SameWords(memo.faces[k], words)) return memo.ids[k];
    if (memo.chordFace != view.chordFontFace || memo.lyricFace != view.lyricFontFace) {
        memo.count = memo.next = 0;
        memo.chordFace = view.chordFontFace;
        memo.lyricFace = view.lyricFontFace;
    }
    for (int k = 0; k < memo.count; ++k)
        if (SameWords(memo.faces[k], words)) return memo.ids[k];
    char face[sizeof font.faceName + 1] = {};
    std::memcpy(face, font.faceName, sizeof font.faceName);
    const int id = FontIdForFace(face, view);
    memo.faces[memo.next] = words;
    memo.ids[memo.next] = id;
    memo.count = std::max(memo.count, memo.next + 1);
    memo.next = (memo.next + 1) % kFaceIdMemoSize;
    return id;
}

void NoteItemList::CurrentFontId(int* fontId, int* size, int* style) const {
    int id = 0, points = 0, bits = 0;
    const LOGFONTA* logFont = font ? font->Font() : nullptr;
    if (logFont != nullptr) {
        const int64_t height = logFont->height;
        points = static_cast<int>(std::min<int64_t>(std::llabs(height), INT32_MAX));
        bits = (logFont->weight == kBoldWeight ? 1 : 0) + (logFont->italic != 0 ? 2 : 0);
        id = FaceId(*logFont);
    }
    if (fontId) *fontId = id;
    if (size) *size = points;
    if (style) *style = bits;
}

namespace {

// A host measurer's answer kept to sizes a page can hold, so that no layout sum overflows.
constexpr int kMaxTextExtent = 1 << 16;

TextExtentSize Measured(TextMeasureCallback measure, const char16_t* text, int size, int fontId, int style) {
    TextExtentSize extent;
    measure(text, size, fontId, style, &extent.width, &extent.height);
    extent.width = std::clamp(extent.width, 0, kMaxTextExtent);
    extent.height = std::clamp(extent.height, 0, kMaxTextExtent);
    return extent;
}

}  // namespace

TextExtentSize NoteItemList::TextExtent(const char16_t* text) const {
    const TextMeasureCallback measure = View().textMeasureCallback;
    if (measure == nullptr) return kNoMeasurerExtent;
    static const char16_t kEmpty[1] = {0};
    if (text == nullptr) text = kEmpty;
    int fontId = 0, size = 0, style = 0;
    CurrentFontId(&fontId, &size, &style);
    if (fontId != 0) return Measured(measure, text, size, fontId, style);
    const uint32_t glyph = (static_cast<uint32_t>(text[0]) << 16) + static_cast<uint32_t>(size);
    GlyphCache& cache = Cache();
    GlyphSizeMemo& memo = glyphSizeMemo;
    const uint64_t generation = cache.generation.load(std::memory_order_acquire);
    if (memo.measure != measure || memo.generation != generation) {
        memo.sizes.clear();
        memo.measure = measure;
        memo.generation = generation;
    }
    if (auto known = memo.sizes.find(glyph); known != memo.sizes.end()) return known->second;
    const GlyphKey key{measure, glyph};
    std::unique_lock<std::mutex> guard(cache.mutex);
    auto found = cache.sizes.find(key);
    if (found == cache.sizes.end()) {
        guard.unlock();
        const TextExtentSize extent = Measured(measure, text, size, 0, style);
        guard.lock();
        found = cache.sizes.emplace(key, extent).first;
    }
    memo.sizes.emplace(glyph, found->second);
    return found->second;
}

TextExtentSize NoteItemList::TextExtentUtf8(const char* text) const {
    if (text == nullptr || text[0] == '\0') return {};
    std::u16string wide = Utf8ToUtf16String(text);
    return TextExtent(wide.c_str());
}

TextExtentSize NoteItemList::MeasureTextUtf8(const NoteItemList* list, const char* text) {
    return list ? list->TextExtentUtf8(text) : TextExtentSize{};
}

TextExtentSize NoteItemList::MeasureTextWide(const NoteItemList* list, const char16_t* text) {
    return list ? list->TextExtent(text) : TextExtentSize{};
}

void NoteItemList::GetTextMetrics(const NoteItemList* list, TEXTMETRICA* out) {
    if (out == nullptr) return;
    std::memset(out, 0, sizeof *out);
    const LOGFONTA* logFont = list && list->font ? list->font->Font() : nullptr;
    const int32_t height = logFont ? logFont->height : 0;
    out->height = height;
    out->ascent = height > 0 ? static_cast<int32_t>(height * 0.5 + 0.5) : static_cast<int32_t>(height * 0.9);
    out->descent = height - out->ascent;
}
