// Layout: the octave runs a track shows in a measure, and the height of their dashed lines.
#ifndef NOTARIX_LAYOUT_OCTAVE_RUNS_H
#define NOTARIX_LAYOUT_OCTAVE_RUNS_H

#include <vector>

class CKScorePart;
class NoteItemList;
class CKScoreTrack;
struct StaffLayout;

// The part of an octave run inside one measure: note lines first..last of a voice, all of one
// octave shift (positive for the below forms).
struct OctaveRunPiece {
    int voice = 0;
    int first = 0;
    int last = 0;
    int shift = 0;
    bool starts = false;  // the run begins at its first line
    bool ends = false;    // the run ends at its last line
};

// An octave label is taken as at most this many staff spaces tall: a measurer may answer the
// notation font's whole cell, many staff heights.
constexpr int kOctaveLabelSpaces = 2;

// Whether the track shows octave lines in the measure.
bool ShowsOctaveLines(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure);

// The pieces of octave runs in the measure; none where the track shows no octave lines.
std::vector<OctaveRunPiece> OctaveRunPieces(const CKScoreTrack& track, const StaffLayout& layout,
                                            const CKScorePart& measure);

// Page y of the piece's dashed line on a staff whose top line is at staffTop, with a label
// labelHeight tall.
int OctaveLineY(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure,
                const OctaveRunPiece& piece, int staffTop, int labelHeight);

// Page x of the piece's end hook, for a piece that ends the run: at the end of its last note less
// 5, but never on the head that follows.
int OctaveRunEndX(const CKScoreTrack& track, NoteItemList* list, const CKScorePart& measure,
                  const OctaveRunPiece& piece);

// How far below the top of the track's row the lowest line of a below-form octave run can lie,
// over the shown measures that carry lyrics (labels of the largest height); 0 without one.
int LowestOctaveLineOverLyrics(const CKScoreTrack& track, const StaffLayout& layout);

// How far above the track's top staff line the highest label of an above-form octave run can
// reach, over the shown measures whose measure of the staff above carries lyrics (labels of the
// largest height); INT_MIN without one.
int HighestOctaveLabelUnderLyrics(const CKScoreTrack& track, const CKScoreTrack& above, const StaffLayout& layout);

#endif
