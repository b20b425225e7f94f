// Score model: the staff's "KEY" marker in the song's chord events and the keys it names.
#include <cctype>
#include <string>

#include "score/staff_model.h"
#include "midi/chord_entries.h"
#include "midi/key_tables.h"
#include "midi/mng_code.h"
#include "midi/score_data.h"

namespace {

// Checks whether the song's first chord event is a key marker and splits its text into the
// original, male and female keys, which become key signatures.
constexpr size_t kNone = std::string::npos;

// An absent field gives 0.
int32_t KeyOf(const std::string& field, bool minor) {
    return field.empty() ? 0 : KeyNameToKeySig(field.c_str(), minor ? 1 : 0);
}

}  // namespace

bool CKStaffModel::FindKeyMarker(std::string* out) const {
    if (!scoreData || !scoreData->chords || !IsKeyMarker(*scoreData->chords, 0)) return false;
    if (out != nullptr) *out = scoreData->chords->entries.front()->text;
    return true;
}

// Outputs may be null, and they stay untouched when there is no marker.
bool CKStaffModel::ParseKeyMarker(bool* outMinor, int32_t* outOriginal, int32_t* outMale,
                                 int32_t* outFemale) const {
    std::string t;
    if (!FindKeyMarker(&t)) return false;
    std::string original, male, female;

    size_t start;
    const size_t o = t.find('O');
    if (o != kNone && o >= 1) {
        // Skips the letter and the character after it: "KEY O=Am M=Dm W=Em" gives Am, Dm and Em.
        start = o + 2;
    } else {
        const size_t equals = t.find('=');
        start = equals == kNone ? 0 : equals + 1;
    }
    size_t end = start < t.size() ? t.find(' ', start) : kNone;
    if (end == kNone) end = t.size();
    if (start < end) {
        original = t.substr(start, end - start);
        const size_t originalEnd = end;
        // The search is for a capital M, so the small m of a minor key isn't taken for the male
        // field.
        const size_t m = t.find('M', originalEnd);
        start = m != kNone && m > originalEnd ? m + 2 : originalEnd + 1;
        end = start < t.size() ? t.find(' ', start) : kNone;
        if (end == kNone && start < t.size()) end = t.find('-', start);
        // The male key counts only if a space or dash ends it, and the female key is looked for
        // after that.
        if (end != kNone && end > start) {
            male = t.substr(start, end - start);
            const size_t maleEnd = end;
            const size_t w = t.find('W', maleEnd);
            start = w != kNone && w > maleEnd ? w + 2 : maleEnd + 1;
            if (start < t.size()) female = t.substr(start);
        }
    }
    // The original key's ending decides minor for all three keys.
    const bool minor = !original.empty() && std::tolower(static_cast<unsigned char>(original.back())) == 'm';
    if (outMinor) *outMinor = minor;
    if (outOriginal) *outOriginal = KeyOf(original, minor);
    if (outMale) *outMale = KeyOf(male, minor);
    if (outFemale) *outFemale = KeyOf(female, minor);
    return true;
}
