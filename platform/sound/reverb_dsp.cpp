/*
 * Adds a reverberated signal to a stereo block in place. SetValues turns normalised parameters
 * into coefficients and publishes them as one Settings; Process picks up the newest set once per
 * block. Each sample is summed to mono, delayed, and sent through each channel's parallel combs,
 * then its all-passes in series and two filters. The two results are finally mixed across both
 * sides with the dry signal.
 */
#include "platform/sound/reverb_dsp.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/effect_params.h"

namespace sonteq {

namespace {

// Delay lengths in samples at 44.1 kHz; the right channel's are longer by the spread.
constexpr std::array<int, 8> kCombTuning = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> kAllPassTuning = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
constexpr float kInputGain = 0.015f;
constexpr float kAllPassFeedback = 0.5f;
// Full wet (0 dB) is the reverberated part at twice the comb sum.
constexpr double kWetScale = 2.0;

// Turns vanishing values into exact zero, so a fading tail does not linger in denormal numbers,
// which many processors handle slowly.
float Flush(float value) { return std::fabs(value) < 1e-20f ? 0.0f : value; }

// Gives the coefficient a in y += a * (x - y): 1000 Hz at 44100 Hz gives about 0.133. The clamp
// holds the cut-off between 1 Hz and just under half the sample rate.
double OnePole(double hz, double sampleRate) {
    return 1.0 - std::exp(-2.0 * M_PI * std::clamp(hz, 1.0, 0.49 * sampleRate) / sampleRate);
}

}  // namespace

ReverbDsp::ReverbDsp(double sampleRate) : sampleRate_(sampleRate) {
    // Keeps delay times equal at other rates: at 48000 Hz the first comb has 1214 samples on the
    // left and 1239 on the right.
    const double scale = sampleRate / 44100.0;
    for (size_t c = 0; c < channels_.size(); ++c) {
        const int spread = c == 0 ? 0 : kStereoSpread;
        for (size_t i = 0; i < kCombs; ++i)
            channels_[c].combs[i].buffer.assign(static_cast<size_t>(std::max(1.0, (kCombTuning[i] + spread) * scale)), 0.0f);
        for (size_t i = 0; i < kAllPasses; ++i)
            channels_[c].allPasses[i].buffer.assign(static_cast<size_t>(std::max(1.0, (kAllPassTuning[i] + spread) * scale)), 0.0f);
    }
    // One slot more than the longest delay, 22051 at 44.1 kHz, so that a full 500 ms delay does
    // not land on the slot just written.
    preDelay_.assign(static_cast<size_t>(kMaxPreDelayMs * sampleRate / 1000.0) + 1, 0.0f);
}

void ReverbDsp::SetValues(const std::vector<float>& values) {
    const std::vector<ParamDef>& params = ParamsOf(EffectKind::kReverb);
    // A list of the wrong length leaves the earlier settings in force.
    if (values.size() != params.size()) return;
    auto n = [&](int index) { return std::clamp(static_cast<double>(values[static_cast<size_t>(index)]), 0.0, 1.0); };
    auto display = [&](int index) { return DisplayValue(params[static_cast<size_t>(index)], values[static_cast<size_t>(index)]); };
    Settings s;
    // Feedback runs from 0.7 to 0.98; staying below 1 is what makes the combs die away.
    s.feedback = static_cast<float>(0.7 + 0.28 * n(kRoomSize));
    s.damp = static_cast<float>(0.4 * n(kDamping));
    const double wet = kWetScale * std::pow(10.0, display(kWet) / 20.0);
    // Width moves the wet signal between the own and the opposite side while wet1 + wet2 stays
    // equal to wet. At 0 dB wet is 2: width 1 gives 2 and 0, width 0.5 gives 1.5 and 0.5, width 0
    // gives 1 and 1, which is mono.
    const double width = n(kStereoWidth);
    s.wet1 = static_cast<float>(wet * (width / 2 + 0.5));
    s.wet2 = static_cast<float>(wet * (1 - width) / 2);
    s.dry = static_cast<float>(std::pow(10.0, display(kDry) / 20.0));
    s.preDelay = std::clamp(static_cast<int>(std::lround(display(kInitialDelay) * sampleRate_ / 1000.0)), 0,
                            static_cast<int>(preDelay_.size()) - 1);
    const double lowpassHz = display(kLowpass);
    s.lowpass = lowpassHz >= 0.45 * sampleRate_ ? 1.0f : static_cast<float>(OnePole(std::max(lowpassHz, 50.0), sampleRate_));
    // The high-pass runs over three decades from 20 Hz, where a reverb's cut-off is useful.
    s.hipass = n(kHipass) <= 0 ? 0.0f : static_cast<float>(OnePole(20.0 * std::pow(1000.0, n(kHipass)), sampleRate_));
    settings_.Write(s);
}

void ReverbDsp::Reset() {
    // The indices stay where they are: in silent buffers the position makes no difference.
    std::fill(preDelay_.begin(), preDelay_.end(), 0.0f);
    for (Channel& channel : channels_) {
        for (Comb& comb : channel.combs) {
            std::fill(comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.store = 0;
        }
        for (AllPass& pass : channel.allPasses) std::fill(pass.buffer.begin(), pass.buffer.end(), 0.0f);
        channel.lowpass = channel.hipass = 0;
    }
}

void ReverbDsp::Process(float* left, float* right, int frames) {
    settings_.Update();
    const Settings& s = settings_.Current();
    const size_t delaySize = preDelay_.size();
    for (int i = 0; i < frames; ++i) {
        preDelay_[preDelayIndex_] = (left[i] + right[i]) * kInputGain;
        // The slot was written just above, so a delay of 0 reads the current sample. Adding
        // delaySize first keeps the unsigned sum from wrapping: size 22051, index 3 and delay 10
        // read slot 22044.
        const size_t readIndex = (preDelayIndex_ + delaySize - static_cast<size_t>(s.preDelay)) % delaySize;
        const float input = preDelay_[readIndex];
        preDelayIndex_ = (preDelayIndex_ + 1) % delaySize;

        float out[2];
        for (size_t c = 0; c < 2; ++c) {
            Channel& channel = channels_[c];
            float sum = 0;
            for (Comb& comb : channel.combs) {
                const float value = comb.buffer[comb.index];
                // A low-pass inside the feedback loop: with more damping, high frequencies fade
                // sooner on each pass.
                comb.store = Flush(value * (1 - s.damp) + comb.store * s.damp);
                comb.buffer[comb.index] = input + comb.store * s.feedback;
                if (++comb.index == comb.buffer.size()) comb.index = 0;
                sum += value;
            }
            for (AllPass& pass : channel.allPasses) {
                const float held = pass.buffer[pass.index];
                // From an empty buffer an impulse of 1 leaves as -1, then returns after each
                // buffer length as 1, 0.5, 0.25 and so on.
                pass.buffer[pass.index] = Flush(sum + held * kAllPassFeedback);
                if (++pass.index == pass.buffer.size()) pass.index = 0;
                sum = held - sum;
            }
            channel.lowpass = Flush(channel.lowpass + s.lowpass * (sum - channel.lowpass));
            // This state follows the slow part of the signal; subtracting it below leaves the
            // high-pass output.
            channel.hipass = Flush(channel.hipass + s.hipass * (channel.lowpass - channel.hipass));
            out[c] = channel.lowpass - channel.hipass;
        }
        const float dryLeft = left[i], dryRight = right[i];
        left[i] = out[0] * s.wet1 + out[1] * s.wet2 + dryLeft * s.dry;
        right[i] = out[1] * s.wet1 + out[0] * s.wet2 + dryRight * s.dry;
    }
}

}  // namespace sonteq
