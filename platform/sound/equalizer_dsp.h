// The master equaliser: up to 32 peaking bands in series and an output gain. Coefficients are
// computed by SetValues on the control thread and reach Process through a triple buffer.
#ifndef PLATFORM_SOUND_EQUALIZER_DSP_H
#define PLATFORM_SOUND_EQUALIZER_DSP_H

#include <array>
#include <vector>

#include "platform/sound/effect_params.h"
#include "platform/sound/triple_buffer.h"

namespace sonteq {

class EqualizerDsp {
public:
    explicit EqualizerDsp(double sampleRate) : sampleRate_(sampleRate) {}

    // Control thread: the effect's normalised parameter values.
    void SetValues(const std::vector<float>& values);
    // Audio thread: filters both channels in place.
    void Process(float* left, float* right, int frames);
    // Audio thread: forgets the filters' history (after a bypass).
    void Reset();

private:
    struct Biquad {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct Settings {
        int bandCount = 0;
        float gain = 1;
        std::array<Biquad, kEqBands> bands;
    };
    struct State {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    double sampleRate_;
    TripleBuffer<Settings> settings_;
    std::array<std::array<State, kEqBands>, 2> state_{};
};

}  // namespace sonteq

#endif
