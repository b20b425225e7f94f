// Small measure and line helpers shared by the rest, tuplet, beam and stem stages.
#ifndef NOTARIX_SCORE_NOTATION_UNITS_H
#define NOTARIX_SCORE_NOTATION_UNITS_H

#include <memory>
#include <utility>
#include <vector>

#include "score/base_track.h"

namespace notation {

bool IsDrumLayoutPart(const CKBaseTrack& track, const CKScorePart& part);
bool IsMeter(const CKScorePart& part, int numerator, int denominator);
// Two lines of the part start in one beat, or in 2/4 and 4/4 in one pair of beats.
bool SameBeatInPart(const CKScorePart& part, const CKScoreNoteLine& a, const CKScoreNoteLine& b);

// Part that holds the tick, clamped to the last part's end; null without parts.
CKScorePart* PartAt(const CKBaseTrack& track, int tick, int* index = nullptr);
// Where the song's notation ends: songEndTick, or the last bar line when the song sounds on
// after it.
int WrittenSongEnd(const CKBaseTrack& track);
// Lines of voice v in the part: [first, end), clamped to the list.
void PartLines(const CKBaseTrack& track, const CKScorePart& part, int v, int* first, int* end);

// Value code of the line (stored in it) and its value length; 0 without song data.
int AssignValue(const CKBaseTrack& track, CKScoreNoteLine* line, int* valueTicks);
// The second piece of splitting line i of voice v at offset, as SplitNoteLine makes it, but
// left out of the list; null when the line is not longer than offset.
std::unique_ptr<CKScoreNoteLine> CutLine(CKBaseTrack& track, int v, int i, int offset);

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

// Beams per value code: 3, 2, 2, 1, 1, 1, then 0.
int BeamCount(int valueCode);

// The staff positions of the notes one stem serves: a chord, or every note under one beam.
class StemNotes {
public:
    void Add(int position);
    bool Empty() const { return count_ == 0; }
    // Away from the note farthest from the middle line. Farthest notes equally far above and
    // below: up when more notes lie below the middle line than above it, else down.
    int Direction() const;

private:
    int count_ = 0;
    int lowest_ = 0;
    int highest_ = 0;
    int below_ = 0;
    int above_ = 0;
};

}  // namespace notation

#endif
