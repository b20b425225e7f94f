// Engine: relayout of the staff for a view size: the sixteen font slots, course layout and measures.
#include "engine/relayout.h"

#include <algorithm>
#include <cstring>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "layout/stage_orders.h"
#include "layout/text_measure.h"

namespace notarix {
namespace {

// Lays the staff out for a view size and supplies the fonts that the layout needs. RelayoutStaff
// settles the course count and hands RunLayout a request whose makeFonts callback leads back into
// CreateLayoutFonts. There the sizes held by the layout become sixteen slot sizes, which are
// paired by index with kFontSlots and turned into descriptors, with text fonts going through a
// FontCache if the options carry one. Outside print, the lyric and chord faces are read from the
// shared Settings when the fonts are made.
constexpr int kDefaultCourses = 6;
constexpr int kAutomaticCourses = 2;
constexpr int32_t kBoldWeight = 700;
constexpr int32_t kNormalWeight = 400;
constexpr const char* kPrintTextFace = "\xEB\x82\x98\xEB\x88\x94\xEA\xB3\xA0\xEB\x94\x95";  // "나눔고딕"

enum class Face { Notation, Lyric, Gothic, GothicBoldItalic, Times, Chord, Batang };

struct FontSlot {
    Face face;
    bool bold;
    bool italic;
};

// The sixteen font slots in slot order.
constexpr FontSlot kFontSlots[kFontSlotCount] = {
    {Face::Notation, false, false}, {Face::Notation, false, false}, {Face::Lyric, true, false},
    {Face::Lyric, true, false},     {Face::Gothic, true, false},    {Face::GothicBoldItalic, true, false},
    {Face::Gothic, true, false},    {Face::Gothic, true, false},    {Face::Times, false, true},
    {Face::Notation, false, false}, {Face::Times, false, false},    {Face::Chord, true, false},
    {Face::Batang, true, false},    {Face::Batang, true, false},    {Face::Gothic, true, false},
    {Face::Gothic, true, false}};

// The cleared array and the limit of one byte less than its size keep the name zero-terminated
// however long it is.
void CopyFace(LOGFONTA& font, const std::string& face) {
    std::memset(font.faceName, 0, sizeof font.faceName);
    std::memcpy(font.faceName, face.data(), std::min(face.size(), sizeof font.faceName - 1));
}

// Print layouts swap just the lyric and Batang faces for kPrintTextFace; chord symbols keep the
// face from Settings in both cases.
std::string FaceName(Face face, bool print) {
    switch (face) {
        case Face::Notation: return kMusicFontFace;
        case Face::Lyric: return print ? kPrintTextFace : Settings().lyricFontFace;
        case Face::Gothic: return "MS Gothic";
        case Face::GothicBoldItalic: return "MS Gothic,BoldItalic";
        case Face::Times: return "Times New Roman";
        case Face::Chord: return Settings().chordFontFace;
        case Face::Batang: return print ? kPrintTextFace : "Batang";
    }
    return {};
}

LOGFONTA NotationFont(int size) {
    LOGFONTA font{};
    font.height = size;
    font.weight = kNormalWeight;
    font.outPrecision = 3;
    font.clipPrecision = 2;
    font.quality = 5;
    font.pitchAndFamily = 2;
    CopyFace(font, kMusicFontFace);
    return font;
}

LOGFONTA TextFont(int size, const std::string& face, bool bold, bool italic) {
    LOGFONTA font{};
    // LOGFONT reads a negative height as character height and a positive one, as in NotationFont,
    // as cell height, so dropping the sign would change the glyph size.
    font.height = -size;
    font.weight = bold ? kBoldWeight : kNormalWeight;
    font.italic = italic ? 2 : 0;
    font.charSet = 129;
    font.outPrecision = 3;
    font.clipPrecision = 2;
    font.quality = 5;
    CopyFace(font, face);
    return font;
}

}  // namespace

// Searches the records in order and appends one on a miss. The returned pointer stays valid while
// the cache lives, since growing the vector moves the unique_ptr and not the LOGFONTA it owns.
const LOGFONTA* FontCache::FindOrCreate(int size, const std::string& face, bool bold, bool italic) {
    const int16_t size16 = static_cast<int16_t>(size);
    // Cut the same way as the stored name; comparing the full text of a name over 255 bytes would
    // miss its record and add another on each call.
    const std::string kept = face.substr(0, sizeof(FontRecord::face) - 1);
    for (const FontRecord& r : records_) {
        if (r.size == size16 && r.zero == 0 && r.bold == (bold ? 1 : 0) && r.italic == (italic ? 1 : 0) &&
            kept == r.face)
            return r.font.get();
    }
    FontRecord record;
    record.size = size16;
    // No terminator is copied: record.face starts zeroed and kept is at least one byte shorter.
    std::memcpy(record.face, kept.data(), kept.size());
    record.bold = bold ? 1 : 0;
    record.italic = italic ? 1 : 0;
    record.font = std::make_unique<LOGFONTA>(TextFont(size, face, bold, italic));
    records_.push_back(std::move(record));
    return records_.back().font.get();
}

FontInfo LayoutFontInfo(const StaffLayout& layout) {
    FontInfo info;
    info.notationSize = layout.noteFontSize;
    // The layout sizes its bold serif and info texts like its chord symbols.
    info.boldSerifSize = layout.chordTextSize;
    info.infoSize = layout.chordTextSize;
    info.textSize = layout.noteTextSize2;
    info.chordSize = layout.chordTextSize;
    info.lyricSize = layout.lyricTextSize;
    return info;
}

void LayoutFontSizes(const StaffLayout& layout, const FontIncrements& inc, int sizes[kFontSlotCount]) {
    const FontInfo f = LayoutFontInfo(layout);
    const int notation = f.notationSize;
    const int text = f.textSize;
    const int dynText = static_cast<int>(text * 1.2);
    const int boldSerif = f.boldSerifSize;
    const int info = f.infoSize;
    // The second text size of the layout is its lyric size.
    const int secondText = layout.lyricTextSize;
    // The order must match kFontSlots. Increments multiply before they divide by ten, so less is
    // lost to rounding: with text 20 and dynamics 3, slot 8 is 24 + 72 / 10 = 31. Slot 9 counts
    // dynamics from 2, so a notation size of 40 becomes 32 at dynamics 0 and stays 40 at 2.
    const int values[kFontSlotCount] = {notation,
                                        layout.noteFontSize2,
                                        layout.lyricTextSize,
                                        layout.lyricTextSize,
                                        text,
                                        text + 6,
                                        text,
                                        text,
                                        dynText + inc.dynamics * dynText / 10,
                                        notation + (inc.dynamics - 2) * notation / 10,
                                        text + inc.finger * text / 10,
                                        f.chordSize,
                                        boldSerif,
                                        info + inc.info * info / 10,
                                        secondText,
                                        secondText};
    std::copy(std::begin(values), std::end(values), sizes);
}

void CreateLayoutFonts(StaffLayout& layout, const FontIncrements& increments, FontCache* cache) {
    int sizes[kFontSlotCount];
    LayoutFontSizes(layout, increments, sizes);
    const bool print = layout.IsPrint();
    for (int k = 0; k < kFontSlotCount; ++k) {
        const FontSlot& slot = kFontSlots[k];
        // Notation fonts skip the cache, whose misses are built by TextFont with a negative
        // height.
        if (slot.face == Face::Notation) {
            const LOGFONTA font = NotationFont(sizes[k]);
            layout.fonts[k].SetLogFont(&font);
        } else if (cache != nullptr) {
            layout.fonts[k].SetLogFont(cache->FindOrCreate(sizes[k], FaceName(slot.face, print), slot.bold, slot.italic));
        } else {
            const LOGFONTA font = TextFont(sizes[k], FaceName(slot.face, print), slot.bold, slot.italic);
            layout.fonts[k].SetLogFont(&font);
        }
        layout.fontIds[k] = k + 1;
    }
}

int RelayoutStaff(CKMidiStaff& staff, int width, int height, const RelayoutOptions& options) {
    LayoutRequest request;
    request.viewWidth = width;
    request.viewHeight = height;
    const bool print = staff.layout.IsPrint();
    // Automatic courses win over a fixed count: with autoCourses set, fixedCourses 4 still gives
    // 2. A print layout ignores both and takes 6 along with the line space hint.
    if (!print && staff.View().autoCourses) {
        request.courses = kAutomaticCourses;
    } else if (!print && options.fixedCourses > 0) {
        request.courses = options.fixedCourses;
        request.fixedCourses = 1;
    } else {
        request.courses = kDefaultCourses;
        request.lineSpaceHint = options.lineSpaceHint;
    }
    // The anchor offsets come from the layout passed in, so they are set here and not before
    // RunLayout. options is captured by reference, so the callback must not be kept beyond this
    // call.
    request.makeFonts = [&options](StaffLayout& layout) {
        Settings().textAnchorOffset = layout.lyricTextSize;
        Settings().glyphAnchorOffset = layout.noteFontSize;
        CreateLayoutFonts(layout, options.increments, options.cache);
    };
    return RunLayout(staff, kFullLayout, request);
}

}  // namespace notarix
