// Score stage: the beam levels of beamed note lines and which side keeps a partial beam.
#include <algorithm>
#include <iterator>

#include "score/base_track.h"

namespace {

// Beams per note-value code; codes from 6 (quarter) on have none.
constexpr int kBeamCountTable[6] = {3, 2, 2, 1, 1, 1};
// This is only the bit that sets a first line apart. The bit 0x10000 is left out because middle
// and last lines carry it too, and the test below would match them.
constexpr uint32_t kBeamFirst = 0x20000;
constexpr int kThirtySecondCode = 0;

// These are indexes into a line's beamLevels, not values stored there.
enum BeamLevel { kLeftStub = 0, kRightStub = 1, kSecondaryJoin = 2 };

int BeamCount(const CKScoreNoteLine* line) {
    // The cast turns a negative code into a huge number, so it fails the bounds test and yields 0
    // instead of reading before the table.
    return static_cast<size_t>(line->valueCode) < std::size(kBeamCountTable) ? kBeamCountTable[line->valueCode] : 0;
}

bool HasBothStubs(const CKScoreNoteLine* line) {
    return line->beamLevels[kLeftStub] != 0 && line->beamLevels[kRightStub] != 0;
}

void KeepLeftStub(CKScoreNoteLine* line) {
    line->beamLevels[kLeftStub] = 1;
    line->beamLevels[kRightStub] = 0;
}

void KeepRightStub(CKScoreNoteLine* line) {
    line->beamLevels[kLeftStub] = 0;
    line->beamLevels[kRightStub] = 1;
}

}  // namespace

// Compares neighbours in each beamed group and settles which side keeps a partial beam. The levels
// are edited in place, so the groups and the starting levels must be set beforehand.
int CKBaseTrack::ComputeBeamLevels() {
    for (int v = 0; v < 2; ++v) {
        int first = 0;
        int end = 0;
        VisibleLineRange(v, &first, &end);
        auto& lines = noteLines[v];
        for (int g = first; g < end; ++g) {
            if (!(lines[g]->flags & kBeamFirst)) continue;
            // A group that runs past the visible range is cut at its end, and fewer than two lines
            // leave no pair to compare.
            const int n = std::min<int>(lines[g]->beamGroup, end - g);
            if (n < 2) continue;
            const CKScorePart* part = GetPart(PartIndexOfTick(lines[g]->tick));
            const int beat = part != nullptr ? part->beatTicks : 0;
            const bool threeEight = part != nullptr && part->timeSig[0] == 8 && part->timeSig[1] == 3;
            int total = 0;
            bool hasThirtySecond = false;
            for (int k = g; k < g + n; ++k) {
                total += lines[k]->duration;
                hasThirtySecond = hasThirtySecond || lines[k]->valueCode == kThirtySecondCode;
            }
            // The split at mid-beat applies only to a group that fills exactly one beat and holds
            // a code 0 line, outside 3/8. Without a part, beat is 0 and the rule is off.
            const bool halfBeatRule = beat > 0 && total == beat && hasThirtySecond && !threeEight;
            const int halfBeat = beat / 2;
            int sum = 0;
            for (int k = g; k + 1 < g + n; ++k) {
                CKScoreNoteLine* a = lines[k].get();
                CKScoreNoteLine* b = lines[k + 1].get();
                CKScoreNoteLine* c = k + 2 < g + n ? lines[k + 2].get() : nullptr;
                sum += a->duration;
                // With a beat of 480 and eight lines of 60, the sum reaches 240 at the fourth
                // line. The secondary beam breaks there and counting restarts for the second half.
                if (halfBeatRule && sum == halfBeat) {
                    a->beamLevels[kSecondaryJoin] = 0;
                    sum = 0;
                } else {
                    const int ca = BeamCount(a);
                    const int cb = BeamCount(b);
                    if (cb < ca) {
                        if (HasBothStubs(a)) a->beamLevels[kLeftStub] = 0;
                        bool joinedLeft = false;
                        // A left neighbour with at least as many beams already carries this line's
                        // extra beam, so no right stub is needed.
                        if (k > g && BeamCount(lines[k - 1].get()) >= ca) {
                            a->beamLevels[kRightStub] = 0;
                            joinedLeft = true;
                        }
                        const bool bEndsHalf = halfBeatRule && sum + b->duration == halfBeat;
                        // For beam counts 2, 1, 2 the outer lines turn their stubs inward: a keeps
                        // the right one, c the left. This is skipped when b ends the half beat, as
                        // c then belongs to the other half.
                        if (c != nullptr && !bEndsHalf && BeamCount(c) > cb && !joinedLeft) {
                            KeepRightStub(a);
                            KeepLeftStub(c);
                        }
                    } else if (ca < cb) {
                        if (HasBothStubs(b)) b->beamLevels[kRightStub] = 0;
                        // With counts 1, 2, 2 the extra beam of b is shared with c, so its left
                        // stub goes.
                        if (c != nullptr && BeamCount(c) == cb) b->beamLevels[kLeftStub] = 0;
                    }
                }
                // This runs after the pair rules and overrides them, so that a stub doesn't point
                // across the middle of the beat.
                if (halfBeatRule && sum + b->duration == halfBeat) KeepLeftStub(b);
            }
            g += n - 1;
        }
    }
    return 0;
}
