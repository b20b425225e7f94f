// The meaningful range of each size, count, step and rate the C interface takes. Values are
// clamped into it before any arithmetic, so a hostile host value cannot overflow the layout.
#ifndef NOTARIX_ENGINE_INTERFACE_RANGES_H
#define NOTARIX_ENGINE_INTERFACE_RANGES_H

#include <algorithm>
#include <cmath>
#include <optional>

namespace notarix {

// View and staff sizes in pixels.
constexpr int kMaxViewSide = 1 << 15;
// Font increments in steps of ten percent: from a fifth of a size to three times it.
constexpr int kMinFontSteps = -8;
constexpr int kMaxFontSteps = 20;
constexpr int kMaxFixedCourses = 100;
// Transpositions and capo in semitones: no more than the whole MIDI key range.
constexpr int kMaxSemitones = 127;
// Print margins lie on the page: at most its height in print units.
constexpr int kMaxPrintMargin = 3508;
constexpr int kMaxPrintStaffSteps = 100;
// Lyric and chord size rates.
constexpr float kMinSizeRate = 0.1f;
constexpr float kMaxSizeRate = 10.0f;

inline int ClampViewSide(int pixels) { return std::clamp(pixels, 0, kMaxViewSide); }
inline int ClampFontSteps(int steps) { return std::clamp(steps, kMinFontSteps, kMaxFontSteps); }
inline int ClampSemitones(int semitones) { return std::clamp(semitones, -kMaxSemitones, kMaxSemitones); }
inline int ClampPrintMargin(int units) { return std::clamp(units, 0, kMaxPrintMargin); }

// A size rate kept in its range; none for NaN, which leaves the old rate.
inline std::optional<float> ClampSizeRate(float rate) {
    if (std::isnan(rate)) return std::nullopt;
    return std::clamp(rate, kMinSizeRate, kMaxSizeRate);
}

}  // namespace notarix

#endif
