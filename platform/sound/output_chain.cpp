/*
 * Runs the mix through equaliser, reverb, gain and limiter, and hands the result to the recorder.
 * Parameters take a separate path: each Effect keeps its values, and listeners set in the
 * constructor pass those of the equaliser and the reverb to their filters.
 */
#include "platform/sound/output_chain.h"

namespace sonteq {

OutputChain::OutputChain(double sampleRate) : equalizer_(sampleRate), reverb_(sampleRate), limiter_(sampleRate) {
    for (int number = 0; number < kEffectCount; ++number) effects_[static_cast<size_t>(number)] = std::make_unique<Effect>(number);
    // The listeners capture this, so the chain must stay at its address; copying is deleted.
    effects_[kMasterEq]->SetListener([this](const std::vector<float>& values) { equalizer_.SetValues(values); });
    effects_[kMasterReverb]->SetListener([this](const std::vector<float>& values) { reverb_.SetValues(values); });
}

Effect* OutputChain::FindEffect(int number) {
    if (number < 0 || number >= kEffectCount) return nullptr;
    return effects_[static_cast<size_t>(number)].get();
}

void OutputChain::Process(float* left, float* right, int frames, float outputGain) {
    if (frames <= 0) return;
    const bool equalizerOff = effects_[kMasterEq]->Bypassed();
    if (!equalizerOff) {
        // After a bypass the history belongs to old audio and would sound as a leftover. The flag
        // starts true, so the first active block resets too.
        if (equalizerWasOff_) equalizer_.Reset();
        equalizer_.Process(left, right, frames);
    }
    equalizerWasOff_ = equalizerOff;
    const bool reverbOff = effects_[kMasterReverb]->Bypassed();
    if (!reverbOff) {
        if (reverbWasOff_) reverb_.Reset();
        reverb_.Process(left, right, frames);
    }
    reverbWasOff_ = reverbOff;
    if (outputGain != 1.0f) {
        for (int i = 0; i < frames; ++i) {
            left[i] *= outputGain;
            right[i] *= outputGain;
        }
    }
    // Must follow the gain, which can lift peaks over the ceiling again.
    limiter_.Process(left, right, frames);
    recorder_.Push(left, right, frames);
}

}  // namespace sonteq
