#include "engine/relayout.h"

#include <algorithm>
#include <cstring>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "layout/text_measure.h"

namespace notarix {
namespace {

constexpr int kDefaultCourses = 6;
constexpr int kAutomaticCourses = 2;
constexpr int32_t kBoldWeight = 700;
constexpr int32_t kNormalWeight = 400;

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

void CopyFace(LOGFONTA& font, const std::string& face) {
    std::memset(font.faceName, 0, sizeof font.faceName);
    std::memcpy(font.faceName, face.data(), std::min(face.size(), sizeof font.faceName - 1));
}

std::string FaceName(Face face) {
    switch (face) {
        case Face::Notation: return kMusicFontFace;
        case Face::Lyric: return Settings().lyricFontFace;
        case Face::Gothic: return "MS Gothic";
        case Face::GothicBoldItalic: return "MS Gothic,BoldItalic";
        case Face::Times: return "Times New Roman";
        case Face::Chord: return Settings().chordFontFace;
        case Face::Batang: return "Batang";
    }
    return {};
}

}  // namespace

void CreateLayoutFonts(StaffLayout& layout) {
    const int notationSize = layout.noteFontSize;
    const int textSize = layout.noteTextSize2;
    const int sizes[kFontSlotCount] = {notationSize,
                                       layout.noteFontSize2,
                                       layout.lyricTextSize,
                                       layout.lyricTextSize,
                                       textSize,
                                       textSize + 6,
                                       textSize,
                                       textSize,
                                       static_cast<int>(textSize * 1.2),
                                       notationSize - 2 * notationSize / 10,
                                       textSize,
                                       layout.chordTextSize,
                                       layout.chordTextSize,
                                       layout.chordTextSize,
                                       layout.lyricTextSize,
                                       layout.lyricTextSize};
    for (int k = 0; k < kFontSlotCount; ++k) {
        const FontSlot& slot = kFontSlots[k];
        LOGFONTA font{};
        const bool notation = slot.face == Face::Notation;
        font.height = notation ? sizes[k] : -sizes[k];
        font.weight = slot.bold ? kBoldWeight : kNormalWeight;
        font.italic = slot.italic ? 2 : 0;
        font.charSet = notation ? 0 : 129;
        font.outPrecision = 3;
        font.clipPrecision = 2;
        font.quality = 5;
        font.pitchAndFamily = notation ? 2 : 0;
        CopyFace(font, FaceName(slot.face));
        layout.fonts[k].SetLogFont(&font);
        layout.fontIds[k] = k + 1;
    }
}

int RelayoutStaff(CKMidiStaff& staff, int width, int height, const RelayoutOptions& options) {
    StaffLayout& layout = staff.layout;
    layout.viewWidth = width;
    layout.viewHeight = height;
    layout.courseLayoutDirty = 1;
    layout.arrangedSize = 0;
    const bool print = layout.IsPrint();
    if (!print && Settings().autoCourses) staff.LayoutPages(kAutomaticCourses, 0, 0, 0);
    else if (!print && options.fixedCourses > 0) staff.LayoutPages(options.fixedCourses, 0, 0, 1);
    else staff.LayoutPages(kDefaultCourses, 0, 0, 0);
    Settings().textAnchorOffset = layout.lyricTextSize;
    Settings().glyphAnchorOffset = layout.noteFontSize;
    CreateLayoutFonts(layout);
    return staff.ArrangeMeasures(nullptr);
}

}  // namespace notarix
