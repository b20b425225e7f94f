// What happens to the mix of the synths before it leaves the engine: master equaliser, master
// compressor (parameters only), master reverb, master and speaker gain, a peak limiter, then
// device and recorder. Also holds the microphone effects, which keep parameters only.
#ifndef PLATFORM_SOUND_OUTPUT_CHAIN_H
#define PLATFORM_SOUND_OUTPUT_CHAIN_H

#include <array>
#include <memory>

#include "platform/sound/effect.h"
#include "platform/sound/equalizer_dsp.h"
#include "platform/sound/peak_limiter.h"
#include "platform/sound/recorder.h"
#include "platform/sound/reverb_dsp.h"

namespace sonteq {

class OutputChain {
public:
    explicit OutputChain(double sampleRate);
    OutputChain(const OutputChain&) = delete;
    OutputChain& operator=(const OutputChain&) = delete;

    // Null for a number outside 0..7.
    Effect* FindEffect(int number);
    Recorder& OutputRecorder() { return recorder_; }
    // The peak limiter's lowest gain since the last call.
    float TakeLimiterGain() { return limiter_.TakeLowestGain(); }

    // Audio thread: the mix in, the final output out, in place.
    void Process(float* left, float* right, int frames, float outputGain);

private:
    std::array<std::unique_ptr<Effect>, kEffectCount> effects_;
    EqualizerDsp equalizer_;
    ReverbDsp reverb_;
    PeakLimiter limiter_;
    Recorder recorder_;
    bool equalizerWasOff_ = true;
    bool reverbWasOff_ = true;
};

}  // namespace sonteq

#endif
