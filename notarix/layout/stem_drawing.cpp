// Drawing: stems of note lines and of tuplet note lines.
#include "layout/midi_staff.h"
#include "layout/note_drawing_common.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"

using namespace notedrawing;

namespace {

// Works out both ends of a note line's stem and adds it to the item list as vertical lines.
// DrawStem is the entry and hands tuplet lines to DrawTupletStem, which takes the direction from
// the line itself. Both find the head's height, then the far end from the beam line or the stem
// length, limit it, and pass the ends to FinishStem for the head corrections and the drawing. The
// answer is the stem's lower y, or 0 when the line gets no stem. Since y grows downwards, a larger
// value is lower on the page.
constexpr int kFirstOpenHeadValue = 9;
constexpr int kFirstWholeValue = 11;

// The ends are kept by height, not by role: the head is at bottom for an up-stem and at top for a
// down-stem.
struct StemEnds {
    int top;
    int bottom;
};

// The head end of a stem meets special heads (cross, diamond, slash) at their edge.
void CorrectHeadEnd(const CKBaseTrack& track, const CKScorePart* source, const CKScoreNoteLine* line,
                    const CKScoreNote* head, int direction, StemEnds* ends) {
    const int ls = track.GetLineSpace();
    // The value limit binds only outside the drum layout; a drum line with an open head is
    // corrected too.
    const bool special = IsDrumLayout(track, source) ? track.HasSpecialHeadNote(line)
                                                     : track.HasCrossHead(head) &&
                                                           line->valueCode < kFirstOpenHeadValue;
    if (special) {
        // The cast drops the fraction towards zero, so with ls = 8 this adds -3, while a
        // down-stem's top moves by 4.
        if (direction == kStemUp) ends->bottom += static_cast<int>(-(ls / 2) + 0.5);
        else ends->top += ls / 2;
    } else if (!IsDrumLayout(track, source) && head->fixedPosition != 0) {
        // With ls = 8 an up-stem's bottom rises by 3, (2 - 8) / 2, and a down-stem's top sinks by
        // 2.
        if (direction == kStemUp) ends->bottom += (ls / 3 - ls) / 2;
        else ends->top += ls / 3;
    }
}

// Head-end corrections, the step into a beam, and the stem's one-unit lines; answers the
// lower end.
int FinishStem(const CKBaseTrack& track, NoteItemList* list, const StaffLayout* layout,
               const CKScorePart* source, const CKScoreNoteLine* line, const CKScoreNote* head, int direction,
               int x, StemEnds ends, int id1) {
    CorrectHeadEnd(track, source, line, head, direction, &ends);
    if (line->flags & kBeamed) {
        if (direction == kStemUp) ends.top += 1;
        else ends.bottom -= 1;
    }
    // With noAccidentals set no line is added, but the lower end is still answered to the caller.
    if (source->noAccidentals == 0) {
        const ListStyleScope scope(list);
        const NoteItemPen pen{0, 1, layout->stemColour};
        // The list holds the address of a local pen, which is valid only inside this block.
        list->pen = &pen;
        list->curValue = 0;
        list->curLineTag = 1;
        const int ox = layout->viewOrigin[0];
        const int oy = layout->viewOrigin[1];
        // A stemWidth of 0 still gives one line; 3 gives lines at x, x + 1 and x + 2, so a thicker
        // stem grows to the right.
        const int lines = std::max(1, layout->stemWidth);
        for (int i = 0; i < lines; ++i) list->AddLine(x + i - ox, ends.top - oy, x + i - ox, ends.bottom - oy, id1, 0);
    }
    return ends.bottom;
}

}  // namespace

int CKScoreTrack::DrawStem(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                           const CKScorePart* source, const CKScoreNoteLine* line, int direction,
                           int headPosition, int endPosition, bool beamed, float a, float b) const {
    if (line != nullptr && line->HasTupletFlag())
        return DrawTupletStem(list, layout, drawn, source, line, direction, headPosition, endPosition, beamed, a, b);
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || line == nullptr ||
        staff == nullptr || direction == 0 || line->valueCode >= kFirstWholeValue || line->visible == 0)
        return 0;
    const int count = line->GetNoteCount();
    // The stem starts from the last entry for a down-stem and from the first for an up-stem: of
    // three notes, index 2 or 0.
    const CKScoreNote* head = EntryNote(*this, line, direction == kStemDown ? count - 1 : 0);
    if (head == nullptr || (IsTabTrack() && head->fixedPosition == 0)) return 0;
    const int y1 = GetPositionY(layout, drawn, headPosition, false);
    int x = LineX(*this, drawn, source, line);
    const int w = GetNoteLineHeadWidth(list, line, nullptr);
    const int sl = GetStemLength();
    if (line->chordSeconds != 0 && direction == kStemDown) x += w;
    // A forced beam or a fixed stem counts as beamed from here on, which switches off the limits
    // at the page top and the lyric band.
    beamed = beamed || line->forcedBeam != 0 || line->stemFixed != 0;
    // A zero in either a or b means there is no beam line; the far end then comes from endPosition
    // and the stem length.
    const bool onBeam = a != 0.0f && b != 0.0f;
    int y2;
    if (direction == kStemUp) {
        // The head width must be added before BeamLineY, which reads the beam's height at this x.
        x += w;
        y2 = onBeam ? BeamLineY(a, b, x, 0.0) : GetPositionY(layout, drawn, endPosition, false) - sl;
        if (!beamed) {
            // The larger y wins, so the tip can't rise above the limit: with yShift 100 a tip at
            // 92 is moved to 100.
            if (staff->IsHymnLayout()) y2 = std::max(y2, drawn->yShift);
            if (source->voiceCount == 1 && (line->stemFixed == 0 || (line->flags & kBeamed) != 0))
                y2 = std::max(y2, drawn->yShift + layout->topClearance);
        }
    } else {
        y2 = onBeam ? BeamLineY(a, b, x, 0.0) : GetPositionY(layout, drawn, endPosition, false) + sl;
    }
    x += VoiceShiftWidth(*this, line, w);
    StemEnds ends{std::min(y1, y2), std::max(y1, y2)};
    if (!beamed && direction == kStemDown && (line->flags & (kBeamed | kTupletMember)) != 0) {
        // A measure without lyrics lets the stem reach half a band further: band top 140 and half
        // band 10 stop a stem ending at 156 at 150, or at 140 with lyrics.
        const int limit =
            LyricBandTop(*this, drawn, source) + (source->hasLyric == 0 ? HalfLyricBand(*this, layout, source) : 0);
        ends.bottom = std::min(ends.bottom, limit);
    }
    return FinishStem(*this, list, layout, source, line, head, direction, x, ends, head->time);
}

// The passed direction and endPosition are ignored: the side comes from GetTupletSide and the far
// end from the line's own pitches or stem ends.
int CKScoreTrack::DrawTupletStem(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                 const CKScorePart* source, const CKScoreNoteLine* line, int, int headPosition,
                                 int, bool beamed, float a, float b) const {
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || line == nullptr ||
        staff == nullptr || line->visible == 0)
        return 0;
    TrackDrawState* state = DrawStateOf(*this);
    int direction = line->GetTupletSide();
    if (direction != 0 && line->stemFixed != 0) {
        // This swaps 1 and 2. The beam height stored for the line belongs to the side it had
        // before, so it is erased before it is looked up below.
        direction = 3 - direction;
        if (state != nullptr) state->tupletBeamY.erase(line);
    }
    if (direction == 0 || line->valueCode > 10) return 0;
    const int count = line->GetNoteCount();
    const CKScoreNote* head = EntryNote(*this, line, direction == kStemDown ? count - 1 : 0);
    if (head == nullptr || (IsTabTrack() && head->fixedPosition == 0)) return 0;
    const bool spelled = IsSpelledPositionLine(line);
    const int y1 = GetPositionY(layout, drawn, headPosition, spelled);
    int x = LineX(*this, drawn, source, line);
    const int w = GetNoteLineHeadWidth(list, line, nullptr);
    const int sl = GetStemLength();
    if (line->chordSeconds != 0 && direction == kStemDown) x += w;
    beamed = beamed || line->forcedBeam != 0 || line->stemFixed != 0;
    const bool onBeam = a != 0.0f && b != 0.0f;
    int low = 0, high = 0;
    GetSpelledPitchRange(line, &low, &high);
    int y2;
    if (direction == kStemUp) {
        x += w;
        if (onBeam) {
            y2 = BeamLineY(a, b, x, 0.0);
        } else {
            const int end = line->tupletBracket == 2 ? line->GetStemEnd(1) : high;
            y2 = GetPositionY(layout, drawn, end, true) - sl;
            if (staff->IsHymnLayout()) y2 = std::max(y2, drawn->yShift);
        }
    } else if (onBeam) {
        y2 = BeamLineY(a, b, x, 0.0);
    } else {
        // Only a spelled line with neither bracket value ends at its lowest spelled pitch; the
        // others use GetStemEnd(2).
        const bool byStemBottom = line->tupletBracket == 1 || line->tupletBracket == 2 || !spelled;
        y2 = GetPositionY(layout, drawn, byStemBottom ? line->GetStemEnd(2) : low, spelled) + sl;
    }
    x += VoiceShiftWidth(*this, line, w);
    StemEnds ends{std::min(y1, y2), std::max(y1, y2)};
    if (!beamed && line->tupletBracket != 1 && direction == kStemDown) {
        const int bandTop = LyricBandTop(*this, drawn, source);
        if (line->flags & kBeamed)
            ends.bottom =
                std::min(ends.bottom, bandTop + (source->hasLyric == 0 ? HalfLyricBand(*this, layout, source) : 0));
        // A tuplet member stops at the band top itself, without the extra half band, even when it
        // is also beamed.
        if (line->flags & kTupletMember) ends.bottom = std::min(ends.bottom, bandTop);
    }
    const int beamY = state != nullptr ? state->TupletBeamY(line) : -1;
    // -1 means no stored beam height. A stored one replaces the end found so far, after the lyric
    // limits, so those don't hold it back.
    if (beamY != -1 && line->tupletBracket == 0) {
        if (direction == kStemUp) ends.top = beamY;
        else ends.bottom = beamY;
    }
    return FinishStem(*this, list, layout, source, line, head, direction, x, ends, -1);
}
