// A key struck again while a chord holds it. Note-offs pair with note-ons in order, so the
// chord's note ends at the later strike's release and the later strike runs on to the chord's
// end. When the chord's other notes end with that later release, the two ends change places:
// the chord stays whole and the later strike lasts as it was played.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "score/base_track.h"
#include "score/score_note.h"

namespace {

// Notes this close in start time form one chord, as the note lines group them.
constexpr int kChordTicks = 4;
// Chord neighbours looked at on each side: a chord has no more keys than this.
constexpr int kChordReach = 16;

int64_t EndOf(const CKScoreNote& note) { return int64_t{note.tick} + note.duration; }

// Whether a note struck with notes[at] (another key) ends with the later release, within the
// tolerance, and none ends with the earlier one.
bool ChordEndsAt(const std::vector<std::unique_ptr<CKScoreNote>>& notes, int at, int64_t earlier, int64_t later,
                 int64_t tolerance) {
    const CKScoreNote& held = *notes[at];
    bool withLater = false;
    const int count = static_cast<int>(notes.size());
    for (int step : {-1, 1}) {
        for (int i = at + step, seen = 0; i >= 0 && i < count && seen < kChordReach; i += step, ++seen) {
            const CKScoreNote* mate = notes[i].get();
            if (mate == nullptr) continue;
            if (std::abs(int64_t{mate->tick} - held.tick) > kChordTicks) break;
            if (mate->key == held.key) continue;
            if (std::llabs(EndOf(*mate) - earlier) < tolerance) return false;
            withLater |= std::llabs(EndOf(*mate) - later) < tolerance;
        }
    }
    return withLater;
}

}  // namespace

void CKBaseTrack::NestRestruckChordNotes() {
    if (IsDrumKit()) return;
    const int64_t tolerance = std::max(GridUnit(), 1);
    std::array<int, 128> sounding;  // per key, the index of its latest note
    sounding.fill(-1);
    const int count = static_cast<int>(notes.size());
    for (int i = 0; i < count; ++i) {
        CKScoreNote* later = notes[i].get();
        if (later == nullptr) continue;
        const int key = later->key & 0x7F;
        const int previous = sounding[key];
        sounding[key] = i;
        if (previous < 0) continue;
        CKScoreNote* held = notes[previous].get();
        const int64_t heldEnd = EndOf(*held);
        const int64_t laterEnd = EndOf(*later);
        if (held->tick >= later->tick || later->tick >= heldEnd || laterEnd <= heldEnd) continue;
        if (!ChordEndsAt(notes, previous, heldEnd, laterEnd, tolerance)) continue;
        held->duration = static_cast<int32_t>(laterEnd - held->tick);
        later->duration = static_cast<int32_t>(heldEnd - later->tick);
    }
}
