// Separating voices: notes that keep sounding past a later line's start, and a song file's
// second-voice notes, go to the second voice.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "midi/score_data.h"
#include "score/staff_model.h"
#include "score/base_track.h"

namespace {

// Moves entries of a first-voice line (from the given entry down to the lowest, or only the
// listed ones) into one new second-voice line at a tick.
class VoiceMover {
public:
    VoiceMover(CKBaseTrack& track, int tick) : track_(track), tick_(tick) {}

    void Move(CKScoreNoteLine* from, int entry, bool keepNote) {
        const int noteIndex = from->GetNoteIndex(entry);
        from->RemoveEntry(entry);
        if (keepNote) return;
        if (line_ == nullptr) {
            const int from = track_.LineRangeBegin(1);
            const int insertAt = track_.TickOrderPosition(1, tick_, from, track_.LineRangeEnd(1));
            line_ = track_.CreateNoteLine(tick_, noteIndex, 1, insertAt);
            if (line_ != nullptr) track_.AdjustLineRange(1, 1);
        } else {
            track_.AddNoteToLine(line_, noteIndex, 1);
        }
    }

private:
    CKBaseTrack& track_;
    const int tick_;
    CKScoreNoteLine* line_ = nullptr;
};

// Whether a length lies nearer a multiple of the triplet of the grid unit than a multiple of
// the unit itself.
bool NearerTriplet(int64_t length, int unit) {
    if (unit < 1 || length < 1) return false;
    const int64_t straight = length % unit;
    const int64_t straightError = 3 * std::min(straight, unit - straight);
    const int64_t triplet = 3 * length % (4 * int64_t{unit});
    const int64_t tripletError = std::min(triplet, 4 * int64_t{unit} - triplet);
    return tripletError < straightError;
}

// Whether the line sounds on at least the window past the bar line after its start.
bool CrossesBarline(const ScoreData* song, const CKScoreNoteLine& line, int window) {
    if (song == nullptr || !song->meterMap || line.tick < 0) return false;
    int32_t measureStart = 0;
    int32_t perMeasure = 0;
    if (song->meterMap->GetMeasureAt(line.tick, &measureStart, &perMeasure, nullptr, nullptr) < 0 || perMeasure < 1)
        return false;
    return int64_t{line.tick} + line.duration >= int64_t{measureStart} + perMeasure + window;
}

// Whether every note of the chord sounds until the later line ends, within the tolerance, or longer.
bool HeldThrough(const CKScoreNoteLine& chord, const CKScoreNoteLine& later, int tolerance) {
    const int64_t laterEnd = int64_t{later.tick} + later.duration;
    for (const NoteEntry& entry : chord.entries)
        if (int64_t{chord.tick} + entry.duration + tolerance < laterEnd) return false;
    return chord.GetNoteCount() > 0;
}

}  // namespace

int CKBaseTrack::SeparateVoices() {
    if (IsDrumKit()) return 0;
    const int unit = GridUnit();
    const bool hymnLayout = staff != nullptr && staff->IsHymnLayout();
    const int window = hymnLayout ? unit * 3 / 2 : 2 * unit;
    const bool hymnVoice = IsHymnVoice();
    const ScoreData* song = GetScoreData();
    NestRestruckChordKeys();
    auto& lines = noteLines[0];
    const int end = LineRangeEnd(0);
    // Lines that move out of the first voice leave a gap until the scan is over.
    int removed = 0;
    std::vector<bool> sustains;  // per entry of the line being compared, reused
    // Where what moved to the second voice ends, and where the last chord moved there whole
    // ends. A chord moves whole only once the second voice is free, and until it ends no other
    // line joins that voice, so that neither is cut short there.
    int64_t secondVoiceUntil = INT64_MIN;
    int64_t secondVoiceHeldUntil = INT64_MIN;
    for (int i = LineRangeBegin(0); i < end; ++i) {
        CKScoreNoteLine* a = lines[i].get();
        if (a == nullptr) continue;
        int j = i + 1;
        while (j < end) {
            CKScoreNoteLine* b = lines[j].get();
            if (b == nullptr) {
                ++j;
                continue;
            }
            if (int64_t{a->tick} + a->duration - b->tick < 0) break;
            const int notesInA = a->GetNoteCount();
            int sustaining = 0;
            bool topSustains = false;
            int64_t lastSustain = 0;
            sustains.assign(static_cast<size_t>(std::max(notesInA, 0)), false);
            for (int e = 0; e < notesInA; ++e) {
                const CKScoreNote* note = GetNote(a->GetNoteIndex(e));
                if (note == nullptr) continue;
                lastSustain = int64_t{a->entries[e].duration} - (int64_t{b->tick} - a->tick);
                sustains[e] = lastSustain >= window || MarkOfVelocity(note->velocity) == VelocityMark::kSecondVoice;
                if (sustains[e]) ++sustaining;
                if (hymnLayout && e == notesInA - 1) topSustains = sustains[e];
            }
            const bool secondVoiceFree = int64_t{a->tick} + window > secondVoiceHeldUntil;
            if (notesInA > 1 && !topSustains) {
                if (sustaining > 0 && sustaining < notesInA && secondVoiceFree) {
                    VoiceMover mover(*this, a->tick);
                    for (int e = notesInA - 1; e >= 0; --e) {
                        if (!sustains[e]) continue;
                        secondVoiceUntil = std::max(secondVoiceUntil, int64_t{a->tick} + a->entries[e].duration);
                        mover.Move(a, e, hymnVoice);
                    }
                    // What stays was struck with the held notes and is written as if they were
                    // not there: it keeps its own length, unless that length reads as a swung
                    // triplet value (then the held length, so that no triplet is made of it).
                    const int32_t held = a->duration;
                    a->FitDurationToEntries();
                    if (NearerTriplet(a->duration, unit)) a->duration = held;
                    UpdateNoteLineStem(a, 0);
                } else if (sustaining == notesInA && !hymnLayout && !hymnVoice && HeldThrough(*a, *b, window) &&
                           CrossesBarline(song, *a, window)) {
                    // A chord held across the bar line through the next line sounds under it:
                    // the chord goes whole to the second voice, so that it is written across
                    // the bar line and not clipped before it.
                    if (int64_t{a->tick} + window > secondVoiceUntil) {
                        secondVoiceHeldUntil = std::max(secondVoiceUntil, int64_t{a->tick} + a->duration);
                        secondVoiceUntil = secondVoiceHeldUntil;
                        VoiceMover mover(*this, a->tick);
                        for (int e = notesInA - 1; e >= 0; --e) mover.Move(a, e, false);
                        lines[i].reset();
                        ++removed;
                    } else if (int64_t{b->tick} + window > secondVoiceUntil) {
                        // The second voice still sounds where the chord starts but is free
                        // where the next line starts: that line goes there, and the chord stays
                        // whole here. Later lines under the chord are looked at the same way.
                        secondVoiceUntil = std::max(secondVoiceUntil, int64_t{b->tick} + b->duration);
                        VoiceMover mover(*this, b->tick);
                        for (int e = b->GetNoteCount() - 1; e >= 0; --e) mover.Move(b, e, false);
                        lines[j].reset();
                        ++removed;
                        ++j;
                        continue;
                    }
                }
                break;
            }
            if (lastSustain < window || int64_t{b->tick} + window <= secondVoiceHeldUntil) {
                ++j;
                continue;
            }
            if (topSustains) {
                VoiceMover mover(*this, a->tick);
                for (int e = a->GetNoteCount() - 2; e >= 0; --e) mover.Move(a, e, hymnVoice);
                UpdateNoteLineStem(a, 0);
            }
            secondVoiceUntil = std::max(secondVoiceUntil, int64_t{b->tick} + b->duration);
            VoiceMover mover(*this, b->tick);
            for (int e = b->GetNoteCount() - 1; e >= 0; --e) mover.Move(b, e, hymnVoice);
            lines[j].reset();
            ++removed;
            ++j;
        }
    }
    if (removed > 0) {
        lines.erase(std::remove(lines.begin() + LineRangeBegin(0), lines.begin() + end, nullptr), lines.begin() + end);
        AdjustLineRange(0, -removed);
    }
    const int rangeEnd = LineRangeEnd(0);
    if (rangeEnd > LineRangeBegin(0) && !hymnVoice) {
        CKScoreNoteLine* last = lines[rangeEnd - 1].get();
        VoiceMover mover(*this, last->tick);
        for (int e = last->GetNoteCount() - 1; e >= 0; --e) {
            const CKScoreNote* note = GetNote(last->GetNoteIndex(e));
            if (note != nullptr && MarkOfVelocity(note->velocity) == VelocityMark::kSecondVoice)
                mover.Move(last, e, false);
        }
        // A line whose every note moved is gone from the first voice.
        if (last->GetNoteCount() == 0) {
            RemoveNoteLine(0, rangeEnd - 1);
            AdjustLineRange(0, -1);
        } else {
            UpdateNoteLineStem(last, 0);
        }
    }
    return 0;
}
