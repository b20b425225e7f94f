// Keeps the final output under full scale: a gain that drops at once to hold a peak at the
// ceiling and recovers smoothly. Below the ceiling the signal passes unchanged.
#ifndef PLATFORM_SOUND_PEAK_LIMITER_H
#define PLATFORM_SOUND_PEAK_LIMITER_H

#include <atomic>

namespace sonteq {

class PeakLimiter {
public:
    static constexpr float kCeiling = 0.944f;  // -0.5 dBFS
    static constexpr double kReleaseSeconds = 0.08;

    explicit PeakLimiter(double sampleRate);

    // Audio thread: in place, both channels by the same gain.
    void Process(float* left, float* right, int frames);
    void Reset() { gain_ = 1.0f; }
    // Any thread: the lowest gain applied since the last call (1 when nothing was held down).
    float TakeLowestGain() { return lowest_.exchange(1.0f); }

private:
    float gain_ = 1.0f;
    std::atomic<float> lowest_{1.0f};
    float recovery_;  // share of the distance to unity gain won back per frame
};

}  // namespace sonteq

#endif
