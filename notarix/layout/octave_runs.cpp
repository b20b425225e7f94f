// The octave runs of a measure and the y of their dashed lines.
#include "layout/octave_runs.h"

#include <algorithm>
#include <climits>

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

bool HasAccidental(const CKScoreTrack& track, const CKScoreNoteLine& line) {
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note != nullptr && note->accidental != 0) return true;
    }
    return false;
}

}  // namespace

// The hook stays a line space clear of the head (or its accidental) that follows the run in
// either voice, or halfway between that head and the run's last head where they stand closer.
int OctaveRunEndX(const CKScoreTrack& track, NoteItemList* list, const CKScorePart& measure,
                  const OctaveRunPiece& piece) {
    const CKScoreNoteLine* last = track.noteLines[piece.voice][piece.last].get();
    const int endTick = last->tick + last->duration;
    const int endX = track.GetTickX(&measure, endTick) - kRunEndInset;
    int nextLeft = INT_MAX;
    for (int voice = 0; voice < 2; ++voice) {
        const auto& lines = track.noteLines[voice];
        const int to = std::min(measure.firstLine[voice] + measure.lineCount[voice], static_cast<int>(lines.size()));
        for (int i = std::max(measure.firstLine[voice], 0); i < to; ++i) {
            const CKScoreNoteLine* line = lines[i].get();
            if (line->tick != endTick || line->GetNoteCount() == 0 || line->IsRest()) continue;
            int left = track.GetTickX(&measure, line->tick);
            if (HasAccidental(track, *line)) left -= track.GetNoteLineHeadWidth(list, line, nullptr);
            nextLeft = std::min(nextLeft, left);
        }
    }
    if (nextLeft == INT_MAX) return endX;
    const int lastRight = track.GetTickX(&measure, last->tick) + track.GetNoteLineHeadWidth(list, last, nullptr);
    const int clear = std::max(nextLeft - track.GetLineSpace(), (lastRight + nextLeft) / 2);
    return std::min(endX, clear);
}

// The line sits past the staff by the octave-line offset, and past the run's farthest head or
// stem tip by twice the label's height.
int OctaveLineY(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure,
                const OctaveRunPiece& piece, int staffTop, int labelHeight) {
    const auto& lines = track.noteLines[piece.voice];
    const bool above = piece.shift < 0;
    int extreme = above ? INT_MAX : INT_MIN;
    for (int j = piece.first; j <= piece.last; ++j) {
        const CKScoreNoteLine* l = lines[j].get();
        if (l == nullptr || l->IsRest()) continue;
        for (int e = 0; e < l->GetNoteCount(); ++e) {
            const CKScoreNote* note = track.GetNote(l->GetNoteIndex(e));
            if (note == nullptr) continue;
            const int noteY = track.GetNoteY(note, &layout, &measure, false);
            extreme = above ? std::min(extreme, noteY) : std::max(extreme, noteY);
        }
        const int stem = track.GetStemLength();
        if (above && l->stemDir2 == 1)
            extreme = std::min(extreme, track.GetPositionY(&layout, &measure, l->GetStemEnd(1), false) - stem);
        if (!above && l->stemDir2 == 2)
            extreme = std::max(extreme, track.GetPositionY(&layout, &measure, l->GetStemEnd(2), false) + stem);
    }
    // A second-voice rest under a run's note stands three spaces below that note's lowest head,
    // and reaches a space and a half further: the line passes under it.
    if (!above && piece.voice == 0) {
        const auto& others = track.noteLines[1];
        const int ls = track.GetLineSpace();
        const int start = lines[piece.first]->tick;
        const int end = lines[piece.last]->tick + lines[piece.last]->duration;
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
    if (above) {
        const int y = staffTop - layout.scaledBase3;
        return extreme != INT_MAX ? std::min(y, extreme - labelHeight) : y;
    }
    const int y = staffTop + 5 * track.GetLineSpace() + layout.scaledBase3;
    return extreme != INT_MIN ? std::max(y, extreme + 2 * labelHeight) : y;
}

bool ShowsOctaveLines(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure) {
    if (track.IsTabTrack() || measure.noAccidentals != 0 || (track.IsDrumKit() && (measure.staffLayout & 8) != 0))
        return false;
    // The octave-line switch is the layout's copy of the octave-sign option.
    return (track.flags & kRhythmTrackFlags) != 0 ||
           ((track.flags & CKBaseTrack::kLowBass) == 0 && layout.show8vaCopy != 0);
}

std::vector<OctaveRunPiece> OctaveRunPieces(const CKScoreTrack& track, const StaffLayout& layout,
                                            const CKScorePart& measure) {
    std::vector<OctaveRunPiece> pieces;
    if (!ShowsOctaveLines(track, layout, measure)) return pieces;
    for (int voice = 0; voice < 2; ++voice) {
        const auto& lines = track.noteLines[voice];
        const int count = static_cast<int>(lines.size());
        const int from = std::max(measure.firstLine[voice], 0);
        const int to = std::min(measure.firstLine[voice] + measure.lineCount[voice], count);
        int i = from;
        while (i < to) {
            const CKScoreNoteLine* first = lines[i].get();
            if (first == nullptr || first->IsRest() || first->octaveShift == 0) {
                ++i;
                continue;
            }
            OctaveRunPiece piece;
            piece.voice = voice;
            piece.first = piece.last = i;
            piece.shift = first->octaveShift;
            piece.starts = (first->flags & kRunStart) != 0;
            // A run's lines after its start are drawn with it; one coming from the measure before
            // picks up at the measure's first line.
            if (!piece.starts && i != from) {
                ++i;
                continue;
            }
            piece.ends = (first->flags & kRunEnd) != 0;
            for (int j = i + 1; j < to && !piece.ends; ++j) {
                const CKScoreNoteLine* next = lines[j].get();
                if (next == nullptr || next->IsRest()) continue;
                if (next->octaveShift != piece.shift || (next->flags & kRunStart) != 0) {
                    // Lines of another run or without a shift are never under this one.
                    piece.ends = true;
                    break;
                }
                piece.last = j;
                piece.ends = (next->flags & kRunEnd) != 0;
            }
            pieces.push_back(piece);
            i = piece.last + 1;
        }
    }
    return pieces;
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
