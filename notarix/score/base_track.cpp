// Score model: a track's lists of events, notes, grace notes, note lines, measures and marks.
#include "score/base_track.h"

#include <algorithm>

#include "score/staff_model.h"

namespace {

// Maintains the lists a track owns: it inserts notes in tick order, gathers them into note lines
// for two voices, and picks the measures to show. Note lines refer to notes by index, so inserting
// or removing a note shifts what existing lines point to. Whenever a note joins a line, the line's
// duration, stem and lyric state are brought up to date together. The visible list likewise holds
// indexes into the measures and must be rebuilt when those change.
template <typename T>
void InsertAt(std::vector<std::unique_ptr<T>>& list, int position, T* item) {
    // A position of -1, or one at or past the end, appends. Either way the list takes ownership of
    // the item.
    if (position < 0 || position >= static_cast<int>(list.size())) list.emplace_back(item);
    else list.emplace(list.begin() + position, item);
}

constexpr int kFirstRestrictedDrumGroup = 29;
constexpr int kLastRestrictedDrumGroup = 31;
// Head code that lets a second note of the same group (29, 30, 31) share a line.
constexpr int kSharedHeadOfGroup[] = {15, 20, 16};

bool IsRestrictedDrumGroup(int group) {
    return group >= kFirstRestrictedDrumGroup && group <= kLastRestrictedDrumGroup;
}

}  // namespace

CKBaseTrack::CKBaseTrack() = default;

CKBaseTrack::~CKBaseTrack() {
    ClearEvents();
    ClearNotes();
    ClearGraceNotes();
    ClearParts();
    ClearNoteLines();
    ClearSystems();
    ClearMarks();
    ClearTextMarks();
    ClearStaffMarks();
    ClearRangeMarks();
    ClearMarkerRanges();
}

void CKBaseTrack::ClearEvents() { events.clear(); }
void CKBaseTrack::ClearNotes() { notes.clear(); }
void CKBaseTrack::ClearGraceNotes() { graceNotes.clear(); }
void CKBaseTrack::ClearStaffMarks() { staffMarks.clear(); }
void CKBaseTrack::ClearRangeMarks() { rangeMarks.clear(); }
void CKBaseTrack::ClearMarkerRanges() { markerRanges.clear(); }
void CKBaseTrack::ClearTextMarks() { textMarks.clear(); }

void CKBaseTrack::ClearMarks() {
    marks.clear();
    markCopies.clear();
    sustainPedal.clear();
}

// The visible list holds indexes into parts, so both are emptied together; the range 0 to -1
// stands for no visible measure.
void CKBaseTrack::ClearParts() {
    parts.clear();
    visibleParts.clear();
    visibleStart = 0;
    visibleEnd = -1;
}

void CKBaseTrack::ClearNoteLines() {
    for (int v = 0; v < 2; ++v) {
        noteLines[v].clear();
        firstVisibleLine[v] = 0;
        visibleLineCount[v] = -1;
    }
}

void CKBaseTrack::ClearSystems() {
    systemStarts.clear();
    systemTops.clear();
    systemHeights.clear();
    systemTopPads.clear();
}

// Takes the append path when the last tick is not later, else searches for the first later note.
// With ticks 0, 240, 240, 480, a new note at 240 gets index 3, after its equals.
void CKBaseTrack::InsertNote(CKScoreNote* note) {
    if (note == nullptr) return;
    // Notes mostly come in tick order.
    auto at = !notes.empty() && notes.back()->tick <= note->tick
                  ? notes.end()
                  : std::upper_bound(notes.begin(), notes.end(), note->tick,
                                     [](int tick, const std::unique_ptr<CKScoreNote>& n) { return tick < n->tick; });
    // Must be taken before emplace, which invalidates the iterator. It is the place at insertion
    // time; a later insert in front does not update it.
    note->insertIndex = static_cast<int32_t>(at - notes.begin());
    notes.emplace(at, note);
}

void CKBaseTrack::InsertGraceNote(CKGraceNote* grace) {
    if (grace == nullptr) return;
    auto at = std::upper_bound(graceNotes.begin(), graceNotes.end(), grace->tick,
                               [](int tick, const std::unique_ptr<CKGraceNote>& g) { return tick < g->tick; });
    grace->index = static_cast<int32_t>(at - graceNotes.begin());
    graceNotes.emplace(at, grace);
}

// Erasing frees the note and moves each later one down by one index; an index out of range is
// ignored.
void CKBaseTrack::RemoveNote(int i) {
    if (i < 0 || i >= static_cast<int>(notes.size())) return;
    notes.erase(notes.begin() + i);
}

// On a drum kit the staff position stands in for the key in line entries.
int CKBaseTrack::PitchKeyOf(const CKScoreNote* note) const {
    return IsDrumKit() ? note->position : note->key;
}

// A linked lyric marks the line on any track, but its index is stored for hymn voices only, where
// the last linked note added wins.
void CKBaseTrack::UpdateLineLyric(CKScoreNoteLine* line, const CKScoreNote* note) const {
    if (note->lyricLink == 0) return;
    line->hasLyric = 1;
    if (IsHymnVoice()) line->lyric = note->lyricIndex;
}

// The arguments are checked before anything is allocated, so a bad note index or voice leaves the
// list unchanged. The line starts at the given tick, not at the note's own, and the returned
// pointer stays owned by the voice list.
CKScoreNoteLine* CKBaseTrack::CreateNoteLine(int tick, int noteIndex, int voiceIndex, int insertAt) {
    const CKScoreNote* note = GetNote(noteIndex);
    if (note == nullptr || voiceIndex < 0 || voiceIndex > 1) return nullptr;
    auto* line = new CKScoreNoteLine;
    line->kind = CKScoreNoteLine::kNotes;
    line->tick = tick;
    line->AddEntry(noteIndex, PitchKeyOf(note), note->duration);
    line->stemDir = line->stemDir2 = note->stemDir;
    line->duration = note->duration;
    UpdateNoteLineStem(line, voiceIndex);
    UpdateLineLyric(line, note);
    InsertAt(noteLines[voiceIndex], insertAt, line);
    return line;
}

void CKBaseTrack::AddNoteToLine(CKScoreNoteLine* line, int noteIndex, int voiceIndex) {
    const CKScoreNote* note = GetNote(noteIndex);
    if (line == nullptr || note == nullptr) return;
    line->AddEntry(noteIndex, PitchKeyOf(note), note->duration);
    // The longest note sets the length: a 480 note joining a 240 line makes it 480, a shorter one
    // changes nothing.
    line->duration = std::max(line->duration, note->duration);
    UpdateNoteLineStem(line, voiceIndex);
    UpdateLineLyric(line, note);
}

void CKBaseTrack::AddNotesToLine(CKScoreNoteLine* line, const std::vector<int>& noteIndexes, int voiceIndex) {
    if (line == nullptr) return;
    bool added = false;
    for (int index : noteIndexes) {
        const CKScoreNote* note = GetNote(index);
        if (note == nullptr) continue;
        line->AppendEntry(index, PitchKeyOf(note), note->duration);
        line->duration = std::max(line->duration, note->duration);
        added = true;
    }
    // When no index named an existing note, the line keeps its order and stem untouched.
    if (!added) return;
    // AppendEntry is used in the loop above so that a single sort here serves all the new entries.
    line->SortEntries();
    UpdateNoteLineStem(line, voiceIndex);
    for (int index : noteIndexes)
        if (const CKScoreNote* note = GetNote(index)) UpdateLineLyric(line, note);
}

// The line has no entries and keeps its default values, so the caller must fill it in.
CKScoreNoteLine* CKBaseTrack::InsertEmptyNoteLine(int voiceIndex, int position) {
    if (voiceIndex < 0 || voiceIndex > 1) return nullptr;
    auto* line = new CKScoreNoteLine;
    InsertAt(noteLines[voiceIndex], position, line);
    return line;
}

// More than a test: a yes may also remove an entry from the line. Only notes of groups 29 to 31 on
// a drum kit are restricted; within one group, a second note joins only with that group's shared
// head code, such as 20 for group 30.
bool CKBaseTrack::CanJoinDrumLine(CKScoreNoteLine* line, const CKScoreNote* note) {
    if (!IsDrumKit()) return true;
    if (line == nullptr || note == nullptr) return true;
    const int group = note->drumGroup;
    if (!IsRestrictedDrumGroup(group)) return true;
    for (int i = 0; i < line->GetNoteCount(); ++i) {
        const CKScoreNote* other = GetNote(line->GetNoteIndex(i));
        if (other == nullptr || !IsRestrictedDrumGroup(other->drumGroup)) continue;
        if (other->drumGroup == group) {
            if (note->drumHead == kSharedHeadOfGroup[group - kFirstRestrictedDrumGroup]) continue;
            return false;
        }
        // The higher group wins: a group 31 note displaces a group 29 entry, while a 29 is refused
        // by a 31. Returning at once matters, as the removal shifts the entries being walked.
        if (group > other->drumGroup) {
            line->RemoveEntry(i);
            return true;
        }
        return false;
    }
    return true;
}

void CKBaseTrack::RemoveNoteLine(int voiceIndex, int i) {
    if (voiceIndex < 0 || voiceIndex > 1) return;
    auto& lines = noteLines[voiceIndex];
    if (i < 0 || i >= static_cast<int>(lines.size())) return;
    using L = CKScoreNoteLine;
    const uint32_t f = lines[i]->flags;
    // The tie is mended before the erase, while i still finds both neighbours. Removing a middle
    // piece needs no change, since the pieces around it keep their start, middle or end roles.
    if (f & L::kTied) {
        if ((f & L::kTieStart) && i + 1 < static_cast<int>(lines.size())) {
            uint32_t& next = lines[i + 1]->flags;
            // Of three tied pieces, losing the first makes the second the new start; of two, the
            // one left is no longer tied.
            if (next & L::kTieMiddle) next = (next & ~L::kTieMiddle) | L::kTied | L::kTieStart;
            else if (next & L::kTieEnd) next &= ~(L::kTied | L::kTieEnd);
        }
        if ((f & L::kTieEnd) && i > 0) {
            uint32_t& prev = lines[i - 1]->flags;
            if (prev & L::kTieMiddle) prev = (prev & ~L::kTieMiddle) | L::kTied | L::kTieEnd;
            else if (prev & L::kTieStart) prev &= ~(L::kTied | L::kTieStart);
        }
    }
    lines.erase(lines.begin() + i);
}

bool CKBaseTrack::IsTabTrack() const { return (flags & (kGuitarTab | kUkuleleTab)) != 0; }

bool CKBaseTrack::IsRhythmTrack() const { return (flags & (kFixedBass | kFixedTreble)) != 0; }

// Rebuilds visibleParts and each part's visibleIndex so that they map to each other. The
// sounding-only form leaves the staff's layout counts and the merge state of the parts alone.
void CKBaseTrack::BuildVisiblePartList(bool onlySounding) {
    visibleParts.clear();
    if (!onlySounding && staff != nullptr) {
        staff->layoutCount = 0;
        staff->lyricRowCount = 1;
    }
    const bool dropSilent = !onlySounding && View().lastSleepPartDelete;
    bool soundingSeen = false;
    int next = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        CKScorePart* part = parts[i].get();
        bool shown;
        if (onlySounding) {
            shown = !part->IsSilent();
        } else if (!dropSilent) {
            shown = true;
        } else {
            // Silent measures stay until the first sounding one. For silent, sounding, silent,
            // sounding the list becomes 0, 1, 3 and the third measure gets visibleIndex -1.
            shown = !part->IsSilent() || !soundingSeen;
            if (!part->IsSilent()) soundingSeen = true;
        }
        if (!shown) {
            part->visibleIndex = -1;
            continue;
        }
        part->visibleIndex = next++;
        if (!onlySounding) ResetPartMerge(part);
        visibleParts.push_back(static_cast<int32_t>(i));
    }
}

// Needs hymn mode and hymn voices both on, and is refused for tablature and drums. The default
// voice word 0x10220 has neither 0x10 nor 0x80 set, so it answers false.
bool CKBaseTrack::IsHymnUpperVoice() const {
    if (staff == nullptr || staff->hymnOn == 0 || staff->hymnVoice == 0) return false;
    if (flags & (kGuitarTab | kUkuleleTab | kDrumKit)) return false;
    return (voice & (0x10 | 0x80)) != 0;
}

// Same conditions as the upper voice with bits 0x08 and 0x40; the masks do not overlap, so a voice
// word with bits from both answers true to both tests.
bool CKBaseTrack::IsHymnLowerVoice() const {
    if (staff == nullptr || staff->hymnOn == 0 || staff->hymnVoice == 0) return false;
    if (flags & (kGuitarTab | kUkuleleTab | kDrumKit)) return false;
    return (voice & (0x08 | 0x40)) != 0;
}
