// Drawing: rests clear of the other voice's heads, and multi-measure rests.
#include <cstdlib>
#include <string>
#include <vector>

#include "layout/glyph_index.h"
#include "layout/measure_glyph.h"
#include "layout/midi_staff.h"
#include "layout/note_drawing_common.h"
#include "layout/track_draw_state.h"
#include "layout/track_drawing.h"
#include "score/score_note_line.h"
#include "score/score_part.h"

using namespace notedrawing;

namespace {

// Draws a single rest of a voice, or the thick bar with a number that stands for a multi-measure
// rest. DrawRest takes a first height from the rest's value, adjusts it for tab staves, voices and
// tuplets, then pushes it off the other voice's heads, which are gathered as boxes. Heights and
// boxes stay in layout coordinates; the view origin comes off only as items are added to the list.
// Notes are read from the source measure but placed in the drawn one, which may differ.
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kMeasureRestFlag = 0x400;
constexpr int kRestValue = 4;
constexpr int kWholeValue = 11;
constexpr int kFirstHalfValue = 9;
constexpr int kShortLineTicksAt120 = 480;
constexpr uint64_t kNoEndStrokeLeadIn = 0x80;

// Bounds the search for a clear place: a rest never moves further than this many line spaces.
constexpr int kMaxRestSteps = 64;

// A code outside the table gives 0, and DrawRest then adds neither glyph nor dots.
char16_t RestGlyph(int valueCode) {
    if (valueCode < 0 || valueCode >= static_cast<int>(std::size(NoteGlyph::Rests))) return 0;
    return GlyphAt(NoteGlyphTable, NoteGlyph::Rests[valueCode]);
}

// A negative width becomes 0, so a box built from it cannot end left of its start.
int GlyphWidth(const NoteItemList* list, char16_t code) {
    int w = 0;
    MeasureGlyph(code, list, &w, nullptr);
    return w > 0 ? w : 0;
}

// Half the height a rest glyph covers around its y: quarter and sixteenth rests reach about a
// line space and a half each way, eighths one, thirty-seconds two, half and whole rests half.
int RestHalfHeight(int valueCode, int ls) {
    // Codes 1, 2 and 6 to 8 fall through to the last line. With a line space of 10, codes from 9
    // up give 5, code 0 gives 20, codes 3 to 5 give 10 and the others 15.
    if (valueCode >= kFirstHalfValue) return ls / 2;
    if (valueCode == 0) return 2 * ls;
    if (valueCode >= 3 && valueCode <= 5) return ls;
    return 3 * ls / 2;
}

struct HeadBox {
    int left;
    int right;
    int y;
};

// Heads of the other voice of the measure, where they are drawn.
std::vector<HeadBox> OtherVoiceHeads(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout,
                                     const CKScorePart* drawn, const CKScorePart* source, int voice) {
    std::vector<HeadBox> heads;
    const int other = voice == 0 ? 1 : 0;
    for (int k = 0; k < source->lineCount[other]; ++k) {
        const CKScoreNoteLine* line = track.GetNoteLine(source->firstLine[other] + k, other);
        // Hidden lines, rests and lines without notes leave no head to avoid.
        if (line == nullptr || line->visible == 0 || IsRestLine(line) || line->GetNoteCount() == 0) continue;
        const int w = GlyphWidth(list, NoteGlyphTable[ValueRow(line)][0]);
        const int left = LineX(track, drawn, source, line) + VoiceShiftWidth(track, line, w);
        // Heads a second apart sit on both sides of the stem.
        const int right = left + (line->chordSeconds != 0 ? 2 * w : w);
        // HeadPosition and GetPositionY must get the same flag, because the position one returns
        // is read by the other.
        const bool spelled = CKScoreTrack::IsSpelledPositionLine(line);
        for (int e = 0; e < line->GetNoteCount(); ++e)
            if (const CKScoreNote* note = EntryNote(track, line, e))
                heads.push_back({left, right, track.GetPositionY(layout, drawn, HeadPosition(note, spelled), spelled)});
    }
    return heads;
}

// y of a rest moved by whole line spaces (up in the first voice, down in the second) until it
// covers no head of the other voice.
int ClearOfOtherVoice(const std::vector<HeadBox>& heads, int left, int right, int y, int halfHeight, int ls,
                      int voice) {
    // Without a positive line space a step would not move the rest, or would move it the wrong
    // way.
    if (ls <= 0) return y;
    const auto covers = [&](int restY) {
        // Boxes that merely touch do not count. With a line space of 10 and a half height of 15,
        // the limit is 20: a first-voice rest at 100 over a head at 100 is still covered at 90 and
        // clear at 80.
        for (const HeadBox& head : heads)
            if (head.left < right && left < head.right && std::abs(restY - head.y) < halfHeight + ls / 2) return true;
        return false;
    };
    // The test comes before each step, so a clear rest keeps its y. When the steps run out, the
    // last y is returned even if it still covers a head.
    for (int step = 0; step < kMaxRestSteps && covers(y); ++step) y += voice == 0 ? -ls : ls;
    return y;
}

}  // namespace

void CKScoreTrack::DrawRest(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                            const CKScorePart* source, const CKScoreNoteLine* line, int voice) const {
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || line == nullptr ||
        staff == nullptr || source->noAccidentals != 0)
        return;
    if (View().hymn && HasMarkOverlap(line->tick, line->duration) != 0) return;
    if (line->visible == 0 || line->duration == 0) return;
    const ListStyleScope scope(list);
    list->curColour = IsTabTrack() ? kGrey : layout->stemColour;
    list->curValue = 0;
    list->curLineTag = 1;
    const int ls = GetLineSpace();
    const int top = GetStaffTopY(layout) + drawn->yShift;
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];

    // Either mark makes this a full-measure rest. This branch ignores the value code and returns
    // before the tab, tuplet and dot rules.
    if ((line->flags & kMeasureRestFlag) != 0 || (line->kind & CKScoreNoteLine::kMeasureRest) != 0) {
        if ((drawn->barFlags & CKScorePart::kExplicitRepeatCount) == 0) {
            const int left = GetTickX(drawn, drawn->startTick);
            const char16_t glyph = GlyphAt(NoteGlyphTable, NoteGlyph::WholeRest);
            int y = top + ls;
            if (source->voiceCount > 1) {
                const int cw = drawn->GetContentWidth();
                const int wg = GlyphWidth(list, glyph);
                // DrawGlyph gets the left edge and the whole content width, but the clash test
                // needs the glyph's own centred span: width 200 and glyph 20 give left + 90 to
                // left + 110.
                const int x = left + (cw - wg) / 2;
                y = ClearOfOtherVoice(OtherVoiceHeads(*this, list, layout, drawn, source, voice), x, x + wg, y,
                                      RestHalfHeight(kWholeValue, ls), ls, voice);
            }
            DrawGlyph(list, left - ox, y - oy, glyph, drawn->GetContentWidth(), 0, -1, -1, kRestValue);
        } else {
            // The measure is not passed on; DrawMultiRest finds it through DrawnMeasure, so the
            // track's draw state must already point at it.
            DrawMultiRest(list, layout);
        }
        return;
    }

    const int v = line->valueCode;
    const int x = LineX(*this, drawn, source, line);
    int y = top + (v == kWholeValue ? ls : 2 * ls);
    // Only values shorter than a half rest move to the tab staff's middle: a line space of 10
    // gives top + 25 for guitar and top + 15 for ukulele.
    if (v < kFirstHalfValue) {
        if (flags & kGuitarTab) y = top + static_cast<int>(2.5 * ls);
        else if (flags & kUkuleleTab) y = top + static_cast<int>(1.5 * ls);
    }
    if (source->voiceCount > 1) {
        if (voice == 0) {
            y -= v < kFirstHalfValue ? 2 * ls : ls;
        } else {
            // The second voice shows no half or longer rests, and none at all while hymnOn is set.
            if (v >= kFirstHalfValue || staff->hymnOn != 0) return;
            const CKScoreNoteLine* other = line->crossIndex >= 0 ? GetNoteLine(line->crossIndex, 0) : nullptr;
            int lowest = 0, highest = 0;
            if (other != nullptr && other->GetNoteCount() > 0) {
                GetNoteLinePitchRange(other, &lowest, &highest, nullptr, nullptr);
                int upper = GetPositionY(layout, drawn, highest, false);
                int lower = GetPositionY(layout, drawn, lowest, false);
                if (other->duration < ScaleTicks(kShortLineTicksAt120)) {
                    if (other->stemDir2 == kStemUp) upper -= GetStemLength();
                    else lower += GetStemLength();
                }
                // This replaces the earlier y and puts the rest on the side away from the stem.
                // With a line space of 10, a stem-up line whose lowest head is at 150 puts it at
                // 180.
                y = other->stemDir2 == kStemUp ? lower + 3 * ls : upper - 2 * ls;
            } else {
                y += 2 * ls;
            }
        }
    }
    // A tuplet rest stays two line spaces inside the stem ends, and y grows downward. With a line
    // space of 10, an upward stem end at 100 moves a rest from 110 to 120; with stems down, the
    // lyric band limits it as well.
    if (line->flags & kTupletMember) {
        const int sl = GetStemLength();
        if (line->stemDir2 == kStemUp) {
            int stemEnd = GetPositionY(layout, drawn, line->GetStemEnd(1), false) - sl;
            if (staff->IsHymnLayout()) stemEnd = std::max(stemEnd, drawn->yShift);
            if (source->voiceCount == 1) stemEnd = std::max(stemEnd, drawn->yShift + layout->topClearance);
            y = std::max(y, stemEnd + 2 * ls);
        } else if (line->stemDir2 == kStemDown) {
            const int stemEnd = GetPositionY(layout, drawn, line->GetStemEnd(2), false) + sl;
            y = std::min(y, std::min(LyricBandTop(*this, drawn, source), stemEnd) - 2 * ls);
        }
    }
    const char16_t glyph = RestGlyph(v);
    if (glyph == 0) return;
    // This runs after the other height rules because the clash must be tested at the y they settle
    // on. The dots below then follow the moved rest.
    if (source->voiceCount > 1)
        y = ClearOfOtherVoice(OtherVoiceHeads(*this, list, layout, drawn, source, voice), x, x + GlyphWidth(list, glyph),
                              y, RestHalfHeight(v, ls), ls, voice);
    const TextExtentSize size = DrawGlyph(list, x - ox, y - oy, glyph, 0, 0, -1, -1, kRestValue);
    if (!IsDotted(line)) return;
    // A dot's radius is a fifth of a line space, rounded. At 10 it is 2, so the first dot spans 2
    // to 6 past the glyph and the second 8 to 12.
    const int d = static_cast<int>(ls / 5.0 + 0.5);
    const int wg = size.width;
    const int dotY = y - ls / 2;
    list->AddEllipse({x + wg + d - ox, dotY - d - oy, x + wg + 3 * d - ox, dotY + d - oy}, list->curColour, true);
    if (IsDoubleDotted(line))
        list->AddEllipse({x + wg + 4 * d - ox, dotY - d - oy, x + wg + 6 * d - ox, dotY + d - oy}, list->curColour,
                         true);
}

void CKScoreTrack::DrawMultiRest(NoteItemList* list, const StaffLayout* layout) const {
    if (layout == nullptr) return;
    const CKScorePart* measure = GetVisiblePart(DrawnMeasure(*this));
    if (list == nullptr || layout == nullptr || measure == nullptr) return;
    const int ls = GetLineSpace();
    const int cw = measure->GetContentWidth();
    // A ninth of the width is left free on each side: 180 leaves 20, so the bar is 140 long.
    const int m = cw / 9;
    const int q = ls / 4;
    const int y0 = GetStaffTopY(layout) + measure->yShift;
    int xs = GetTickX(measure, measure->startTick) + m;
    const int xe = xs + cw - 2 * m;
    // Comes after xe is computed, so the lead-in lengthens the bar to the left without moving its
    // right end.
    if ((measure->barFlags & kNoEndStrokeLeadIn) == 0) xs -= measure->leadIn;
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const uint32_t colour = layout->stemColour;
    const ListStyleScope scope(list);
    const FontHolder* savedFont = list->font;
    list->curColour = colour;
    list->font = &layout->fonts[kFontSlotTuplet];
    // The bar and its end strokes share one centre. With a line space of 20 the bar covers y0 + 35
    // to y0 + 45 and the strokes y0 + 20 to y0 + 60.
    list->AddBeam(xs + q - ox, y0 + 2 * ls - q - oy, xe - q - ox, y0 + 2 * ls - q - oy, 2 * q, colour, 0);
    list->AddBeam(xe - q - ox, y0 + ls - oy, xe - ox, y0 + ls - oy, 2 * ls, colour, 0);
    list->AddBeam(xs - ox, y0 + ls - oy, xs + q - ox, y0 + ls - oy, 2 * ls, colour, 0);
    // A negative count prints as 0.
    const int count = measure->repeatCount < 0 ? 0 : measure->repeatCount;
    const std::string text = std::to_string(count);
    const int tw = NoteItemList::MeasureTextUtf8(list, text.c_str()).width;
    list->AddTextUtf8(text.c_str(), (xs + xe - tw) / 2 - ox, y0 - oy, -1, 0);
    list->font = savedFont;
}
