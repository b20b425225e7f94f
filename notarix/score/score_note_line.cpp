// Score model: one chord or rest of one voice at one time position.
#include "score/score_note_line.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "midi/score_data.h"
#include "score/score_note.h"

// Each call takes a different number, even from several threads, starting at 1. Relaxed order is
// enough because only the counter itself is shared.
uint64_t CKScoreNoteLine::NextSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Orders by pitch, then by length, so the shorter of two entries on one key comes first.
bool EntryBefore(const NoteEntry& a, const NoteEntry& b) {
    if (a.pitchKey != b.pitchKey) return a.pitchKey < b.pitchKey;
    return a.duration < b.duration;
}

// Longest chord sorted by inserts.
constexpr size_t kShortChord = 32;

}  // namespace

// The search needs entries already in order; after AppendEntry, SortEntries has to run first. The
// line's own duration is not touched.
void CKScoreNoteLine::AddEntry(int32_t noteIndex, int32_t pitchKey, int32_t duration) {
    NoteEntry entry;
    entry.noteIndex = noteIndex;
    entry.pitchKey = pitchKey;
    entry.duration = duration;
    entries.insert(std::upper_bound(entries.begin(), entries.end(), entry, EntryBefore), entry);
}

// Adds at the end without ordering, which lets a caller build a chord and sort it once.
void CKScoreNoteLine::AppendEntry(int32_t noteIndex, int32_t pitchKey, int32_t duration) {
    NoteEntry entry;
    entry.noteIndex = noteIndex;
    entry.pitchKey = pitchKey;
    entry.duration = duration;
    entries.push_back(entry);
}

// Stable, as AddEntry's inserts after their equals are; in place for a usual chord.
void CKScoreNoteLine::SortEntries() {
    if (entries.size() > kShortChord) {
        std::stable_sort(entries.begin(), entries.end(), EntryBefore);
        return;
    }
    // Everything before it is already sorted, and the rotation moves the entry into its place
    // there: keys 64, 60, 67 become 60, 64, 67.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        std::rotate(std::upper_bound(entries.begin(), it, *it, EntryBefore), it, it + 1);
}

void CKScoreNoteLine::RemoveEntry(int i) {
    if (entries.empty()) return;
    // An index outside the chord removes the nearest end: 9 in a chord of three removes the last
    // entry.
    i = std::clamp(i, 0, static_cast<int>(entries.size()) - 1);
    entries.erase(entries.begin() + i);
}

// Makes the line as long as its longest entry, as NestRestruckChordKeys needs after changing entry
// lengths. A line without entries, such as a rest, keeps its duration.
void CKScoreNoteLine::FitDurationToEntries() {
    if (entries.empty()) return;
    int32_t longest = 0;
    for (const NoteEntry& entry : entries) longest = std::max(longest, entry.duration);
    duration = longest;
}

void CKScoreNoteLine::ClearEntries() { entries.clear(); }

// The copy's entries are in order and unmatched.
void CKScoreNoteLine::CopyFrom(const CKScoreNoteLine* other) {
    // A self-copy has to stop here, since assign may not read from the vector it is filling.
    if (other == nullptr || other == this) return;
    entries.assign(other->entries.begin(), other->entries.end());
    for (NoteEntry& e : entries) e.matched = 0;
    SortEntries();
    tick = other->tick;
    duration = other->duration;
    kind = other->kind;
    flags = other->flags;
    tieIndex = other->tieIndex;
    tieCount = other->tieCount;
    valueCode = other->valueCode;
    beamGroup = other->beamGroup;
    tupletCount = other->tupletCount;
    stemTop = other->stemTop;
    stemBottom = other->stemBottom;
    stemDir = other->stemDir;
    stemDir2 = other->stemDir2;
    hasLyric = other->hasLyric;
    inMelisma = other->inMelisma;
    melismaFirst = other->melismaFirst;
    melismaLast = other->melismaLast;
    crossIndex = other->crossIndex;
    lyric = other->lyric;
    markText = other->markText;
    // Of the links, only this one is taken from the other line.
    links[1] = other->links[1];
    visible = other->visible;
}

// Saves the stem and the one beam level that RestoreBuiltStem writes back. The saved state stays,
// so restoring can be repeated.
void CKScoreNoteLine::KeepBuiltStem() { builtStem = {true, stemTop, stemBottom, stemDir, stemDir2, beamLevels[3]}; }

void CKScoreNoteLine::RestoreBuiltStem() {
    if (!builtStem.kept) return;
    stemTop = builtStem.top;
    stemBottom = builtStem.bottom;
    stemDir = builtStem.dir;
    stemDir2 = builtStem.dir2;
    beamLevels[3] = builtStem.flatBeam;
}

// Compares written value, octave shift, length and number of notes; pitches and tick may differ.
bool CKScoreNoteLine::SameShape(const CKScoreNoteLine* other) const {
    return other != nullptr && valueCode == other->valueCode && octaveShift == other->octaveShift &&
           duration == other->duration && GetNoteCount() == other->GetNoteCount();
}

// The stored words hold signed positions: below the staff they are negative.
int CKScoreNoteLine::GetStemEnd(int direction) const {
    // The cast brings the sign back: a stored 65533 reads as -3.
    return static_cast<int16_t>(direction == 1 ? stemTop : stemBottom);
}

bool CKScoreNoteLine::HasTupletFlag() const { return (flags & (kTupletA | kTupletB)) != 0; }

// A plain tuplet member counts only while its value code is below the first unbeamed one.
bool CKScoreNoteLine::UnderTupletBeam() const {
    return HasTupletFlag() || ((flags & kTupletMember) != 0 && valueCode < kFirstUnbeamedValue);
}

int CKScoreNoteLine::GetTupletSide() const {
    if (!HasTupletFlag()) return 0;
    switch (tupletBracket) {
        // An explicit bracket setting decides the side, with 2 giving 1 and 1 giving 2; setting 0
        // leaves it to the flag.
        case 2: return 1;
        case 1: return 2;
        case 0: return (flags & kTupletA) ? 2 : 1;
        default: return 0;
    }
}

void CKScoreNoteLine::UpdateStemEnds(const std::vector<std::unique_ptr<CKScoreNote>>& notes) {
    int top = INT_MIN;
    int bottom = INT_MAX;
    for (int e = 0; e < GetNoteCount(); ++e) {
        const int n = GetNoteIndex(e);
        if (n < 0 || n >= static_cast<int>(notes.size())) continue;
        top = std::max<int>(top, notes[n]->position);
        bottom = std::min<int>(bottom, notes[n]->position);
    }
    // With no valid note index the start values remain, top below bottom, and the old stem ends
    // are kept.
    if (top < bottom) return;
    stemTop = static_cast<uint16_t>(top);
    stemBottom = static_cast<uint16_t>(bottom);
}

// Stores the value code on the line and returns it; a null line gives code 0 and 0 ticks.
int32_t AssignNoteValue(const ScoreData& song, CKScoreNoteLine* line, int32_t* outTicks) {
    if (line == nullptr) {
        if (outTicks != nullptr) *outTicks = 0;
        return 0;
    }
    // The measure-rest mark may be in either word, so both are tested.
    const bool measureRest = (line->flags & kNoteLineFlagWhole) != 0 || (line->kind & kNoteLineKindWholeRest) != 0;
    const bool rest = (line->kind & kNoteLineKindRest) != 0;
    const int32_t code = song.NoteValueAt(line->tick, line->duration, rest, measureRest, outTicks);
    line->valueCode = static_cast<uint16_t>(code);
    return code;
}
