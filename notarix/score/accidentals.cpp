// Score stage: enharmonic marks and the accidentals each note needs under the key and earlier notes.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "score/base_track.h"
#include "score/note_spelling.h"

namespace {

// Positions (value modulo 7 is the step, C = 0) in the order the signature adds them.
constexpr int kSharpOrder[7] = {10, 7, 11, 8, 5, 9, 6};
constexpr int kFlatOrder[7] = {6, 9, 5, 8, 4, 7, 3};

constexpr uint32_t kGraceMark = 0x400000;
constexpr uint32_t kEnharmonicSwap = 0x80;
constexpr uint32_t kMarkLineFlag = 0x4000;
constexpr uint32_t kDrumLayoutBit = 8;
// Compared with the whole flags value, not tested as a bit, so a note with further flags set does
// not match.
constexpr uint32_t kSilentNoteFlags = 0x200;

// Offset of a clef's positions against treble positions, modulo 7. Low bass carries +19,
// which is +12 modulo 7, so it takes the bass offset.
int ClefStepOffset(int clefCode) {
    switch (clefCode) {
        case 4: return -2;
        case 5: return -2;
        case 6: return -1;
        default: return 0;
    }
}

// C++ gives a negative remainder for a negative position, so 7 is added before the second modulo:
// -1 becomes step 6.
int StepOf(int position) { return ((position % 7) + 7) % 7; }

// A positive key counts sharps and a negative one flats. With key 1 only the first sharp counts:
// its 10 is step 3, or step 1 under a clef offset of -2.
bool InKey(int position, int key, int clefOffset) {
    if (key == 0) return false;
    const int* order = key > 0 ? kSharpOrder : kFlatOrder;
    // The tables have seven entries, so a larger key value must not run past them.
    const int count = std::min(std::abs(key), 7);
    for (int i = 0; i < count; ++i)
        if (StepOf(position) == StepOf(order[i] + clefOffset)) return true;
    return false;
}

// The last accidental seen at each staff position of the measure.
class MeasureMemory {
public:
    static constexpr int kLowest = -64;
    static constexpr int kHighest = 63;

    void Clear() { slots_.fill(0); }
    // Positions beyond the range share the slot at its edge, which keeps the index inside the
    // array.
    int& At(int position) { return slots_[std::clamp(position, kLowest, kHighest) - kLowest]; }

private:
    // 0 means that no sign has been seen at the position since the last Clear.
    std::array<int, kHighest - kLowest + 1> slots_{};
};

// Adds the sign that the measure's history asks for; never removes a spelled sign.
void Resolve(uint8_t& accidental, int& slot, int position, int key, int clefOffset) {
    const int code = accidental;
    // A sign from the spelling stands as it is and becomes the one that later notes at this
    // position are compared with.
    if (code != kAccidentalNone) {
        slot = code;
        return;
    }
    // Without an earlier sign the key signature alone decides, so nothing is added.
    if (slot == 0) return;
    const bool inKey = InKey(position, key, clefOffset);
    // After a natural, a plain note on a step the key alters needs its sharp or flat back: with
    // one sharp, F natural and then a plain F gives F sharp. On other steps the natural already
    // agrees with the key.
    if (slot == kAccidentalNatural) {
        if (key >= 1 && inKey) {
            accidental = kAccidentalSharp;
            slot = kAccidentalSharp;
        } else if (key < 0 && inKey) {
            accidental = kAccidentalFlat;
            slot = kAccidentalFlat;
        }
        return;
    }
    // In a sharp key the plain note means a single sharp, which has to be written out to cancel
    // the double one. The flat case below mirrors this.
    if (slot == kAccidentalDoubleSharp && key > 0 && inKey) {
        accidental = kAccidentalSharp;
        slot = kAccidentalSharp;
        return;
    }
    if (slot == kAccidentalDoubleFlat && key < 0 && inKey) {
        accidental = kAccidentalFlat;
        slot = kAccidentalFlat;
        return;
    }
    // The key leaves this step unaltered, so the earlier sign is cancelled: in C major, C sharp
    // and then a plain C gives a natural.
    if (!inKey) {
        accidental = kAccidentalNatural;
        slot = kAccidentalNatural;
    }
}

// Position runs on without wrapping, while step stays within 0 to 6 and carries into the octave:
// step 6 plus 1 becomes step 0 of the next octave. One correction is enough because delta is 1 or
// -1.
void MoveStep(CKScoreNote* note, int delta) {
    note->position = static_cast<int16_t>(note->position + delta);
    int step = note->step + delta;
    if (step > 6) {
        step -= 7;
        ++note->octave;
    } else if (step < 0) {
        step += 7;
        --note->octave;
    }
    note->step = static_cast<uint8_t>(step);
}

}  // namespace

// Respells the sharps at a marked tick as flats one step higher, and the flats as sharps one step
// lower, so C sharp becomes D flat. Notes with another sign or none stay as they are.
void CKBaseTrack::ApplyEnharmonicMarks() {
    // Marks attached to one note share its tick, and the first of them carries the others'
    // flags too: each tick swaps once, or a second swap would undo the first.
    std::vector<int> swappedTicks;
    for (const auto& mark : marks) {
        bool swap = (mark->flagsD & kEnharmonicSwap) != 0;
        if (swap) {
            swap = std::find(swappedTicks.begin(), swappedTicks.end(), mark->startTick) == swappedTicks.end();
            if (swap) swappedTicks.push_back(mark->startTick);
        }
        const bool flagLines = (mark->flagsD & kMarkLineFlag) != 0;
        // The line flag is independent of the swap, so a second mark on a tick that was already
        // swapped can still set it.
        if (!swap && !flagLines) continue;
        const int tick = mark->startTick;
        const CKScorePart* part = GetPart(PartIndexOfTick(tick));
        if (part == nullptr) continue;
        for (int v = 0; v < 2; ++v) {
            const int count = static_cast<int>(noteLines[v].size());
            // The part's line range is clamped to the lines that exist, so it cannot index past
            // the array.
            const int first = std::clamp(part->firstLine[v], 0, count);
            const int end = std::clamp(part->firstLine[v] + part->lineCount[v], first, count);
            for (int i = first; i < end; ++i) {
                CKScoreNoteLine* line = noteLines[v][i].get();
                // Relies on the lines of a part being in tick order.
                if (line->tick > tick) break;
                if (line->tick != tick || line->IsRest()) continue;
                if (flagLines) line->markFlag = 1;
                if (!swap) continue;
                for (int e = 0; e < line->GetNoteCount(); ++e) {
                    CKScoreNote* note = GetNote(line->GetNoteIndex(e));
                    if (note == nullptr) continue;
                    // The two cases must exclude each other, or a sharp just turned into a flat
                    // would be turned back at once.
                    if (note->accidental == kAccidentalSharp) {
                        MoveStep(note, 1);
                        note->accidental = kAccidentalFlat;
                    } else if (note->accidental == kAccidentalFlat) {
                        MoveStep(note, -1);
                        note->accidental = kAccidentalSharp;
                    }
                }
            }
        }
    }
}

// Goes through the parts in order and settles the sign of each note from its spelling, the key and
// the signs before it. Tablature tracks return before any change, so their enharmonic marks are
// not applied either.
int CKBaseTrack::ResolveAccidentals() {
    if (flags & (kGuitarTab | kUkuleleTab)) return 0;
    // Has to come first: a swap changes both position and sign, and the measure memory is looked
    // up by position.
    ApplyEnharmonicMarks();
    // With a fixed clef, ordinary notes take the clef stored in the part; grace notes use the
    // track's clef in both cases.
    const bool explicitClef = (flags & (kFixedBass | kFixedTreble)) != 0;
    const int graceClefOffset = ClefStepOffset(clef);
    MeasureMemory memory;
    for (const auto& partPtr : parts) {
        const CKScorePart* part = partPtr.get();
        if (IsDrumKit() && (part->staffLayout & kDrumLayoutBit)) continue;
        if (part->noAccidentals != 0) continue;
        // A sign holds only within its part, so each part starts with an empty memory.
        memory.Clear();
        const int key = part->keySig;
        const int noteClefOffset = ClefStepOffset(explicitClef ? part->clefs[0] : clef);
        const bool twoVoices = part->lineCount[1] > 0;
        for (int v = 0; v < 2; ++v) {
            const int count = static_cast<int>(noteLines[v].size());
            const int first = std::clamp(part->firstLine[v], 0, count);
            const int end = std::clamp(part->firstLine[v] + part->lineCount[v], first, count);
            for (int i = first; i < end; ++i) {
                const CKScoreNoteLine* line = noteLines[v][i].get();
                // A note continued by a tie gets no new sign and leaves the memory as it was.
                if (line->flags & (CKScoreNoteLine::kTieMiddle | CKScoreNoteLine::kTieEnd)) continue;
                for (int e = 0; e < line->GetNoteCount(); ++e) {
                    CKScoreNote* note = GetNote(line->GetNoteIndex(e));
                    if (note == nullptr) continue;
                    // Grace notes are resolved ahead of the note they belong to, so a sign on one
                    // of them counts for what follows at its position.
                    if (note->mark != nullptr && (note->mark->flagsA & kGraceMark) && note->firstGrace >= 0) {
                        const int graceCount = static_cast<int>(graceNotes.size());
                        // The stored range is limited to the grace notes that exist, and a
                        // negative count is taken as none.
                        const int graceFirst = std::min(note->firstGrace, graceCount);
                        const int graceEnd = std::min(graceFirst + std::max(note->graceCount, 0), graceCount);
                        for (int g = graceFirst; g < graceEnd; ++g) {
                            CKGraceNote* grace = graceNotes[g].get();
                            Resolve(grace->accidental, memory.At(grace->position), grace->position, key,
                                    graceClefOffset);
                        }
                    }
                    // The voices are processed one after the other, so the memory could hold a
                    // sign from later in the measure. The slot is therefore rebuilt from the notes
                    // of this part that start before the current one; the last match wins. The
                    // binary search and the early break need notes sorted by tick.
                    if (twoVoices) {
                        int seen = 0;
                        auto from = std::lower_bound(
                            notes.begin(), notes.end(), part->startTick,
                            [](const std::unique_ptr<CKScoreNote>& n, int tick) { return n->tick < tick; });
                        for (auto it = from; it != notes.end(); ++it) {
                            const CKScoreNote* other = it->get();
                            // Notes that start on the same tick do not count as earlier ones.
                            if (other->tick >= note->tick) break;
                            if (other->position == note->position && other->flags != kSilentNoteFlags)
                                seen = other->accidental;
                        }
                        memory.At(note->position) = seen;
                    }
                    // Notes with a cross head are not given a sign.
                    if (HasCrossHead(note)) continue;
                    Resolve(note->accidental, memory.At(note->position), note->position, key, noteClefOffset);
                }
            }
        }
    }
    return 0;
}
