/*
 * Scales both channels by one gain per frame, cut at once on a peak and then eased back towards 1.
 */
#include "platform/sound/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace sonteq {

PeakLimiter::PeakLimiter(double sampleRate)
    : recovery_(static_cast<float>(1.0 - std::exp(-1.0 / (std::max(sampleRate, 1.0) * kReleaseSeconds)))) {}

void PeakLimiter::Process(float* left, float* right, int frames) {
    float lowest = 1.0f;
    for (int i = 0; i < frames; ++i) {
        gain_ += (1.0f - gain_) * recovery_;
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        // With gain 1, a peak of 1.888 sets the gain to 0.5, which puts it exactly at 0.944.
        if (peak * gain_ > kCeiling) gain_ = kCeiling / peak;
        left[i] *= gain_;
        right[i] *= gain_;
        lowest = std::min(lowest, gain_);
    }
    if (lowest < 1.0f) {
        float seen = lowest_.load();
        // Retries because TakeLowestGain may swap the value meanwhile; a failed exchange reloads
        // seen.
        while (lowest < seen && !lowest_.compare_exchange_weak(seen, lowest)) {
        }
    }
}

}  // namespace sonteq
