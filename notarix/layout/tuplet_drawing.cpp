// Drawing: tuplet runs with their brackets and numbers, and the tab chord connectors.
#include <initializer_list>
#include <string>
#include <vector>

#include "layout/beam_writer.h"
#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/track_drawing.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"

using namespace notedrawing;

namespace {

// Draws a tuplet run in two passes over the same range of lines: the bracket pass lays the beams,
// bracket arms and number, and the note pass draws rests and notes and gives a flag to lines no
// beam joins. Both passes ask PairBeamed which neighbours are joined and SlantedTupletBeam for the
// beam's line, so a change to either must suit both. An overlay runs the note pass alone.
// Positions are worked out in layout coordinates and lose the view origin only as items enter the
// list; y grows downward.
constexpr int kFirstUnbeamedValue = 6;
constexpr int kBracketThickness = 2;

bool OneOf(int value, std::initializer_list<int> set) {
    for (int v : set)
        if (v == value) return true;
    return false;
}

// The number a tuplet pattern shows: 3 for the triplet patterns, else the member count.
int TupletNumber(const CKScoreNoteLine* first, int count) {
    // The member count can differ from the number shown: two lines of pattern 10 show 3, while
    // five lines of pattern 5 show 5.
    return OneOf(first->tupletPattern, {2, 3, 7, 8, 10, 11, 12, 13, 14}) ? 3 : count;
}

// Pairs of a pattern that get only the main beam.
bool SingleLevelPair(int pattern, int pair) {
    // Pairs count from 0, so pattern 13 limits its second pair, and pattern 14 its first and
    // third.
    return (pattern == 13 && pair == 1) || (pattern == 14 && (pair == 0 || pair == 2));
}

// The bracket drawing beams a pair of a tuplet run from its left line.
bool PairBeamed(const CKScoreNoteLine* left, bool restAtEnd, int pattern) {
    // A rest at either end of the run unjoins every pair. A rest inside breaks only the pair it
    // starts, and only in patterns 1 and 4; elsewhere the beam passes over it. The right line is
    // not looked at, so callers must know that one exists.
    return left->valueCode < kFirstUnbeamedValue && !restAtEnd && !OneOf(pattern, {2, 10, 11}) &&
           !(OneOf(pattern, {1, 4}) && IsRestLine(left));
}

// The line a x + b of a tuplet run's slanted beam; false when the beam is flat.
bool SlantedTupletBeam(const CKScoreTrack& track, const StaffLayout* layout, const CKScorePart* drawn,
                       const CKScorePart* source, int voice, int first, int end, float* a, float* b) {
    // a and b count only when this returns true. The cheap tests come first, and ComputeBeamSlope
    // reports success with 0. A part drawn in place of another keeps its beam flat.
    const CKScoreNoteLine* line = track.GetNoteLine(first, voice);
    return line != nullptr && line->beamLevels[3] == 0 && drawn == source &&
           TupletBeamMaySlant(track, voice, first, end) &&
           track.ComputeBeamSlope(layout, drawn, voice, first, end - first, a, b, false) == 0;
}

}  // namespace

namespace notedrawing {

// One line that is a rest, has a tuplet flag, is already beamed or does not join its successor
// keeps the whole run flat. The last line has no successor, so its pair is not tested.
bool TupletBeamMaySlant(const CKBaseTrack& track, int voice, int first, int end) {
    if (end - first < 2) return false;
    for (int i = first; i < end; ++i) {
        const CKScoreNoteLine* line = track.GetNoteLine(i, voice);
        if (line == nullptr || IsRestLine(line) || line->HasTupletFlag() || (line->flags & kBeamed) != 0 ||
            (i + 1 < end && !PairBeamed(line, false, line->tupletPattern)))
            return false;
    }
    return true;
}

}  // namespace notedrawing

int CKScoreTrack::DrawTupletRun(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                const CKScorePart* source, int lineIndex, int voice, bool overlay) const {
    const CKScoreNoteLine* line = GetNoteLine(lineIndex, voice);
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || line == nullptr) return 0;
    int end = 0;
    // The run's length comes from the end RunRange finds, not straight from tupletCount. That
    // count goes to both passes and back to the caller; 0 means nothing was drawn.
    RunRange(*this, source, voice, lineIndex, line->tupletCount, &end);
    const int count = end - lineIndex;
    if (count <= 0) return 0;
    if (!overlay) DrawTupletBracket(list, layout, drawn, source, lineIndex, count, voice);
    DrawTupletNotes(list, layout, drawn, source, lineIndex, count, voice, overlay);
    return count;
}

void CKScoreTrack::DrawTupletBracket(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                     const CKScorePart* source, int firstLine, int count, int voice) const {
    const CKScoreNoteLine* first = GetNoteLine(firstLine, voice);
    if (staff == nullptr || list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr ||
        first == nullptr || first->visible == 0 || source->noAccidentals != 0)
        return;
    // On tablature the bracket appears only when the first line's first note has a fixed position.
    if (IsTabTrack()) {
        const CKScoreNote* note = EntryNote(*this, first, 0);
        if (note == nullptr || note->fixedPosition == 0) return;
    }
    int end = 0;
    RunRange(*this, source, voice, firstLine, count, &end);
    const int n = end - firstLine;
    if (n <= 0) return;
    // lines[k] is line firstLine + k. A missing line ends the method here, before anything is
    // added to the list.
    std::vector<const CKScoreNoteLine*> lines;
    for (int i = firstLine; i < end; ++i) {
        const CKScoreNoteLine* line = GetNoteLine(i, voice);
        if (line == nullptr) return;
        lines.push_back(line);
    }
    const BeamWriter writer(*this, list, layout, drawn, source, first->forcedBeam != 0 || first->stemFixed != 0);
    // Whatever is not up counts as down, so a line without a stem direction still gets a side
    // here.
    const auto directionOf = [](const CKScoreNoteLine* line) {
        const int d = line->HasTupletFlag() ? line->GetTupletSide() : line->stemDir2;
        return d == kStemUp ? kStemUp : kStemDown;
    };
    // With a middle beam all pairs share one height, so the slant is not even tried.
    const bool middleBeam = first->HasTupletFlag() && first->tupletBracket == 0;
    const int middle = middleBeam ? GetTupletMiddleY(layout, drawn, source, firstLine, n, voice) : 0;

    // sign is 1 for a bracket above the notes and -1 for one below; subtracting sign times a
    // distance moves away from the notes. The first line that is no rest decides, and a run of
    // rests stays above.
    int sign = 1;
    for (const CKScoreNoteLine* line : lines) {
        if (!IsRestLine(line)) {
            sign = directionOf(line) == kStemUp ? 1 : -1;
            break;
        }
    }
    float a = 0.0f, b = 0.0f;
    const bool slanted = !middleBeam && SlantedTupletBeam(*this, layout, drawn, source, voice, firstLine, end, &a, &b);
    // x is the stem's, the right end of a beam below reaching over the stem's thickness.
    const auto slantedY = [&](int x, int direction, bool rightEnd) {
        return BeamLineY(a, b, rightEnd && direction != kStemUp ? x + 1 : x, 0.5);
    };
    // A rest has no stem end: its slot stays 0 and known stays false, so ends[k] must not be used
    // without asking known[k].
    std::vector<int> ends(lines.size(), 0);
    std::vector<bool> known(lines.size(), false);
    for (size_t k = 0; k < lines.size(); ++k) {
        if (IsRestLine(lines[k])) continue;
        const int direction = directionOf(lines[k]);
        ends[k] = writer.Limit(slanted ? slantedY(writer.StemX(lines[k], direction), direction, false)
                                       : writer.FlatEndY(lines[k], direction));
        known[k] = true;
    }
    // The bracket follows the outermost stem end, preferably of lines whose stems keep their side.
    int extreme = 0;
    bool haveExtreme = false;
    const auto reach = [&](bool keptSideOnly) {
        for (size_t k = 0; k < lines.size(); ++k) {
            if (!known[k] || (keptSideOnly && directionOf(lines[k]) != GetNoteLineStemDirection(lines[k]))) continue;
            // Outermost means smallest y above and greatest below: ends 40, 36 and 44 give 36 for
            // sign 1 and 44 for sign -1.
            extreme = !haveExtreme ? ends[k] : sign > 0 ? std::min(extreme, ends[k]) : std::max(extreme, ends[k]);
            haveExtreme = true;
        }
    };
    // Over a slanted beam the number stands at the beam's middle.
    if (slanted) {
        // A slanted run holds no rests, so the first and last ends are both known: 30 and 40 put
        // the number at 35.
        extreme = (ends.front() + ends.back()) / 2;
        haveExtreme = true;
    }
    // Lines whose stem was turned for the tuplet count only if no line kept its side; with rests
    // alone, the height is taken from a staff position and a stem length.
    if (!haveExtreme) reach(true);
    if (!haveExtreme) reach(false);
    if (!haveExtreme)
        extreme = sign > 0 ? GetPositionY(layout, drawn, 10, false) - writer.StemLength()
                           : GetPositionY(layout, drawn, 2, false) + writer.StemLength();

    const ListStyleScope scope(list);
    list->curValue = 0;
    list->curLineTag = 1;
    const bool restAtEnd = IsRestLine(lines.front()) || IsRestLine(lines.back());
    const int pattern = first->tupletPattern;
    for (int k = 0; k + 1 < n; ++k) {
        const CKScoreNoteLine* left = lines[k];
        const CKScoreNoteLine* right = lines[k + 1];
        if (!PairBeamed(left, restAtEnd, pattern)) continue;
        const int direction = directionOf(left);
        // A rest borrows its neighbour's stem end, so the beam over it stays level: an end at 40
        // beside a rest gives 40 and 40.
        int y0 = known[k] ? ends[k] : ends[k + 1];
        int y1 = known[k + 1] ? ends[k + 1] : ends[k];
        if (middleBeam) y0 = y1 = middle;
        // Without levels the pair gets its main beam alone, even if the left line asks for more.
        const bool levels = !SingleLevelPair(pattern, k);
        writer.Pair(
            left, right, direction, false,
            [&](const CKScoreNoteLine*, int x, bool rightEnd) {
                if (slanted) return slantedY(x, direction, rightEnd);
                return rightEnd ? y1 : y0;
            },
            levels && left->beamLevels[2] != 0, levels);
    }

    // The text is measured in the tuplet font, so the font is set before the measuring, and the
    // list's earlier font is put back after the number is added.
    const FontHolder* savedFont = list->font;
    list->font = &layout->fonts[kFontSlotTuplet];
    list->curColour = layout->stemColour;
    const std::string text = std::to_string(TupletNumber(first, first->tupletCount > 0 ? first->tupletCount : n));
    const TextExtentSize size = NoteItemList::MeasureTextUtf8(list, text.c_str());
    const int tw = size.width;
    const int th = size.height;
    const CKScoreNoteLine* last = lines.back();
    const int firstWidth = GetNoteLineHeadWidth(list, first, nullptr);
    // Above, the bracket starts at the right edge of the first head, below at its left. A rest has
    // no stem to start from: with x 100 and width 10, a note gives 110 above and 100 below, a rest
    // 100 and 95.
    int xs = LineX(*this, drawn, source, first) + (sign > 0 ? firstWidth : 0);
    if (IsRestLine(first)) xs -= sign > 0 ? firstWidth : firstWidth / 2;
    int xe = LineX(*this, drawn, source, last);
    // Above the notes the bracket runs from stem to stem, so it ends on the last note's stem too.
    if (IsRestLine(last)) xe += GetNoteLineHeadWidth(list, last, nullptr) / 2;
    else if (sign > 0) xe += GetNoteLineHeadWidth(list, last, nullptr);
    // The number is centred with 3 units free on each side: from 100 to 160 with a text width of
    // 10 it starts at 125, and the arms stop at 122 and resume at 138.
    const int textX = (xs + xe - tw) / 2;
    const int gapLeft = textX - 3;
    const int gapRight = (xs + xe + tw) / 2 + 3;
    // The gap is at least 1, so the bracket never lies on the stem end itself.
    const int bracketY = extreme - sign * std::max(1, layout->metric[DisplayMetric::TupletBracketGap]);
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];

    // A beam already shows which notes belong together, so the bracket is drawn only for values
    // without beams, for these patterns or for a rest at an end; otherwise the number stands
    // alone.
    const bool bracket = first->valueCode >= kFirstUnbeamedValue || OneOf(pattern, {2, 4, 10, 11}) || restAtEnd;
    if (bracket) {
        const NoteItemPen pen{0, 1, layout->stemColour};
        list->pen = &pen;
        list->curValue = 0;
        list->curLineTag = 1;
        // The hooks turn towards the notes: with a text height of 12 they reach 4 down from a
        // bracket above and 6 up from one below.
        const int hookEnd = sign < 0 ? bracketY - th / 2 : bracketY + th / 3;
        list->AddLine(xs - ox, bracketY - oy, xs - ox, hookEnd - oy, -1, 0);
        list->AddLine(xe - ox, bracketY - oy, xe - ox, hookEnd - oy, -1, 0);
        // A short run has no room for the arms. From 100 to 112 with a text width of 10 the gap
        // spans 98 to 114, so both are left out and only the hooks remain.
        if (gapLeft > xs)
            list->AddBeam(xs - ox, bracketY - oy, gapLeft - ox, bracketY - oy, kBracketThickness, layout->stemColour,
                          0);
        if (gapRight < xe)
            list->AddBeam(gapRight - ox, bracketY - oy, xe - ox, bracketY - oy, kBracketThickness, layout->stemColour,
                          0);
    }
    int textY = sign < 0 ? bracketY : bracketY - 3 * th / 4;
    // With a middle beam the number follows the beam's height, not the outermost stem end.
    if (middleBeam) textY = middle + 3;
    list->AddTextUtf8(text.c_str(), textX - ox, textY - oy, -1, 0);
    list->font = savedFont;
}

void CKScoreTrack::DrawTupletNotes(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                   const CKScorePart* source, int firstLine, int count, int voice,
                                   bool overlay) const {
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr) return;
    int end = 0;
    RunRange(*this, source, voice, firstLine, count, &end);
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    bool fixed = false;
    const CKScoreNoteLine* firstOfRun = GetNoteLine(firstLine, voice);
    const CKScoreNoteLine* lastOfRun = GetNoteLine(end - 1, voice);
    const bool restAtEnd = firstOfRun != nullptr && lastOfRun != nullptr &&
                           (IsRestLine(firstOfRun) || IsRestLine(lastOfRun));
    const int pattern = firstOfRun != nullptr ? firstOfRun->tupletPattern : 0;
    float a = 0.0f, b = 0.0f;
    // Zero for both tells the note drawing that there is no slant, whatever the failed test left
    // in them.
    if (!SlantedTupletBeam(*this, layout, drawn, source, voice, firstLine, end, &a, &b)) a = b = 0.0f;
    // Lines the bracket drawing joined by a beam take no flag.
    const auto joined = [&](int i) {
        const CKScoreNoteLine* before = i > firstLine ? GetNoteLine(i - 1, voice) : nullptr;
        const CKScoreNoteLine* line = GetNoteLine(i, voice);
        return (before != nullptr && PairBeamed(before, restAtEnd, pattern)) ||
               (i + 1 < end && line != nullptr && PairBeamed(line, restAtEnd, pattern));
    };
    for (int i = firstLine; i < end; ++i) {
        const CKScoreNoteLine* line = GetNoteLine(i, voice);
        if (line == nullptr) continue;
        if (IsRestLine(line)) {
            if (!overlay) DrawRest(list, layout, drawn, source, line, voice);
            continue;
        }
        // This stays set for the rest of the run: after one line with a fixed stem, the following
        // lines are drawn as fixed too.
        if (line->stemFixed != 0) fixed = true;
        if (line->markText != nullptr && !overlay) DrawLineTextMark(list, layout, drawn, source, line);
        const int direction = GetNoteLineStemDirection(line);
        const int stemEnd = GetNoteLineStemEnd(line, direction);
        DrawRunLineNotes(*this, list, layout, drawn, source, line, voice, overlay, direction, stemEnd, fixed, a, b);
        // An overlay repeats the notes only; connectors and flags belong to the first drawing.
        if (overlay) continue;
        DrawTabChordConnector(list, layout, drawn, line);
        if ((line->flags & kBeamed) != 0 || joined(i) || line->visible == 0 || line->valueCode >= kFirstUnbeamedValue ||
            direction == 0 || source->noAccidentals != 0 || IsTabTrack())
            continue;
        const int w = GetNoteLineHeadWidth(list, line, nullptr);
        // In a chord with seconds the down stem stands one head width further right. With x 100
        // and width 10 the flag goes to 110 for an up stem, 100 for a down stem and 110 for a down
        // stem with seconds.
        const int headOffset = line->GetNoteCount() >= 2 && line->chordSeconds != 0 && direction == kStemDown ? w : 0;
        const int x = LineX(*this, drawn, source, line) + headOffset + (direction == kStemUp ? w : 0);
        const int sl = GetStemLength();
        const int base = GetPositionY(layout, drawn, stemEnd, false);
        int y;
        char16_t code;
        if (direction == kStemUp) {
            y = base - sl;
            // An up stem's flag is held below the upper limit of the drawn part, unless the beam
            // is forced or the stem fixed. A greater y is lower, hence max.
            if (line->forcedBeam == 0 && line->stemFixed == 0) {
                if (staff != nullptr && staff->IsHymnLayout()) y = std::max(y, drawn->yShift);
                if (source->voiceCount == 1) y = std::max(y, drawn->yShift + layout->topClearance);
            }
            code = NoteGlyphTable[ValueRow(line)][3];
        } else {
            y = base + sl;
            code = NoteGlyphTable[ValueRow(line)][4];
        }
        // A zero in the table means that the value has no flag.
        if (code == 0) continue;
        const ListStyleScope scope(list);
        list->curColour = layout->stemColour;
        DrawGlyph(list, x - ox, y - oy, code);
    }
}

// Outlines a tab chord with a half-round cap at each end and two straight sides. It relies on the
// first and last entries being the chord's outer strings, the first the upper one.
void CKScoreTrack::DrawTabChordConnector(NoteItemList* list, const StaffLayout* layout,
                                         const CKScorePart* drawn, const CKScoreNoteLine* line) const {
    if (list == nullptr || layout == nullptr || drawn == nullptr || line == nullptr || !IsTabTrack() ||
        line->GetNoteCount() < 2 || drawn->noAccidentals != 0)
        return;
    int wide = 0;
    const int w = GetNoteLineHeadWidth(list, line, &wide);
    if (wide == 0 || w <= 0) return;
    const CKScoreNote* top = EntryNote(*this, line, 0);
    const CKScoreNote* bottom = EntryNote(*this, line, line->GetNoteCount() - 1);
    if (top == nullptr || bottom == nullptr) return;
    const CKScorePart* own = GetPartAtTick(line->tick, nullptr, true);
    // The tick is moved from the line's own part into the drawn one: tick 1000 in a part from 960,
    // drawn in a part from 1920, becomes 1960. Without an own part it stays as it is.
    int x = GetTickX(drawn, drawn->startTick - (own != nullptr ? own->startTick : drawn->startTick) + line->tick);
    if (line->chordSeconds != 0 && line->stemDir2 == kStemDown) x += w;
    x += VoiceShiftWidth(*this, line, w);
    const int ls = GetLineSpace();
    const int staffTop = GetStaffTopY(layout) + drawn->yShift;
    // String 1 lies at the staff top. With top 100, line space 10, width 8 and strings 2 and 4,
    // the outline runs from 105 to 134.
    const int y0 = staffTop + (top->tabString - 1) * ls - static_cast<int>(w / 2.0 + 1.5);
    const int y1 = staffTop + (bottom->tabString - 1) * ls + static_cast<int>(w / 2.0 + 0.5);
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const uint32_t colour = layout->noteColour;
    const ListStyleScope scope(list);
    const NoteItemPen pen{0, 1, colour};
    list->pen = &pen;
    list->curColour = colour;
    list->curValue = 0;
    list->curLineTag = 1;
    list->AddRoundRect({x - ox, y0 - oy, x + w - 1 - ox, y0 + w - 1 - oy}, colour, 180.0f, 180.0f);
    list->AddRoundRect({x - ox, y1 - (w - 1) - oy, x + w - 1 - ox, y1 - oy}, colour, 0.0f, 180.0f);
    // The sides start and end half a width inside the outline, where the caps' arcs meet them: 109
    // to 130 for an outline from 105 to 134 of width 8.
    const int sideTop = y0 + w / 2;
    const int sideBottom = y1 - w / 2;
    list->AddLine(x - ox, sideTop - oy, x - ox, sideBottom - oy, -1, 0);
    list->AddLine(x + w - 1 - ox, sideTop - oy, x + w - 1 - ox, sideBottom - oy, -1, 0);
}
