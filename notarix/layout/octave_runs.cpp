// The octave runs of a measure and the y of their dashed lines.
#include "layout/octave_runs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "layout/glyph_index.h"
#include "layout/note_drawing_common.h"
#include "layout/note_item_list.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "score/staff_layout.h"

namespace {

constexpr uint32_t kRunStart = 0x10;
constexpr uint32_t kRunEnd = 0x40;
constexpr uint32_t kRhythmTrackFlags = CKBaseTrack::kFixedBass | CKBaseTrack::kFixedTreble;
constexpr int kRunEndInset = 5;
constexpr int kFirstHalfValue = 9;
// Lines whose labels reach over each other stand one past the other: so many deep at most.
constexpr int kMostStacked = 3;

struct GlyphCell {
    int row;
    int column;
};

// Number glyph by octave count 1..4, then the suffix glyph of the below and above forms.
constexpr GlyphCell kOctaveNumbers[4] = {{0, 0}, {4, 0}, {4, 3}, {4, 4}};
constexpr GlyphCell kBelowSuffix = {0, 2};
constexpr GlyphCell kBelowSuffixTwo = {4, 2};
constexpr GlyphCell kAboveSuffix = {0, 1};
constexpr GlyphCell kAboveSuffixTwo = {4, 1};

char16_t Code(GlyphCell cell) { return SymbolGlyphTable[cell.row][cell.column]; }

bool HasAccidental(const CKScoreTrack& track, const CKScoreNoteLine& line) {
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note != nullptr && note->accidental != 0) return true;
    }
    return false;
}

}  // namespace

// The hook stays a line space clear of the next head (or its accidental) of either voice after the
// piece's last head, or halfway between the two where they stand closer.
int OctaveRunEndX(const CKScoreTrack& track, NoteItemList* list, const CKScorePart& measure,
                  const OctaveRunPiece& piece) {
    const int endX = track.GetTickX(&measure, piece.endTick) - kRunEndInset;
    int nextTick = INT_MAX;
    int nextLeft = INT_MAX;
    int lastRight = INT_MIN;
    for (int voice = 0; voice < 2; ++voice) {
        const auto& lines = track.noteLines[voice];
        const int to = std::min(measure.firstLine[voice] + measure.lineCount[voice], static_cast<int>(lines.size()));
        for (int i = std::max(measure.firstLine[voice], 0); i < to; ++i) {
            const CKScoreNoteLine* line = lines[i].get();
            if (line->GetNoteCount() == 0 || line->IsRest()) continue;
            if (line->tick == piece.lastTick)
                lastRight = std::max(lastRight, track.GetTickX(&measure, line->tick) +
                                                    track.GetNoteLineHeadWidth(list, line, nullptr));
            if (line->tick <= piece.lastTick || line->tick > piece.endTick || line->tick > nextTick) continue;
            int left = track.GetTickX(&measure, line->tick);
            if (HasAccidental(track, *line)) left -= track.GetNoteLineHeadWidth(list, line, nullptr);
            nextLeft = line->tick < nextTick ? left : std::min(nextLeft, left);
            nextTick = line->tick;
        }
    }
    if (nextLeft == INT_MAX || lastRight == INT_MIN) return endX;
    const int clear = std::max(nextLeft - track.GetLineSpace(), (lastRight + nextLeft) / 2);
    return std::min(endX, clear);
}

OctaveLabelGlyphs OctaveLabelFor(int shift) {
    const int magnitude = std::abs(shift);
    const GlyphCell number = magnitude >= 1 && magnitude <= 4 ? kOctaveNumbers[magnitude - 1] : kOctaveNumbers[0];
    const GlyphCell suffix = shift > 0 ? (magnitude == 2 ? kBelowSuffixTwo : kBelowSuffix)
                                       : (magnitude == 2 ? kAboveSuffixTwo : kAboveSuffix);
    return {Code(number), Code(suffix)};
}

namespace {

bool StartsSystem(const CKScoreTrack& track, const CKScorePart& measure) {
    return std::find(track.systemStarts.begin(), track.systemStarts.end(), measure.visibleIndex) !=
           track.systemStarts.end();
}

}  // namespace

bool DrawsOctaveLabel(const CKScoreTrack& track, const CKScorePart& measure, const OctaveRunPiece& piece) {
    return piece.starts || StartsSystem(track, measure);
}

// The label is measured as the octave lines draw it: its glyphs in the notation font, a carried
// line's parentheses in the tuplet numbers' font.
OctavePieceSpan OctavePieceX(const CKScoreTrack& track, NoteItemList* list, const StaffLayout& layout,
                             const CKScorePart& measure, const OctaveRunPiece& piece) {
    OctavePieceSpan span;
    const int firstX = track.GetTickX(&measure, piece.firstTick);
    // A line carried over a bar line goes on from the bar line.
    const bool labelled = DrawsOctaveLabel(track, measure, piece);
    span.left = labelled ? firstX : std::min(firstX, measure.x);
    span.labelRight = span.left;
    if (labelled && list != nullptr) {
        const FontHolder* font = list->font;
        list->font = &layout.fonts[kFontSlotNotation];
        const OctaveLabelGlyphs glyphs = OctaveLabelFor(piece.shift);
        const char16_t number[2] = {glyphs.number, 0};
        const char16_t suffix[2] = {glyphs.suffix, 0};
        span.labelRight += list->TextExtent(number).width + list->TextExtent(suffix).width;
        if (!piece.starts) {
            list->font = &layout.fonts[notedrawing::kFontSlotTuplet];
            span.labelRight += NoteItemList::MeasureTextUtf8(list, "(").width + NoteItemList::MeasureTextUtf8(list, ")").width;
        }
        list->font = font;
    }
    const int end = piece.ends ? OctaveRunEndX(track, list, measure, piece) : measure.x + measure.width;
    span.hook = piece.ends && end >= span.labelRight + kOctaveHookWidth;
    span.right = span.hook || !piece.ends ? std::max(end, span.labelRight) : span.labelRight;
    return span;
}

namespace {

// The farthest ink of a note line toward the line: a head, or the tip of a stem on that side.
int LineInk(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure,
            const CKScoreNoteLine& l, bool above, int extreme) {
    for (int e = 0; e < l.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(l.GetNoteIndex(e));
        if (note == nullptr) continue;
        const int noteY = track.GetNoteY(note, &layout, &measure, false);
        extreme = above ? std::min(extreme, noteY) : std::max(extreme, noteY);
    }
    const int stem = track.GetStemLength();
    if (above && l.stemDir2 == 1)
        extreme = std::min(extreme, track.GetPositionY(&layout, &measure, l.GetStemEnd(1), false) - stem);
    if (!above && l.stemDir2 == 2)
        extreme = std::max(extreme, track.GetPositionY(&layout, &measure, l.GetStemEnd(2), false) + stem);
    return extreme;
}

int LineYWithin(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure,
                const OctaveRunPiece& piece, int staffTop, int labelHeight, int depth);

// The line sits past the staff by the octave-line offset, and past the farthest head or stem tip
// under it by twice the label's height: its own run's, and any other's under its label, dashes or
// hook. A line beginning later under them has its label passed by the same.
int PieceYWithin(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure,
                 const OctaveRunPiece& piece, int staffTop, int labelHeight, int depth) {
    const bool above = piece.shift < 0;
    int extreme = above ? INT_MAX : INT_MIN;
    for (const OctaveRunLines& run : piece.runs) {
        const auto& lines = track.noteLines[run.voice];
        for (int j = run.first; j <= run.last; ++j) {
            const CKScoreNoteLine* l = lines[j].get();
            if (l == nullptr || l->IsRest()) continue;
            extreme = LineInk(track, layout, measure, *l, above, extreme);
        }
        // A second-voice rest under a run's note stands three spaces below that note's lowest
        // head, and reaches a space and a half further: the line passes under it.
        if (above || run.voice != 0) continue;
        const auto& others = track.noteLines[1];
        const int ls = track.GetLineSpace();
        const int start = lines[run.first]->tick;
        const int end = lines[run.last]->tick + lines[run.last]->duration;
        const int to = std::min(measure.firstLine[1] + measure.lineCount[1], static_cast<int>(others.size()));
        for (int i = std::max(measure.firstLine[1], 0); i < to; ++i) {
            const CKScoreNoteLine* rest = others[i].get();
            // Half and whole rests of the second voice are not drawn.
            if (!rest->IsRest() || rest->visible == 0 || rest->valueCode >= kFirstHalfValue || rest->tick < start ||
                rest->tick >= end)
                continue;
            const CKScoreNoteLine* over = rest->crossIndex >= 0 ? track.GetNoteLine(rest->crossIndex, 0) : nullptr;
            if (over == nullptr || over->IsRest()) continue;
            for (int e = 0; e < over->GetNoteCount(); ++e)
                if (const CKScoreNote* note = track.GetNote(over->GetNoteIndex(e)))
                    extreme = std::max(extreme, track.GetNoteY(note, &layout, &measure, false) + 3 * ls + 3 * ls / 2);
        }
    }
    NoteItemList measured;
    measured.viewSettings = &track.View();
    const OctavePieceSpan span = OctavePieceX(track, &measured, layout, measure, piece);
    for (int voice = 0; voice < 2; ++voice) {
        const auto& lines = track.noteLines[voice];
        const int to = std::min(measure.firstLine[voice] + measure.lineCount[voice], static_cast<int>(lines.size()));
        for (int i = std::max(measure.firstLine[voice], 0); i < to; ++i) {
            const CKScoreNoteLine* l = lines[i].get();
            if (l == nullptr || l->IsRest() || l->GetNoteCount() == 0) continue;
            const int left = track.GetTickX(&measure, l->tick);
            if (left >= span.right || left + track.GetNoteLineHeadWidth(nullptr, l, nullptr) <= span.left) continue;
            extreme = LineInk(track, layout, measure, *l, above, extreme);
        }
    }
    if (depth < kMostStacked) {
        for (const OctaveRunPiece& later : OctaveRunPieces(track, layout, measure)) {
            if (later.firstTick <= piece.firstTick || (later.shift < 0) != above) continue;
            const OctavePieceSpan other = OctavePieceX(track, &measured, layout, measure, later);
            if (other.left >= span.right || other.right <= span.left) continue;
            // Its label reaches half a label's height past its line.
            const int y = LineYWithin(track, layout, measure, later, staffTop, labelHeight, depth + 1);
            extreme = above ? std::min(extreme, y - labelHeight / 2) : std::max(extreme, y + labelHeight / 2);
        }
    }
    if (above) {
        const int y = staffTop - layout.scaledBase3;
        return extreme != INT_MAX ? std::min(y, extreme - labelHeight) : y;
    }
    const int y = staffTop + 5 * track.GetLineSpace() + layout.scaledBase3;
    return extreme != INT_MIN ? std::max(y, extreme + 2 * labelHeight) : y;
}

// The visible index of the first measure of the system holding visible measure v.
int SystemOf(const CKScoreTrack& track, int v) {
    int start = 0;
    for (int s : track.systemStarts)
        if (s <= v) start = std::max(start, s);
    return start;
}

// A line carried over bar lines keeps one height within a system: the farthest of its pieces'.
int LineYWithin(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure,
                const OctaveRunPiece& piece, int staffTop, int labelHeight, int depth) {
    int y = PieceYWithin(track, layout, measure, piece, staffTop, labelHeight, depth);
    const auto farther = [&](int other) { y = piece.shift < 0 ? std::min(y, other) : std::max(y, other); };
    const int system = SystemOf(track, measure.visibleIndex);
    const int count = static_cast<int>(track.visibleParts.size());
    // Back over the measures the line comes from, then on over those it goes on into.
    OctaveRunPiece carried = piece;
    for (int v = measure.visibleIndex - 1; !carried.starts && v >= system; --v) {
        const CKScorePart* before = track.GetVisiblePart(v);
        if (before == nullptr) break;
        const auto pieces = OctaveRunPieces(track, layout, *before);
        if (pieces.empty() || pieces.back().ends || pieces.back().shift != piece.shift) break;
        carried = pieces.back();
        farther(PieceYWithin(track, layout, *before, carried, staffTop, labelHeight, depth));
    }
    carried = piece;
    for (int v = measure.visibleIndex + 1; !carried.ends && v < count && SystemOf(track, v) == system; ++v) {
        const CKScorePart* after = track.GetVisiblePart(v);
        if (after == nullptr) break;
        const auto pieces = OctaveRunPieces(track, layout, *after);
        if (pieces.empty() || pieces.front().starts || pieces.front().shift != piece.shift) break;
        carried = pieces.front();
        farther(PieceYWithin(track, layout, *after, carried, staffTop, labelHeight, depth));
    }
    return y;
}

}  // namespace

int OctavePieceY(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure,
                 const OctaveRunPiece& piece, int staffTop, int labelHeight) {
    return PieceYWithin(track, layout, measure, piece, staffTop, labelHeight, 0);
}

int OctaveLineY(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure,
                const OctaveRunPiece& piece, int staffTop, int labelHeight) {
    return LineYWithin(track, layout, measure, piece, staffTop, labelHeight, 0);
}

bool ShowsOctaveLines(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure) {
    if (track.IsTabTrack() || measure.noAccidentals != 0 || (track.IsDrumKit() && (measure.staffLayout & 8) != 0))
        return false;
    // The octave-line switch is the layout's copy of the octave-sign option.
    return (track.flags & kRhythmTrackFlags) != 0 ||
           ((track.flags & CKBaseTrack::kLowBass) == 0 && layout.show8vaCopy != 0);
}

namespace {

// The next (step 1) or previous (step -1) line of a voice that is not a rest, or null.
const CKScoreNoteLine* NextSounding(const std::vector<std::unique_ptr<CKScoreNoteLine>>& lines, int i, int step) {
    for (int k = i + step; k >= 0 && k < static_cast<int>(lines.size()); k += step)
        if (lines[k] != nullptr && !lines[k]->IsRest()) return lines[k].get();
    return nullptr;
}

// Whether line b goes on with the run of line a.
bool GoesOn(const CKScoreNoteLine* a, const CKScoreNoteLine* b) {
    return a != nullptr && b != nullptr && a->octaveShift != 0 && b->octaveShift == a->octaveShift &&
           (a->flags & kRunEnd) == 0 && (b->flags & kRunStart) == 0;
}

}  // namespace

std::vector<OctaveRunPiece> OctaveRunPieces(const CKScoreTrack& track, const StaffLayout& layout,
                                            const CKScorePart& measure) {
    std::vector<OctaveRunPiece> pieces;
    if (!ShowsOctaveLines(track, layout, measure)) return pieces;
    // Each voice's runs in the measure.
    for (int voice = 0; voice < 2; ++voice) {
        const auto& lines = track.noteLines[voice];
        const int count = static_cast<int>(lines.size());
        const int from = std::max(measure.firstLine[voice], 0);
        const int to = std::min(measure.firstLine[voice] + measure.lineCount[voice], count);
        for (int i = from; i < to; ++i) {
            const CKScoreNoteLine* first = lines[i].get();
            if (first == nullptr || first->IsRest() || first->octaveShift == 0) continue;
            OctaveRunPiece piece;
            piece.runs.push_back({voice, i, i});
            piece.shift = first->octaveShift;
            // Only the measure's first sounding line carries a run on from the measure before.
            const CKScoreNoteLine* before = NextSounding(lines, i, -1);
            piece.starts = !GoesOn(before, first) || before->tick >= measure.startTick;
            int last = i;
            for (int j = i + 1; j < to; ++j) {
                const CKScoreNoteLine* next = lines[j].get();
                if (next == nullptr || next->IsRest()) continue;
                if (!GoesOn(lines[last].get(), next)) break;
                last = j;
            }
            piece.runs.back().last = last;
            const CKScoreNoteLine* end = lines[last].get();
            const CKScoreNoteLine* after = NextSounding(lines, last, 1);
            piece.ends = !GoesOn(end, after) || after->tick < measure.startTick + measure.length;
            piece.firstTick = first->tick;
            piece.lastTick = end->tick;
            piece.endTick = end->tick + end->duration;
            pieces.push_back(piece);
            i = last;
        }
    }
    // Runs of one shift whose heads overlap in time are one line: it starts where all its runs
    // start, and ends where all end.
    std::sort(pieces.begin(), pieces.end(),
              [](const OctaveRunPiece& a, const OctaveRunPiece& b) { return a.firstTick < b.firstTick; });
    std::vector<OctaveRunPiece> merged;
    for (const OctaveRunPiece& piece : pieces) {
        OctaveRunPiece* into = nullptr;
        for (OctaveRunPiece& m : merged)
            if (m.shift == piece.shift && piece.firstTick <= m.lastTick && m.firstTick <= piece.lastTick) into = &m;
        if (into == nullptr) {
            merged.push_back(piece);
            continue;
        }
        into->runs.push_back(piece.runs.front());
        into->starts = into->starts && piece.starts;
        into->ends = into->ends && piece.ends;
        into->lastTick = std::max(into->lastTick, piece.lastTick);
        into->endTick = std::max(into->endTick, piece.endTick);
    }
    return merged;
}

int LowestOctaveLineOverLyrics(const CKScoreTrack& track, const StaffLayout& layout) {
    const int labelHeight = kOctaveLabelSpaces * track.GetLineSpace();
    int lowest = 0;
    for (size_t v = 0; v < track.visibleParts.size(); ++v) {
        const CKScorePart* measure = track.GetVisiblePart(static_cast<int>(v));
        if (measure == nullptr || measure->hasLyric == 0) continue;
        const int staffTop = measure->yShift + track.GetStaffTopY(&layout);
        for (const OctaveRunPiece& piece : OctaveRunPieces(track, layout, *measure))
            if (piece.shift > 0)
                lowest = std::max(lowest, OctaveLineY(track, layout, *measure, piece, staffTop, labelHeight) -
                                              measure->yShift);
    }
    return lowest;
}

int HighestOctaveLabelUnderLyrics(const CKScoreTrack& track, const CKScoreTrack& above, const StaffLayout& layout) {
    const int labelHeight = kOctaveLabelSpaces * track.GetLineSpace();
    int highest = INT_MIN;
    for (size_t v = 0; v < std::min(track.visibleParts.size(), above.visibleParts.size()); ++v) {
        const CKScorePart* measure = track.GetVisiblePart(static_cast<int>(v));
        const CKScorePart* lyrics = above.GetVisiblePart(static_cast<int>(v));
        if (measure == nullptr || lyrics == nullptr || lyrics->hasLyric == 0) continue;
        const int staffTop = measure->yShift + track.GetStaffTopY(&layout);
        for (const OctaveRunPiece& piece : OctaveRunPieces(track, layout, *measure))
            if (piece.shift < 0)
                highest = std::max(highest, staffTop + labelHeight -
                                                OctaveLineY(track, layout, *measure, piece, staffTop, labelHeight));
    }
    return highest;
}
