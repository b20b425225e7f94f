// Units and small line operations shared by the rest, tuplet, beam and stem stages.
#ifndef NOTARIX_SCORE_NOTATION_UNITS_H
#define NOTARIX_SCORE_NOTATION_UNITS_H

#include <memory>
#include <utility>
#include <vector>

#include "score/base_track.h"

namespace notation {

// Grid unit U: a quarter x 4 / base denominator, at least 1 tick.
int GridUnit(const CKBaseTrack& track);
// A tick constant written for 120 ticks per quarter, at the song's division.
int TickConstant(const CKBaseTrack& track, int ticksAt120);
// c beat units (c x S) of the part's meter at the song's division.
int BeatUnits(const CKBaseTrack& track, const CKScorePart& part, int c);
// beatTicks, three times that in 6/8 and 12/8; at least 1.
int BeatLength(const CKScorePart& part);
// Half a beat, a whole beat in 6/8 and 12/8; at least 1.
int SubBeatLength(const CKScorePart& part);
// The 1-based beat in which the line ends.
int NoteLineEndBeat(const CKScoreNoteLine& line, const CKScorePart& part);
bool IsDrumLayoutPart(const CKBaseTrack& track, const CKScorePart& part);
bool IsMeter(const CKScorePart& part, int numerator, int denominator);
// Two lines of the part start in one beat, or in 2/4 and 4/4 in one pair of beats.
bool SameBeatInPart(const CKScorePart& part, const CKScoreNoteLine& a, const CKScoreNoteLine& b);

// Part that holds the tick, clamped to the last part's end; null without parts.
CKScorePart* PartAt(const CKBaseTrack& track, int tick, int* index = nullptr);
// Last part of the working range.
int LastWorkingPart(const CKBaseTrack& track);
// Lines of voice v in part p: [first, end), clamped to the list.
void PartLines(const CKBaseTrack& track, const CKScorePart& part, int v, int* first, int* end);

// Value code of the line (and its value length); the code is stored in the line.
int AssignValue(const CKBaseTrack& track, CKScoreNoteLine* line, int* valueTicks);
// Splits line i of voice v at offset into two pieces, tied for note lines.
bool SplitLine(CKBaseTrack& track, int v, int i, int offset);
// The second piece of such a split, not yet in any list; null when the line is not longer.
std::unique_ptr<CKScoreNoteLine> CutLine(CKScoreNoteLine* line, int offset);

// Lines to put into a voice, each before an index of the list as it stands, all in one pass.
class PendingLines {
public:
    // Lines with the same index go in the order they were added.
    CKScoreNoteLine* Add(int before, std::unique_ptr<CKScoreNoteLine> line);
    int Count() const { return static_cast<int>(pending_.size()); }
    void ApplyTo(std::vector<std::unique_ptr<CKScoreNoteLine>>& lines);

private:
    std::vector<std::pair<int, std::unique_ptr<CKScoreNoteLine>>> pending_;
};

// Deletes the lines that were released to null, in one pass.
void DropReleasedLines(std::vector<std::unique_ptr<CKScoreNoteLine>>& lines);
void LinkTiePieces(CKScoreNoteLine* first, CKScoreNoteLine* second);
// Line indices and the parts' line ranges.
void ReindexParts(CKBaseTrack& track);

// Beams per value code: 3, 2, 2, 1, 1, 1, then 0.
int BeamCount(int valueCode);

}  // namespace notation

#endif
