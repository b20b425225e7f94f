// Key information of the song: the "KEY" marker, manual overrides and the gender key steps.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/key_info.h"
#include "engine/notarix_engine.h"
#include "midi/mng_code.h"

namespace {

// Tonic pitch class in signed semitones from C, by key signature -7..+7.
constexpr int kMajorTonic[15] = {-1, -6, 1, -4, 3, -2, 5, 0, -5, 2, -3, 4, -1, 6, 1};
constexpr int kMinorTonic[15] = {-4, 3, -2, 5, 0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2};

struct KeyName {
    const char* name;
    int signature;
};
constexpr KeyName kMajorKeys[] = {{"C", 0},   {"G", 1},   {"D", 2},   {"A", 3},   {"E", 4},
                                  {"B", 5},   {"F#", 6},  {"C#", 7},  {"F", -1},  {"Bb", -2},
                                  {"Eb", -3}, {"Ab", -4}, {"Db", -5}, {"Gb", -6}, {"Cb", -7}};
constexpr KeyName kMinorKeys[] = {{"A", 0},   {"E", 1},   {"B", 2},   {"F#", 3},  {"C#", 4},
                                  {"G#", 5},  {"D#", 6},  {"A#", 7},  {"D", -1},  {"G", -2},
                                  {"C", -3},  {"F", -4},  {"Bb", -5}, {"Eb", -6}, {"Ab", -7}};

bool SignatureOf(std::string_view name, int* signature, bool* minor) {
    bool isMinor = name.size() > 1 && name.back() == 'm';
    if (isMinor) name.remove_suffix(1);
    for (const KeyName& k : isMinor ? kMinorKeys : kMajorKeys) {
        if (name == k.name) {
            *signature = k.signature;
            *minor = isMinor;
            return true;
        }
    }
    return false;
}

int Tonic(int signature, bool minor) {
    if (signature < -7 || signature > 7) signature = 0;
    const int t = (minor ? kMinorTonic : kMajorTonic)[signature + 7];
    return (t + 12) % 12;
}

}  // namespace

namespace notarix {

bool ParseKeyMarker(const std::string& text, KeyInfo* keys) {
    if (text.compare(0, 3, "KEY") != 0) return false;
    size_t pos = 3;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view token(text.data() + pos, end - pos);
        pos = end;
        if (token.empty()) continue;
        char field = token[0];
        std::string_view value;
        if (field == '=') {
            field = 'O';
            value = token.substr(1);
        } else if (token.size() > 2 && (token[1] == ':' || token[1] == '=')) {
            value = token.substr(2);
        } else {
            continue;
        }
        int signature = 0;
        bool minor = false;
        if (!SignatureOf(value, &signature, &minor)) continue;
        if (field == 'O') {
            keys->songKey = signature;
            keys->mode = minor ? 1 : 0;
        } else if (field == 'M') {
            keys->maleKey = signature;
        } else if (field == 'W') {
            keys->femaleKey = signature;
        }
    }
    return true;
}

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

void CNotarix::ComputeKeyInfo() {
    KeyInfo keys;
    keys.mode = 0;
    keys.songKey = 0;
    keys.maleKey = 5;
    keys.femaleKey = -5;
    if (staff_ && staff_->scoreData && staff_->scoreData->chords) {
        for (const auto& entry : staff_->scoreData->chords->entries) {
            if (entry && entry->text.compare(0, 3, "KEY") == 0) {
                notarix::ParseKeyMarker(entry->text, &keys);
                break;
            }
        }
    }
    if (manualKeys_.mode != -1) {
        keys.mode = manualKeys_.mode;
        keys.songKey = manualKeys_.songKey;
        if (manualKeys_.maleKey != -10) keys.maleKey = manualKeys_.maleKey;
        if (manualKeys_.femaleKey != -10) keys.femaleKey = manualKeys_.femaleKey;
    }
    notarix::ComputeKeySteps(&keys);
    keys_ = keys;
}

void CNotarix::SetBalanceKeyManual(int mode, int songKey, int maleKey, int femaleKey) {
    manualKeys_ = ManualKeys{mode, songKey, maleKey, femaleKey};
    ComputeKeyInfo();
}
