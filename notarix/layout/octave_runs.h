// Layout: the octave runs a track shows in a measure, and the height of their dashed lines.
#ifndef NOTARIX_LAYOUT_OCTAVE_RUNS_H
#define NOTARIX_LAYOUT_OCTAVE_RUNS_H

#include <vector>

class CKScorePart;
class NoteItemList;
class CKScoreTrack;
struct StaffLayout;

// Note lines first..last of one voice, all of one octave shift, under an octave line.
struct OctaveRunLines {
    int voice = 0;
    int first = 0;
    int last = 0;
};

// The part of a staff's octave line inside one measure: the runs of both voices of one octave
// shift (positive for the below forms) whose heads' ticks overlap, drawn as one line.
struct OctaveRunPiece {
    std::vector<OctaveRunLines> runs;
    int shift = 0;
    int firstTick = 0;  // of the piece's first head
    int lastTick = 0;   // of its last head
    int endTick = 0;    // where its last sounding note ends
    bool starts = false;  // the line begins in this measure
    bool ends = false;    // the line ends in this measure
};

// An octave label is taken as at most this many staff spaces tall: a measurer may answer the
// notation font's whole cell, many staff heights.
constexpr int kOctaveLabelSpaces = 2;

// The two glyphs of a line's label: its octave count, then the suffix of its form.
struct OctaveLabelGlyphs {
    char16_t number = 0;
    char16_t suffix = 0;
};

OctaveLabelGlyphs OctaveLabelFor(int shift);

// Whether the piece draws its label in the measure: where its line begins, or in parentheses
// where a line is carried into a new system.
bool DrawsOctaveLabel(const CKScoreTrack& track, const CKScorePart& measure, const OctaveRunPiece& piece);

// Page x of a piece's ink within its measure: the label's left, the label's right (its left where
// none is drawn), and the end hook (or the measure's end where the line goes on). A line that ends
// before its label does draws no hook: the label alone stands for it.
struct OctavePieceSpan {
    int left = 0;
    int labelRight = 0;
    int right = 0;
    bool hook = false;
};

OctavePieceSpan OctavePieceX(const CKScoreTrack& track, NoteItemList* list, const StaffLayout& layout,
                             const CKScorePart& measure, const OctaveRunPiece& piece);

// The flat part of a line's end hook.
constexpr int kOctaveHookWidth = 5;

// Whether the track shows octave lines in the measure.
bool ShowsOctaveLines(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure);

// The pieces of octave runs in the measure; none where the track shows no octave lines.
std::vector<OctaveRunPiece> OctaveRunPieces(const CKScoreTrack& track, const StaffLayout& layout,
                                            const CKScorePart& measure);

// Page y of the piece's dashed line on a staff whose top line is at staffTop, with a label
// labelHeight tall: past the ink of the whole line it belongs to within the measure's system.
int OctaveLineY(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure,
                const OctaveRunPiece& piece, int staffTop, int labelHeight);

// The same for the piece alone: past its own heads and stems, every head and stem of either voice
// under its label, dashes or hook, and the labels of lines beginning later under them.
int OctavePieceY(const CKScoreTrack& track, const StaffLayout& layout, const CKScorePart& measure,
                const OctaveRunPiece& piece, int staffTop, int labelHeight);

// Page x of the piece's end hook, for a piece that ends the run: at the end of its last note less
// 5, but never on the next head of either voice (nor inside the label: OctavePieceX).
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
