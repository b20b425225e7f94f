// Drawing: the staff names before the first system, when each shown staff stands alone.
#include <algorithm>
#include <string>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/text_measure.h"
#include "score/score_track.h"

namespace {

// Keeps room left of the first system for the staff names and draws them there, right-aligned and
// centred on their staves. StaffNameRoom measures the widest shown name with the brace and caps
// the sum at a share of the system's width. DrawStaffNames does nothing unless layout.nameRoom is
// positive; it works out the free width afresh from the first system's left edge and shortens
// names that are too wide. Both treat a missing and an empty name alike, and drawing puts the
// list's font and colour back.
constexpr int kFontSlotName = 4;
// The names take at most this share of a system's width.
constexpr int kMostNameRoomDivisor = 4;

// Null stands for no track, no name and an empty name, so callers test one pointer. Otherwise it
// points at the track's own string, not at a copy.
const std::string* NameOf(const CKScoreTrack* track) {
    return track != nullptr && track->name && !track->name->empty() ? &*track->name : nullptr;
}

// The lower staff of a braced pair that bears the upper one's name: the pair shows it once.
bool SharesUpperName(const CKMidiStaff& staff, int k) {
    // A pair is listed by the index of its upper staff: an entry 2 braces staves 2 and 3, so k = 3
    // passes the test below.
    const auto& pairs = staff.staffJoins.bracedPairs;
    if (std::find(pairs.begin(), pairs.end(), k - 1) == pairs.end()) return false;
    const std::string* upper = NameOf(staff.VisibleTrack(k - 1));
    const std::string* lower = NameOf(staff.VisibleTrack(k));
    return upper != nullptr && lower != nullptr && *upper == *lower;
}

// The text cut after whole characters until it fits the width.
std::string FittedName(const NoteItemList& list, std::string text, int width) {
    while (!text.empty() && list.TextExtentUtf8(text.c_str()).width > width) {
        text.pop_back();
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0) text.pop_back();
    }
    return text;
}

}  // namespace

int CKMidiStaff::StaffNameRoom() const {
    if (!staffJoins.named || layout.IsGradeView()) return 0;
    int widest = 0;
    const int shown = VisibleTrackCount(true);
    for (int k = 0; k < shown; ++k)
        if (const std::string* name = NameOf(VisibleTrack(k)))
            widest = std::max(widest, MeasureInFontSlot(View(), layout, kFontSlotName, name->c_str()));
    // Without a single name no room is kept, not even for a brace.
    if (widest == 0) return 0;
    const int brace = staffJoins.bracedPairs.empty()
                          ? 0
                          : MeasureGlyphInFontSlot(View(), layout, kFontSlotNotation,
                                                   GlyphAt(SymbolGlyphTable, SymbolGlyph::Brace));
    const int room = widest + brace + 2 * std::max(layout.currentSize, 1);
    // With widest 100, brace 10 and currentSize 8 the room is 126. A system 800 wide without
    // indent allows 200, so 126 stands; one 400 wide cuts it to 100.
    return std::min(room, std::max(layout.systemWidth - layout.systemIndent, 0) / kMostNameRoomDivisor);
}

void CKMidiStaff::DrawStaffNames(NoteItemList* list, int system, int fontSlot) {
    if (layout.nameRoom <= 0) return;
    const int gap = std::max(layout.currentSize, 1);
    int brace = 0;
    if (!staffJoins.bracedPairs.empty()) {
        const FontHolder* savedFont = list->font;
        list->font = &layout.fonts[std::clamp(fontSlot, 0, kFontSlotCount - 1)];
        brace = list->TextExtent(std::u16string(1, GlyphAt(SymbolGlyphTable, SymbolGlyph::Brace)).c_str()).width;
        list->font = savedFont;
    }
    const int right = layout.SystemLeft(0) - brace - gap;
    const int width = right - layout.leftMargin;
    if (width <= 0) return;
    const FontHolder* savedFont = list->font;
    const uint32_t savedColour = list->curColour;
    list->font = &layout.fonts[kFontSlotName];
    list->curColour = layout.stemColour;
    const int shown = VisibleTrackCount(true);
    for (int k = 0; k < shown; ++k) {
        const CKScoreTrack* track = VisibleTrack(k);
        const std::string* name = NameOf(track);
        // A null track has no name either, so track can be used freely after this line.
        if (name == nullptr || SharesUpperName(*this, k)) continue;
        const int top = track->SystemStaffTop(&layout, system);
        int bottom = top + (track->StaffLineCount() - 1) * track->GetLineSpace();
        // A name shared by a braced pair is centred over both staves: bottom moves to the lower
        // staff's last line, and the next turn skips that staff.
        if (k + 1 < shown && SharesUpperName(*this, k + 1)) {
            const CKScoreTrack* lower = VisibleTrack(k + 1);
            bottom = lower->SystemStaffTop(&layout, system) + (lower->StaffLineCount() - 1) * lower->GetLineSpace();
        }
        const std::string text = FittedName(*list, *name, width);
        const TextExtentSize size = list->TextExtentUtf8(text.c_str());
        list->AddTextUtf8(text.c_str(), right - size.width - layout.viewOrigin[0],
                          (top + bottom - size.height) / 2 - layout.viewOrigin[1]);
    }
    list->curColour = savedColour;
    list->font = savedFont;
}
