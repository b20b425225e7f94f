// Attaching song data and marks to a built track: lyrics, marks, grace notes, tempo ranges,
// staff layouts and clef changes.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "midi/key_tables.h"
#include "midi/score_data.h"
#include "score/base_track.h"

namespace {

constexpr int kLyricLink = 5;
// How many notes after a candidate may still take a syllable or a mark.
constexpr int kNearestWindow = 10;
// How far the running start steps back behind the last attached note.
constexpr int kRunningStartBack = 15;

// Marks with this bit become grace notes in BuildGraceNotes, and they keep their own tick when
// attached to a note.
constexpr uint32_t kGraceMarkA = 0x400000;
constexpr uint32_t kPedalMarkA = ScoreMark::kPedalDown | ScoreMark::kPedalUp;
// With either bit set, a mark attaches just to notes whose key equals its value.
constexpr uint32_t kKeyBoundMarkB = 0x40 | 0x80;
// Marks with this bit are left without a note.
constexpr uint32_t kFixedMarkD = 0x200;
constexpr uint32_t kTrebleMarkC = 0x800000;
constexpr uint32_t kBassMarkC = 0x1000000;

// These two codes in rangeMarks open and close a fixed-position range; the tab ranges skip both,
// since any other code is taken as a hand position.
constexpr int kFixedRangeStart = 100;
constexpr int kFixedRangeEnd = 200;
constexpr int kFixedPosition = 3;

constexpr int kStemUp = 1;
constexpr int kStemDown = 2;

// A grace note with no note after it gets a note this long (at 120 per quarter).
constexpr int kLoneGraceTicks = 30;
constexpr uint8_t kLoneGraceVelocity = 100;

// Widened before subtracting, so ticks far apart cannot overflow an int.
int64_t Distance(int a, int b) { return std::llabs(int64_t{a} - b); }

int StemFor(int position) { return position > 5 ? kStemDown : kStemUp; }

// Adds the whole measures since the meter entry's start to its first measure. With an entry at
// 1920, 1920 ticks a measure and firstMeasure 1, tick 5000 gives 3080 / 1920 = 1, so measure 2.
// Negative ticks count as 0, and -1 means no usable meter.
int SongMeasureOfTick(const ScoreData* song, int tick) {
    if (song == nullptr || !song->meterMap) return -1;
    const MeterEntry* entry = song->meterMap->EntryAtTick(tick);
    if (entry == nullptr || entry->ticksPerMeasure <= 0) return -1;
    const int64_t m = (int64_t{std::max(tick, 0)} - entry->startTick) / entry->ticksPerMeasure + entry->firstMeasure;
    return static_cast<int>(std::clamp<int64_t>(m, INT_MIN, INT_MAX));
}

}  // namespace

// Gives each syllable of the track's verse a note that has none yet: first the earliest one still
// sounding after the syllable's tick, then a nearer one if there is any. The notes must be in tick
// order. Returns 0 when the song has no lyrics or lacks the verse.
int CKBaseTrack::AttachLyrics() {
    ScoreData* song = GetScoreData();
    if (song == nullptr || !song->lyrics) return 0;
    CKMngLyric* lyrics = song->lyrics.get();
    LyricGroup* group = lyrics->FindGroup(lyricVerse);
    if (group == nullptr) return 0;
    printLyrics = 1;
    const int count = static_cast<int>(notes.size());
    int start = 0;
    // The size is read again on each turn because splitting a syllable can lengthen the list.
    for (int k = 0; k < static_cast<int>(group->syllables.size()); ++k) {
        LyricSyllable* syllable = lyrics->GetSyllable(lyricVerse, k);
        if (syllable == nullptr) break;
        const int t = syllable->tick;
        auto free = [&](int i) { return notes[i]->lyricLink == 0; };
        int c = -1;
        for (int i = start; i < count; ++i) {
            const CKScoreNote* n = notes[i].get();
            // A note without length counts as one tick long, so a syllable exactly on its tick can
            // still take it.
            if (free(i) && int64_t{n->tick} + std::max(n->duration, 1) > t) {
                c = i;
                break;
            }
        }
        // A syllable that finds no free note keeps its own tick, and the search start stays put
        // for the next one.
        if (c < 0) continue;
        // Hops to a later free note that is as near or nearer, then looks ten notes on from there,
        // so it can travel further than one window. An equal distance goes to the later note,
        // which in a chord leads to its last free note. It ends because c only grows.
        for (bool moved = true; moved;) {
            moved = false;
            for (int j = c + 1; j < count && j <= c + kNearestWindow; ++j) {
                if (free(j) && Distance(notes[j]->tick, t) <= Distance(notes[c]->tick, t)) {
                    c = j;
                    moved = true;
                    break;
                }
            }
        }
        CKScoreNote* note = notes[c].get();
        note->lyricIndex = k;
        note->lyricLink = kLyricLink;
        // The syllable takes over the note's tick and length, so later readers see it where it was
        // attached rather than where it was written.
        syllable->tick = note->tick;
        syllable->lengthTicks = note->duration;
        syllable->noteRef = note->key;
        if (!lyrics->FitsLineLength(syllable, lyricVerse)) {
            const int pieces = lyrics->SplitSyllable(lyricVerse, k);
            // Steps over the pieces just made: with 3 pieces k grows by 2 here and by 1 in the
            // loop, so they are not attached to notes of their own.
            if (pieces > 1) k += pieces - 1;
        }
        // Stepping back lets the next syllable reach free notes that were passed over, without
        // searching from the first note again.
        start = std::max(0, c - kRunningStartBack);
    }
    return 1;
}

// Turns staff marks of value 1 or 8 into runs of parts, each reaching from its mark's part to just
// before the next run, then flags the clef changes between them. Parts before the first mark keep
// their layout.
void CKBaseTrack::ApplyStaffLayoutMarks() {
    std::vector<const StaffMark*> layoutMarks;
    for (const auto& m : staffMarks)
        if ((m->value == 1 || m->value == 8) && m->arg == 0) layoutMarks.push_back(m.get());
    if (!parts.empty()) {
        int runEnd = static_cast<int>(parts.size()) - 1;
        for (auto it = layoutMarks.rbegin(); it != layoutMarks.rend(); ++it) {
            int p = -1;
            GetPartAtTick((*it)->tick, &p, true);
            // Going backwards, a part already claimed by a later mark lies past runEnd, so of two
            // marks in one part the later one wins.
            if (p < 0 || p > runEnd) continue;
            for (int i = p; i <= runEnd; ++i) {
                parts[i]->staffLayout = static_cast<uint32_t>((*it)->value);
                parts[i]->staffLayoutArg = (*it)->arg;
            }
            const bool normal = (*it)->value == 1;
            // Extra bits tag the run's ends on top of the value: a value of 1 becomes 0x3 at the
            // first part, and 8 becomes 0x18. A run of a single part gets no end bit.
            parts[p]->staffLayout |= normal ? 0x2 : 0x10;
            if (runEnd > p) parts[runEnd]->staffLayout |= normal ? 0x4 : 0x20;
            runEnd = p - 1;
        }
        // Starting from value 8 means a first mark of 8 is no change. The first part is not
        // flagged, nor is a second mark in the same part as the one before.
        int prevValue = 8, prevArg = 0, prevPart = -1;
        for (const StaffMark* m : layoutMarks) {
            int p = -1;
            GetPartAtTick(m->tick, &p, true);
            if ((m->value != prevValue || m->arg != prevArg) && p != prevPart && p > 0) parts[p]->clefChange = 1;
            prevValue = m->value;
            prevArg = m->arg;
            prevPart = p;
        }
    }
    ApplyClefToNotes();
}

// Adds the clef's offset to the position already there, so a second run would shift the notes
// again. The stem follows the new position, and drum mapping comes last so that nothing here
// overwrites what it sets.
void CKBaseTrack::ApplyClefToNotes() {
    const int offset = ClefPositionOffset(clef);
    for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
        CKScoreNote* note = notes[i].get();
        note->position = static_cast<int16_t>(note->position + offset);
        note->stemDir = static_cast<uint16_t>(StemFor(note->position));
        if (IsDrumKit()) MapDrumNote(i);
    }
}

// The note keeps the first mark it was given; later ones add their flags to that mark but still
// point to the note themselves.
void AttachMarkToNote(ScoreMark* mark, CKScoreNote* note) {
    mark->note = note;
    if (note->mark == nullptr) {
        note->mark = mark;
    } else if (note->mark != mark) {
        note->mark->flagsA |= mark->flagsA;
        note->mark->flagsB |= mark->flagsB;
        note->mark->flagsC |= mark->flagsC;
        note->mark->flagsD |= mark->flagsD;
    }
    // A grace mark keeps its own tick, because BuildGraceNotes places the grace note there.
    if ((mark->flagsA & kGraceMarkA) == 0) {
        mark->startTick = note->tick;
        mark->noteDuration = note->duration;
    }
}

// Finds a note for each mark not excluded by its flags, then applies the ranges. The notes must be
// in tick order, both for the binary search and for the running start.
void CKBaseTrack::AttachMarksToNotes() {
    const int count = static_cast<int>(notes.size());
    int start = 0;
    for (auto& owned : marks) {
        ScoreMark* mark = owned.get();
        mark->note = nullptr;
        if (mark->flagsD & kFixedMarkD) continue;
        const int t = mark->startTick;
        if ((mark->flagsA & kPedalMarkA) != 0 && count > 0) {
            // A pedal change marks the last strike at or before it (the first strike when none is),
            // the first note of its chord: its sign is drawn at its own tick from there.
            auto at = std::upper_bound(notes.begin(), notes.end(), t, [](int tick, const auto& n) { return tick < n->tick; });
            // With strikes at 0, 480 and 480, a pedal at 500 finds index 2 and then steps back to
            // 1, the chord's first note.
            int c = at == notes.begin() ? 0 : static_cast<int>(at - notes.begin()) - 1;
            while (c > 0 && notes[c - 1]->tick == notes[c]->tick) --c;
            AttachMarkToNote(mark, notes[c].get());
            start = std::max(0, c - kRunningStartBack);
            continue;
        }
        const bool keyBound = (mark->flagsB & kKeyBoundMarkB) != 0;
        auto qualifies = [&](int i) { return !keyBound || notes[i]->key == mark->value; };
        int c = -1;
        for (int i = start; i < count; ++i) {
            const CKScoreNote* n = notes[i].get();
            // A note that ends exactly at the mark's tick no longer counts as sounding.
            if (qualifies(i) && int64_t{n->tick} + n->duration - t > 0) {
                c = i;
                break;
            }
        }
        if (c < 0) continue;
        for (bool moved = true; moved;) {
            moved = false;
            for (int j = c + 1; j < count && j <= c + kNearestWindow; ++j) {
                // The distance must shrink, so at equal distance the earlier note keeps the mark,
                // unlike with lyrics.
                if (qualifies(j) && Distance(notes[j]->tick, t) < Distance(notes[c]->tick, t)) {
                    c = j;
                    moved = true;
                    break;
                }
            }
        }
        AttachMarkToNote(mark, notes[c].get());
        start = std::max(0, c - kRunningStartBack);
    }
    if (IsTabTrack()) ApplyTabRanges();
    ApplyFixedPositionRanges();
}

// Walks marks and notes from the end together, so each note takes the code of the last mark at or
// before it and is written once. With code 2 at 0 and code 5 at 960, a note at 480 gets 2 and one
// at 1000 gets 5. Both lists must be in tick order.
void CKBaseTrack::ApplyTabRanges() {
    int n = static_cast<int>(notes.size()) - 1;
    for (auto it = rangeMarks.rbegin(); it != rangeMarks.rend(); ++it) {
        const RangeMark* mark = it->get();
        if (mark->code == kFixedRangeStart || mark->code == kFixedRangeEnd) continue;
        for (; n >= 0 && notes[n]->tick >= mark->tick; --n) notes[n]->tabHandPosition = mark->code;
    }
}

// Must come after ApplyClefToNotes, which would add the clef's offset to the fixed positions.
void CKBaseTrack::ApplyFixedPositionRanges() {
    for (size_t i = 0; i < rangeMarks.size(); ++i) {
        if (rangeMarks[i]->code != kFixedRangeStart) continue;
        size_t j = i + 1;
        while (j < rangeMarks.size() && rangeMarks[j]->code != kFixedRangeEnd) ++j;
        // Without a closing code after this start there is none for later starts either, so the
        // search can stop.
        if (j == rangeMarks.size()) break;
        const int from = rangeMarks[i]->tick;
        const int to = rangeMarks[j]->tick;
        for (auto& note : notes) {
            // Notes on either end tick belong to the range.
            if (note->tick < from || note->tick > to) continue;
            note->position = kFixedPosition;
            note->fixedPosition = 1;
            note->stemDir = kStemUp;
        }
    }
}

// Makes a grace note from each grace mark with a value, then ties each one to the first note at or
// after its tick and derives its length, spelling and staff position from there.
void CKBaseTrack::BuildGraceNotes(int, int transposeBy) {
    if (IsDrumKit() || marks.empty()) return;
    const ScoreData* song = GetScoreData();
    for (const auto& mark : marks) {
        if ((mark->flagsA & kGraceMarkA) == 0 || mark->value == 0) continue;
        auto* grace = new CKGraceNote;
        grace->key = static_cast<uint8_t>(std::clamp(mark->value + transposeBy, 0, 127));
        grace->tick = mark->startTick;
        grace->time = song != nullptr ? song->TickToTime(grace->tick) : 0;
        InsertGraceNote(grace);
    }
    // Numbered once all are in, since an insertion can shift the ones behind it.
    for (size_t g = 0; g < graceNotes.size(); ++g) graceNotes[g]->index = static_cast<int32_t>(g);

    const int offset = ClefPositionOffset(clef);
    size_t n = 0;
    for (size_t g = 0; g < graceNotes.size(); ++g) {
        CKGraceNote* grace = graceNotes[g].get();
        const CKGraceNote* next = g + 1 < graceNotes.size() ? graceNotes[g + 1].get() : nullptr;
        while (n < notes.size() && notes[n]->tick < grace->tick) ++n;
        if (n == notes.size()) {
            // No note follows, so one is made at the grace note's own tick. Every existing note is
            // earlier, which is why it is then found at the end of the list.
            auto* note = new CKScoreNote;
            note->key = grace->key;
            note->tick = grace->tick;
            note->duration = ScaleTicks(kLoneGraceTicks);
            note->velocity = kLoneGraceVelocity;
            note->flags = CKScoreNote::kFromEventPair | CKScoreNote::kSounding;
            note->time = grace->time;
            int keySigValue = 0, keyModeValue = 0;
            KeySigAt(std::max(0, note->tick + note->duration - 1), transposeBy, &keySigValue, &keyModeValue);
            note->SetPitch(keySigValue, spellShift, keyModeValue);
            InsertNote(note);
            n = notes.size() - 1;
        }
        CKScoreNote* note = notes[n].get();
        // A negative firstGrace means none yet. Grace notes come in index order, so firstGrace and
        // graceCount together describe one unbroken run.
        note->firstGrace = note->firstGrace < 0 ? grace->index : std::min(note->firstGrace, grace->index);
        ++note->graceCount;
        // Lasts until the next grace note if that comes before the main note, else until the main
        // note: grace notes at 900 and 930 before a note at 960 last 30 ticks each.
        const int64_t duration = next != nullptr && note->tick > next->tick ? int64_t{next->tick} - grace->tick
                                                                            : int64_t{note->tick} - grace->tick;
        grace->duration = static_cast<int32_t>(std::clamp<int64_t>(duration, INT_MIN, INT_MAX));
        grace->valueIndex = 0;
        if (song != nullptr)
            for (int code = kNoteValueCount - 1; code >= 0; --code)
                if (song->noteValueTicks[code] <= grace->duration) {
                    // The highest code whose ticks fit into the length; 0 stays when none does.
                    grace->valueIndex = static_cast<int16_t>(code);
                    break;
                }
        int keySigValue = 0, keyModeValue = 0;
        // The key signature is read at the main note's last tick, as for a note made above, and in
        // 64 bits so that a late note cannot overflow.
        KeySigAt(std::max(0, static_cast<int>(std::min<int64_t>(int64_t{note->tick} + note->duration - 1, INT_MAX))),
                 transposeBy, &keySigValue, &keyModeValue);
        if (keySigValue < 0) grace->SpellFlatKey(keySigValue);
        else grace->SpellSharpKey(keySigValue == -100 ? 0 : keySigValue);
        // Seven staff steps make an octave: octave 5, step 2 gives 37 before the clef's offset.
        grace->position = static_cast<int16_t>(7 * grace->octave + grace->step + offset);
    }
}

int CKBaseTrack::AttachTempoMarks() {
    const ScoreData* song = GetScoreData();
    if (song == nullptr || !song->tempoMap || song->tempoMap->entries.empty()) return 0;
    if (parts.empty()) return 1;
    const int last = static_cast<int>(parts.size()) - 1;
    const int end = visibleEnd < 0 ? last : std::min(visibleEnd, last);
    // Cleared first, so that a repeated call does not add to old counts.
    for (int i = std::max(visibleStart, 0); i <= end; ++i) parts[i]->tempoCount = 0;
    const auto& entries = song->tempoMap->entries;
    for (int j = 0; j < static_cast<int>(entries.size()); ++j) {
        const int m = SongMeasureOfTick(song, entries[j]->startTick);
        if (m < visibleStart) continue;
        if (m > end) return 1;
        if (m == end) return 0;
        CKScorePart* part = parts[m].get();
        if (part->tempoCount == 0) {
            // A part records its tempo entries as a first index and a count: entries 3 and 4 in
            // one measure give 3 and 2.
            part->tempoFirst = j;
            part->tempoCount = 1;
        } else if (j == part->tempoFirst + part->tempoCount) {
            ++part->tempoCount;
        }
    }
    return 1;
}

void CKBaseTrack::ApplyClefChangeMarks() {
    if (markCopies.empty()) return;
    // Wipes the flags set by ApplyStaffLayoutMarks as well, so that one has to run earlier;
    // without mark copies they stay.
    for (auto& part : parts) part->clefChange = 0;
    auto applyRange = [&](uint32_t wordC, int from, int to) {
        const bool toEnd = to < 0;
        const int bound = toEnd ? INT_MAX : to;
        const auto& lines = noteLines[0];
        auto markSystemStart = [&](int tick) {
            for (size_t i = 0; i < lines.size(); ++i) {
                // Takes the first line of voice 0 at or after the tick, and flags a clef change if
                // that line stands exactly at the start of a system other than the first.
                if (lines[i]->tick < tick) continue;
                const int p = FindPartOfNoteLine(0, static_cast<int>(i), false);
                if (p < 0 || systemStarts.empty()) return;
                const int system = GetSystemOfPart(p);
                if (system <= 0) return;
                CKScorePart* first = GetVisiblePart(GetSystemStartPart(p));
                if (first == nullptr || first->startTick != lines[i]->tick) return;
                first->clefChange = 1;
                first->clefChangeWidth = 2 * GetLineSpace();
                return;
            }
        };
        markSystemStart(from);
        if (!toEnd) markSystemStart(to);
        int startPart = -1;
        GetPartAtTick(from, &startPart, true);
        if (startPart < 0) return;
        const bool treble = (wordC & kTrebleMarkC) != 0;
        for (int i = startPart; i < static_cast<int>(parts.size()); ++i) {
            CKScorePart* part = parts[i].get();
            // A part is judged by its start tick, from inclusive and bound exclusive: with from at
            // 1000, a part starting at 0 keeps its clefs and one starting at 1920 changes.
            if (part->startTick < from || part->startTick >= bound) continue;
            part->clefs[0] = treble ? 1 : 4;
            part->clefs[1] = 4;
            part->clefExtra = 0;
        }
    };
    // Clef marks work in pairs: the first opens a range and sets its clef, the second just closes
    // it, whatever its own bits. Of three marks, the third opens a range that runs to the end of
    // the track.
    const ScoreMark* open = nullptr;
    for (const auto& mark : markCopies) {
        if ((mark->flagsC & (kTrebleMarkC | kBassMarkC)) == 0) continue;
        if (open == nullptr) {
            open = mark.get();
            continue;
        }
        applyRange(open->flagsC, open->startTick, mark->startTick);
        open = nullptr;
    }
    if (open != nullptr) applyRange(open->flagsC, open->startTick, -1);
}
