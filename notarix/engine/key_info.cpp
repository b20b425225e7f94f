// Key information of the song: the staff's "KEY" marker, manual overrides and the gender key steps.
#include <cstdlib>

#include "engine/key_info.h"
#include "engine/notarix_engine.h"

namespace {

// Tonic pitch class in signed semitones from C, by key signature -7..+7.
constexpr int kMajorTonic[15] = {-1, -6, 1, -4, 3, -2, 5, 0, -5, 2, -3, 4, -1, 6, 1};
constexpr int kMinorTonic[15] = {-4, 3, -2, 5, 0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2};

// A signature outside -7..7 counts as 0. Adding 12 brings negative steps into 0..11: no
// accidentals in minor reads -3 from the table and returns 9, the key of A.
int Tonic(int signature, bool minor) {
    if (signature < -7 || signature > 7) signature = 0;
    const int t = (minor ? kMinorTonic : kMajorTonic)[signature + 7];
    return (t + 12) % 12;
}

}  // namespace

namespace notarix {

// Picks the shorter way round the octave, for inputs in 0..11. From 0 to 7 it goes down 5 instead
// of up 7; from 9 to 0 it goes up 3. At exactly six semitones the direct way is kept, 6 or -6.
int GenderDelta(int tonic, int target) {
    const int d = target - tonic;
    if (target > tonic) return d <= std::abs(d - 12) ? d : d - 12;
    return d + 12 < std::abs(d) ? d + 12 : d;
}

void ComputeKeySteps(KeyInfo* keys) {
    const bool minor = keys->mode != 0;
    const int s = Tonic(keys->songKey, minor);
    keys->maleDelta = GenderDelta(s, Tonic(keys->maleKey, minor));
    keys->femaleDelta = GenderDelta(s, Tonic(keys->femaleKey, minor));
}

}  // namespace notarix

// Later sources override earlier ones: built-in defaults, then the staff's marker, then the manual
// keys. The steps are computed last from the final keys.
void CNotarix::ComputeKeyInfo() {
    KeyInfo keys;
    keys.mode = 0;
    keys.songKey = 0;
    keys.maleKey = 5;
    keys.femaleKey = -5;
    bool minor = false;
    if (staff_ && staff_->ParseKeyMarker(&minor, &keys.songKey, &keys.maleKey, &keys.femaleKey)) {
        keys.mode = minor ? 1 : 0;
    }
    // A manual mode of -1 means no override. Otherwise mode and song key are both replaced, while
    // -10 leaves that one gender key as found.
    if (manualKeys_.mode != -1) {
        keys.mode = manualKeys_.mode;
        keys.songKey = manualKeys_.songKey;
        if (manualKeys_.maleKey != -10) keys.maleKey = manualKeys_.maleKey;
        if (manualKeys_.femaleKey != -10) keys.femaleKey = manualKeys_.femaleKey;
    }
    notarix::ComputeKeySteps(&keys);
    keys_ = keys;
}

// The values are stored, so they also apply to later ComputeKeyInfo calls; passing mode -1 lifts
// them.
void CNotarix::SetBalanceKeyManual(int mode, int songKey, int maleKey, int femaleKey) {
    manualKeys_ = ManualKeys{mode, songKey, maleKey, femaleKey};
    ComputeKeyInfo();
}
