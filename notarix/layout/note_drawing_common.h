// Small pieces shared by the head, stem, rest, beam and tuplet drawing of a measure.
#ifndef NOTARIX_LAYOUT_NOTE_DRAWING_COMMON_H
#define NOTARIX_LAYOUT_NOTE_DRAWING_COMMON_H

#include <algorithm>
#include <cstdint>

#include "layout/note_item_list.h"
#include "layout/track_draw_state.h"
#include "score/staff_layout.h"
#include "score/score_track.h"

namespace notedrawing {

constexpr int kStemUp = 1;
constexpr int kStemDown = 2;
constexpr uint32_t kBeamed = 0x10000;
constexpr uint32_t kTupletMember = 0x100000;
constexpr uint32_t kDrumLayoutBit = 0x8;
constexpr uint32_t kRestKind = 0x200;
constexpr int kLastValueCode = 12;

// Font slot of tuplet numbers and multi-measure rest counts.
constexpr int kFontSlotTuplet = 10;

// Beams per value code 0..12.
constexpr int kBeamsPerValue[kLastValueCode + 1] = {3, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

inline int BeamCount(const CKScoreNoteLine* line) {
    return line != nullptr && line->valueCode <= kLastValueCode ? kBeamsPerValue[line->valueCode] : 0;
}

inline int ValueRow(const CKScoreNoteLine* line) {
    return line != nullptr ? std::min<int>(line->valueCode, kLastValueCode) : 0;
}

inline bool IsDrumLayout(const CKBaseTrack& track, const CKScorePart* measure) {
    return track.IsDrumKit() && measure != nullptr && (measure->staffLayout & kDrumLayoutBit) != 0;
}

inline bool IsRestLine(const CKScoreNoteLine* line) { return (line->kind & kRestKind) != 0; }

// Room a head moves right when it sits beside the other voice's head.
inline int VoiceShiftWidth(const CKScoreTrack& track, const CKScoreNoteLine* line, int w) {
    if (line->links[0] == 0) return 0;
    return ShowedAccidental(track, line) ? static_cast<int>(w * 1.5) : static_cast<int>(w * 1.1);
}

// x of a note line drawn into `drawn` from `source` (the same measure outside repeat passes).
inline int LineX(const CKBaseTrack& track, const CKScorePart* drawn, const CKScorePart* source,
                 const CKScoreNoteLine* line) {
    return track.GetTickX(drawn, drawn->startTick - source->startTick + line->tick);
}

inline int SpelledPosition(const CKScoreNote* note) { return 7 * note->octave + note->step; }

inline int HeadPosition(const CKScoreNote* note, bool spelled) {
    return spelled ? SpelledPosition(note) : note->position;
}

// Note of entry e of a line, null outside the entries.
inline CKScoreNote* EntryNote(const CKBaseTrack& track, const CKScoreNoteLine* line, int e) {
    if (line == nullptr || e < 0 || e >= line->GetNoteCount()) return nullptr;
    return track.GetNote(line->GetNoteIndex(e));
}

// y of the beam line a x + b at x plus a bias (0.5 rounds), truncated inside the int range.
inline int BeamLineY(float a, float b, int x, double bias) {
    const double y = static_cast<double>(a * x + b) + bias;
    return static_cast<int>(std::clamp(y, -1e9, 1e9));
}

// Top of the lyric band below the staff, and half the band's height.
inline int LyricBandTop(const CKBaseTrack& track, const CKScorePart* drawn, const CKScorePart* source) {
    return track.GetStaffAreaHeight(source) + drawn->yShift;
}

// Screen: top of a lyric syllable textHeight tall in the lyric band: centred, or standing on the
// band's bottom when the lyrics are enlarged.
inline int ScreenLyricTop(int bandTop, int band, int textHeight, bool enlarged) {
    return enlarged ? bandTop + band - textHeight : bandTop + (band - textHeight) / 2;
}

inline int HalfLyricBand(const CKBaseTrack& track, const StaffLayout* layout, const CKScorePart* source) {
    const int band = track.GetLyricBandHeight(source);
    if (band == 0 && layout->IsPrint()) return track.GetLineSpace() * track.lyricFactor;
    return band / 2;
}

// Saves the list's colour and pen; restores them and leaves list value 0, line tag 1.
class ListStyleScope {
public:
    explicit ListStyleScope(NoteItemList* list) : list_(list), colour_(list->curColour), pen_(list->pen) {}
    ~ListStyleScope() {
        list_->curColour = colour_;
        list_->pen = pen_;
        list_->curValue = 0;
        list_->curLineTag = 1;
    }
    ListStyleScope(const ListStyleScope&) = delete;
    ListStyleScope& operator=(const ListStyleScope&) = delete;

private:
    NoteItemList* list_;
    uint32_t colour_;
    const NoteItemPen* pen_;
};

}  // namespace notedrawing

#endif
