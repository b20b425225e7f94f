// Whether two notes, each from its start to its end, sound together: for at least half of the
// shorter one.
#ifndef NOTARIX_SCORE_SOUND_TOGETHER_H
#define NOTARIX_SCORE_SOUND_TOGETHER_H

#include <algorithm>
#include <cstdint>

inline bool SoundTogether(int64_t startA, int64_t endA, int64_t startB, int64_t endB) {
    const int64_t shared = std::min(endA, endB) - std::max(startA, startB);
    return shared * 2 >= std::min(endA - startA, endB - startB);
}

#endif
