// The master reverb: a pre-delay, eight damped comb filters and four all-pass filters per
// channel (the classic Schroeder-Moorer layout), a low-pass and a high-pass on the reverberated
// part, then dry and wet gains. Settings come from the control thread through a triple buffer;
// every buffer is allocated in the constructor.
#ifndef PLATFORM_SOUND_REVERB_DSP_H
#define PLATFORM_SOUND_REVERB_DSP_H

#include <array>
#include <cstddef>
#include <vector>

#include "platform/sound/triple_buffer.h"

namespace sonteq {

class ReverbDsp {
public:
    static constexpr double kMaxPreDelayMs = 500;

    explicit ReverbDsp(double sampleRate);

    // Control thread: the effect's normalised parameter values.
    void SetValues(const std::vector<float>& values);
    // Audio thread: both channels in place.
    void Process(float* left, float* right, int frames);
    // Audio thread: silences the tail (after a bypass).
    void Reset();

private:
    static constexpr int kCombs = 8;
    static constexpr int kAllPasses = 4;

    struct Settings {
        float feedback = 0.84f;
        float damp = 0.2f;
        float wet1 = 1, wet2 = 0, dry = 1;
        int preDelay = 0;
        float lowpass = 1;   // one-pole coefficient; 1 lets everything through
        float hipass = 0;    // one-pole coefficient of the part taken away; 0 takes nothing
    };
    struct Comb {
        std::vector<float> buffer;
        size_t index = 0;
        float store = 0;
    };
    struct AllPass {
        std::vector<float> buffer;
        size_t index = 0;
    };
    struct Channel {
        std::array<Comb, kCombs> combs;
        std::array<AllPass, kAllPasses> allPasses;
        float lowpass = 0, hipass = 0;
    };

    double sampleRate_;
    TripleBuffer<Settings> settings_;
    std::vector<float> preDelay_;
    size_t preDelayIndex_ = 0;
    std::array<Channel, 2> channels_;
};

}  // namespace sonteq

#endif
