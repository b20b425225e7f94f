// Score stage: note head glyphs, stem directions and ends, pitch ranges, and the hymn chord reduction.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "score/glyph_table.h"
#include "score/staff_model.h"
#include "score/notation_units.h"

namespace {

// The head table keeps the special heads in this column of a row.
constexpr int kAlternativeColumn = 7;
constexpr int kDefaultColumn = 0;
// The limit is exclusive: a snare head at velocity 39 counts as quiet, one at 40 does not.
constexpr int kQuietSnareVelocity = 40;

struct DrumHeadRow {
    int drumHead;
    int row;
};

// Drum heads missing here keep the glyph row of their line's note value.
constexpr DrumHeadRow kDrumHeadRows[] = {
    {13, 0}, {14, 0}, {15, 0},  // hi-hats
    {16, 3}, {17, 3},           // crash
    {18, 4},                    // Chinese
    {19, 6},                    // splash
    {20, 2}, {21, 2},           // ride
    {22, 7},                    // bell
    {23, 9},
};
constexpr int kQuietSnareRow = 12;
// A line's head takes row 0's alternative for this drum head.
constexpr int kCrossHeadOfLine = 3;
constexpr bool IsSnareHead(int head) { return head == 4 || head == 6; }

// Any one of these bits is enough for the chord reduction to apply.
constexpr uint32_t kRapVoices = 0x08 | 0x10 | 0x40 | 0x80;

int ValueRow(const CKScoreNoteLine* line) {
    // The cap keeps a large value code inside the glyph table; without a line, row 0 is used.
    return line != nullptr ? std::min<int>(line->valueCode, kGlyphRows - 1) : 0;
}

bool OutsideHymnChords(const CKBaseTrack& track) {
    return (track.flags & (CKBaseTrack::kGuitarTab | CKBaseTrack::kUkuleleTab | CKBaseTrack::kDrumKit)) != 0;
}

// Drum-layout notes keep the stems their drum keys gave them.
bool KeepsDrumStems(const CKBaseTrack& track, const CKScoreNoteLine* line) {
    // Layout is judged by the part at the line's tick, so one drum track can keep drum stems in
    // some measures and not in others.
    if (!track.IsDrumKit()) return false;
    const CKScorePart* part = notation::PartAt(track, line->tick);
    return part != nullptr && notation::IsDrumLayoutPart(track, *part);
}

// Direction of a line from its notes: away from the note farthest from the middle line, or in a
// drum layout by most of its notes' drum stems (as many each way: by their positions).
int DirectionOfNotes(const CKBaseTrack& track, const CKScoreNoteLine* line) {
    int up = 0;
    int down = 0;
    notation::StemNotes positions;
    for (int e = 0; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line->GetNoteIndex(e));
        if (note == nullptr) continue;
        positions.Add(note->position);
        if (note->stemDir == 1) ++up;
        else if (note->stemDir == 2) ++down;
    }
    // Two notes up and one down give up. With equal numbers, or outside the drum layout, positions
    // decide.
    if (KeepsDrumStems(track, line) && up != down) return up > down ? 1 : 2;
    // A line with no notes that can be found gets an upward stem.
    return positions.Empty() ? 1 : positions.Direction();
}

}  // namespace

// Starts from the row of the line's note value and lets the note's drum head override it. Head 14
// gives row 0, column 7, whatever the note value. Either output may be null.
void CKBaseTrack::GetNoteHeadSlot(const CKScoreNoteLine* line, const CKScoreNote* note, int* row,
                                  int* column) const {
    int r = ValueRow(line);
    int c = kDefaultColumn;
    if (note != nullptr) {
        for (const DrumHeadRow& special : kDrumHeadRows) {
            if (special.drumHead == note->drumHead) {
                r = special.row;
                c = kAlternativeColumn;
            }
        }
        // Comes after the table lookup so that softness has the last word for snare heads.
        if (IsSnareHead(note->drumHead) && note->velocity < kQuietSnareVelocity) {
            r = kQuietSnareRow;
            c = kAlternativeColumn;
        }
    }
    if (row != nullptr) *row = r;
    if (column != nullptr) *column = c;
}

int CKBaseTrack::GetNoteHeadGlyph(const CKScoreNoteLine* line, const CKScoreNote* note) const {
    int row = 0;
    int column = 0;
    GetNoteHeadSlot(line, note, &row, &column);
    return NoteGlyphTable[row][column];
}

// Reports the drum head kept for crosses, any head that maps to row 0's alternative, and row 4's
// alternative only when the line's stem points down. Other special heads do not count.
bool CKBaseTrack::HasSpecialHeadNote(const CKScoreNoteLine* line) const {
    if (line == nullptr) return false;
    for (int e = 0; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
        if (note != nullptr && note->drumHead == kCrossHeadOfLine) return true;
        int row = 0;
        int column = 0;
        GetNoteHeadSlot(line, note, &row, &column);
        // A plain head can also sit in row 0 or 4 through its note value, so the column has to be
        // tested first.
        if (column != kAlternativeColumn) continue;
        if (row == 0 || (row == 4 && line->stemDir2 == 2)) return true;
    }
    return false;
}

int CKBaseTrack::GetNoteLineStemDirection(const CKScoreNoteLine* line) const {
    if (line == nullptr) return 0;
    // For pattern 6 the stored direction is not used; it is worked out from the notes on each
    // call.
    if (line->tupletPattern != 6) return line->stemDir2;
    return DirectionOfNotes(*this, line);
}

// Normally returns the stored end for the requested direction, where anything but 1 is taken as
// down. For pattern 6 the argument is ignored: the line's own direction picks the highest position
// for an upward stem and the lowest for a downward one, so positions 3, 5 and 8 give 8 or 3.
int CKBaseTrack::GetNoteLineStemEnd(const CKScoreNoteLine* line, int direction) const {
    if (line == nullptr) return 0;
    if (line->tupletPattern != 6) return line->GetStemEnd(direction == 1 ? 1 : 2);
    const bool up = GetNoteLineStemDirection(line) == 1;
    const CKScoreNote* firstNote = GetNote(line->GetNoteIndex(0));
    if (firstNote == nullptr) return 0;
    int end = firstNote->position;
    for (int e = 1; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
        if (note == nullptr) continue;
        end = up ? std::max<int>(end, note->position) : std::min<int>(end, note->position);
    }
    return end;
}

// Tests every pair of notes from the two lines. Neighbouring positions always collide; equal
// positions collide only when the two heads cannot be shared.
int CKBaseTrack::LinesCollide(const CKScoreNoteLine* a, const CKScoreNoteLine* b) const {
    if (a == nullptr || b == nullptr) return 0;
    const bool whole = a->valueCode == 11 || a->valueCode == 12 || b->valueCode == 11 || b->valueCode == 12;
    // Codes 8 and 9 on one position collide, while 5 and 8, or 9 and 10, can share it.
    const bool mixedHeads = (a->valueCode > 8 && b->valueCode < 9) || (b->valueCode > 8 && a->valueCode < 9);
    for (int i = 0; i < a->GetNoteCount(); ++i) {
        const CKScoreNote* na = GetNote(a->GetNoteIndex(i));
        if (na == nullptr) continue;
        for (int k = 0; k < b->GetNoteCount(); ++k) {
            const CKScoreNote* nb = GetNote(b->GetNoteIndex(k));
            if (nb == nullptr) continue;
            const int apart = std::abs(na->position - nb->position);
            if (apart == 1 || (apart == 0 && (whole || mixedHeads))) return 1;
        }
    }
    return 0;
}

// Compares neighbouring entries only, so the entries must be ordered by position. Positions 4 and
// 5 give 1; two notes on position 4 do not.
int CKBaseTrack::HasSecondInChord(const CKScoreNoteLine* line) const {
    if (line == nullptr) return 0;
    for (int e = 1; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* lower = GetNote(line->GetNoteIndex(e - 1));
        const CKScoreNote* upper = GetNote(line->GetNoteIndex(e));
        if (lower != nullptr && upper != nullptr && std::abs(upper->position - lower->position) == 1) return 1;
    }
    return 0;
}

int CKBaseTrack::InSameBeat(const CKScoreNoteLine* a, const CKScoreNoteLine* b) const {
    if (a == nullptr || b == nullptr) return 0;
    const CKScorePart* pa = notation::PartAt(*this, a->tick);
    const CKScorePart* pb = notation::PartAt(*this, b->tick);
    // Lines in different measures never share a beat, even when their ticks are adjacent.
    if (pa == nullptr || pa != pb) return 0;
    return notation::SameBeatInPart(*pa, *a, *b) ? 1 : 0;
}

// Reduces first-voice chords to their outer entries, but only in a hymn layout, for certain
// voices, and not for tablature or drums. Returns 1 when a note was dropped.
int CKBaseTrack::ReduceHymnChords() {
    if (staff == nullptr || !staff->IsHymnLayout() || OutsideHymnChords(*this) || !(voice & kRapVoices)) return 0;
    int changed = 0;
    for (auto& line : noteLines[0]) {
        if (line->IsRest() || line->GetNoteCount() < 2) continue;
        while (line->GetNoteCount() > 2) {
            // Entry 1 is removed until two remain: of four entries, the first and the last stay.
            line->RemoveEntry(1);
            changed = 1;
        }
    }
    return changed;
}

// Drops the first entry of each first-voice chord. After the reduction to two entries this leaves
// a single note; a chord of four that was not reduced would keep three.
int CKBaseTrack::KeepOneHymnVoice() {
    if (staff == nullptr || staff->hymnOn == 0 || staff->hymnVoice == 0 || OutsideHymnChords(*this)) return 0;
    int changed = 0;
    for (auto& line : noteLines[0]) {
        // A single note is left alone, so the line never becomes empty.
        if (line->IsRest() || line->GetNoteCount() < 2) continue;
        line->RemoveEntry(0);
        changed = 1;
    }
    return changed;
}

// Recomputes a line's stems after its notes change. Note stems are set first, then the line's
// direction is taken from them or from the positions, and a partner line in the other voice
// overrides that. The line must hold a note and the track must have a staff.
void CKBaseTrack::UpdateNoteLineStem(CKScoreNoteLine* line, int voiceIndex) {
    if (staff == nullptr || line == nullptr || line->GetNoteCount() == 0) return;
    if (!KeepsDrumStems(*this, line)) {
        // Positions up to 5 point up and higher ones down. This is skipped in a drum layout, where
        // the stems come from the drum keys.
        for (int e = 0; e < line->GetNoteCount(); ++e)
            if (CKScoreNote* note = GetNote(line->GetNoteIndex(e))) note->stemDir = note->position > 5 ? 2 : 1;
    }
    int direction = DirectionOfNotes(*this, line);
    // Two lines sounding together need directions that depend on each other, so the line's own
    // notes no longer decide.
    if (line->crossIndex >= 0) {
        if (staff->IsHymnLayout()) direction = voiceIndex == 0 ? 1 : 2;
        else direction = CompareVoiceHeight(line, voiceIndex);
    }
    // Both fields get the same value, so readers of either one agree.
    line->stemDir = line->stemDir2 = static_cast<uint16_t>(direction);
    line->UpdateStemEnds(notes);
}

// Points the line with the lower average key down. Keys 60 and 64 against a partner with key 67
// compare 124 * 1 with 67 * 2, so 124 < 134 gives 2. Equal averages give 1.
int CKBaseTrack::CompareVoiceHeight(const CKScoreNoteLine* line, int voiceIndex) const {
    if (line == nullptr) return 1;
    const CKScoreNoteLine* partner = GetNoteLine(line->crossIndex, 1 - voiceIndex);
    // Without a partner the stored direction stands, or up when none is stored.
    if (partner == nullptr || voiceIndex < 0 || voiceIndex > 1) return line->stemDir2 != 0 ? line->stemDir2 : 1;
    // Counts only the notes it finds, so a missing one does not pull the average down.
    auto keySum = [this](const CKScoreNoteLine* l, int64_t* count) {
        int64_t sum = 0;
        *count = 0;
        for (int e = 0; e < l->GetNoteCount(); ++e) {
            if (const CKScoreNote* note = GetNote(l->GetNoteIndex(e))) {
                sum += note->key;
                ++*count;
            }
        }
        return sum;
    };
    int64_t n = 0;
    int64_t m = 0;
    const int64_t own = keySum(line, &n);
    const int64_t other = keySum(partner, &m);
    if (n == 0 || m == 0) return 1;
    // Multiplying crosswise compares the averages without division, so no fraction is lost.
    return own * m < other * n ? 2 : 1;
}

// Finds the outer staff positions and the entries holding them; on equal positions the first entry
// wins. When no note is found, the outputs are left untouched, so callers must set them
// beforehand.
void CKBaseTrack::GetNoteLinePitchRange(const CKScoreNoteLine* line, int* lowest, int* highest, int* lowestEntry,
                                        int* highestEntry) const {
    if (line == nullptr) return;
    int low = INT_MAX;
    int high = INT_MIN;
    int lowAt = -1;
    int highAt = -1;
    for (int e = 0; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
        if (note == nullptr) continue;
        if (note->position < low) {
            low = note->position;
            lowAt = e;
        }
        if (note->position > high) {
            high = note->position;
            highAt = e;
        }
    }
    if (lowAt < 0) return;
    if (lowest != nullptr) *lowest = low;
    if (highest != nullptr) *highest = high;
    if (lowestEntry != nullptr) *lowestEntry = lowAt;
    if (highestEntry != nullptr) *highestEntry = highAt;
}

// Merges the ranges of lines first up to, but not including, end. When nothing is found the result
// is 100 and -100, a lowest above the highest, which callers can use to detect an empty range.
void CKBaseTrack::GetNoteLinesPitchRange(int voiceIndex, int first, int end, int* lowest, int* highest) const {
    int low = 100;
    int high = -100;
    if (voiceIndex >= 0 && voiceIndex <= 1) {
        end = std::min<int>(end, static_cast<int>(noteLines[voiceIndex].size()));
        for (int i = std::max(first, 0); i < end; ++i) {
            // Seeded with the running range, because a line without notes leaves both values as
            // they are and so changes nothing.
            int l = low;
            int h = high;
            GetNoteLinePitchRange(noteLines[voiceIndex][i].get(), &l, &h, nullptr, nullptr);
            low = std::min(low, l);
            high = std::max(high, h);
        }
    }
    if (lowest != nullptr) *lowest = low;
    if (highest != nullptr) *highest = high;
}

// Covers grace notes first up to, but not including, end, and leaves the outputs untouched when
// there are none.
void CKBaseTrack::GetGraceNoteRange(int first, int end, int* lowest, int* highest, bool diatonic) const {
    int low = INT_MAX;
    int high = INT_MIN;
    const CKGraceNote* top = nullptr;
    end = std::min<int>(end, static_cast<int>(graceNotes.size()));
    for (int i = std::max(first, 0); i < end; ++i) {
        const CKGraceNote* grace = graceNotes[i].get();
        low = std::min<int>(low, grace->position);
        if (grace->position > high) {
            high = grace->position;
            top = grace;
        }
    }
    if (top == nullptr) return;
    if (lowest != nullptr) *lowest = low;
    // The diatonic form counts scale steps: octave 4, step 2 gives 30. Only the highest value
    // changes; the lowest remains a staff position.
    if (highest != nullptr) *highest = diatonic ? 7 * top->octave + top->step : high;
}
