// Which measures are shown: trailing silent measures and the print reflow of repeated verses.
#ifndef NOTARIX_LAYOUT_RELAYOUT_PASS_H
#define NOTARIX_LAYOUT_RELAYOUT_PASS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CKMidiStaff;
class CKScorePart;

struct RepeatRun {
    int32_t firstStart = 0;
    int32_t partCount = 0;
    int32_t secondStart = 0;
};

// Whether two measures can print as one pass; exact asks for the same notes and lyrics.
using PartJoinTest = std::function<int(const CKScorePart* a, const CKScorePart* b, int exact)>;

// Two measures join when their first voices hold the same lines at the same offsets.
int SameMeasureContent(const CKScorePart* a, const CKScorePart* b, int exact);
// The measure comparison of the measures' track.
int JoinByTrack(const CKScorePart* a, const CKScorePart* b, int exact);

class CKRelayoutPass {
public:
    explicit CKRelayoutPass(CKMidiStaff* owner) : owner(owner) {}

    // Runs the shown-measures part of the layout list (layout/stage_orders.cpp) with this pass.
    void Relayout();
    void ClearRepeatRuns();
    void FindVerseRepeats();
    void ExtendRepeatRun(std::vector<int32_t>* first, int i, int iEnd, std::vector<int32_t>* second, int j,
                         int jEnd, int active, int firstStep);
    void RecordRepeatRun(const std::vector<int32_t>& first, const std::vector<int32_t>& second);
    int FindRepeatInVerse(int s, int w);
    // Each recorded run prints once with a repeat count where every shown track joins; then
    // the grade selection runs over the joined measures.
    void JoinRepeatRuns();
    void DeleteTrailingSleepParts();
    // Measures past the last one holding a line in any shown track: the song's end lies a
    // few ticks past a bar line and those measures have nothing to show.
    void DropTrailingEmptyParts();
    // Print: leading and trailing measures that sleep in every shown track are dropped.
    void DeletePrintSleepParts();
    // Print: only the measures that meet the staff's print range stay shown.
    void SplitPrintRange();
    // Grade view: a measure stays shown when, on every shown track, it can stand as a pass of
    // its own and carries one of the bar-mark groups the staff asks for; without asked groups
    // every measure stays.
    void SelectGradeParts();

    CKMidiStaff* owner;
    int32_t reserved = 0;
    int32_t lastRunLength = 3;
    std::unique_ptr<std::vector<std::unique_ptr<RepeatRun>>> repeatRuns;
    PartJoinTest canJoin = JoinByTrack;

private:
    // Every shown track joins parts a and b (indices among all parts).
    bool AllTracksJoin(int a, int b, int exact) const;
    // Joins each recorded run that makes a block of measures played twice in a row: the block
    // prints once between repeat signs, and the second pass's lines draw into it.
    void JoinRecordedRuns();
    // Part p and the part distance after it can stand as two passes of one printed measure on
    // every shown track: both shown and free, with the same notes.
    bool CanRepeatPart(int p, int distance) const;
    // Keeps the shown measures at the visible positions keep accepts (given the first shown
    // track's measure) on every shown track, and numbers them again.
    void KeepVisibleParts(const std::function<bool(int, const CKScorePart*)>& keep);
};

// A measure that only rests in both voices: no repeat or ending furniture, no marks, no lyric.
bool IsSleepPart(const CKScorePart* part);

#endif
