#include "platform/sound/equalizer_dsp.h"

#include <cmath>

namespace sonteq {

namespace {

// A band this close to 0 dB is left out.
constexpr double kFlatDb = 0.005;

}  // namespace

void EqualizerDsp::SetValues(const std::vector<float>& values) {
    const std::vector<ParamDef>& params = ParamsOf(EffectKind::kEqualizer);
    if (values.size() != params.size()) return;
    auto display = [&](int index) { return DisplayValue(params[static_cast<size_t>(index)], values[static_cast<size_t>(index)]); };
    Settings settings;
    settings.gain = static_cast<float>(std::pow(10.0, display(kEqGain) / 20.0));
    const bool linked = display(kEqLinkWidth) > 0.5;
    const int count = static_cast<int>(display(kEqBandCount));
    for (int band = 0; band < count && band < kEqBands; ++band) {
        const double db = display(kEqGainOf(band));
        const double hz = display(kEqFreqOf(band));
        const double octaves = linked ? display(kEqWidthAll) : display(kEqWidthOf(band));
        if (std::fabs(db) < kFlatDb || hz >= 0.45 * sampleRate_) continue;
        // Peaking filter after the well-known audio cookbook formulas.
        const double a = std::pow(10.0, db / 40.0);
        const double w0 = 2.0 * M_PI * hz / sampleRate_;
        const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / std::sin(w0));
        const double a0 = 1.0 + alpha / a;
        Biquad& q = settings.bands[static_cast<size_t>(settings.bandCount++)];
        q.b0 = static_cast<float>((1.0 + alpha * a) / a0);
        q.b1 = static_cast<float>(-2.0 * std::cos(w0) / a0);
        q.b2 = static_cast<float>((1.0 - alpha * a) / a0);
        q.a1 = q.b1;
        q.a2 = static_cast<float>((1.0 - alpha / a) / a0);
    }
    settings_.Write(settings);
}

void EqualizerDsp::Reset() { state_ = {}; }

void EqualizerDsp::Process(float* left, float* right, int frames) {
    settings_.Update();
    const Settings& settings = settings_.Current();
    float* channels[2] = {left, right};
    for (size_t c = 0; c < 2; ++c) {
        float* samples = channels[c];
        for (int b = 0; b < settings.bandCount; ++b) {
            const Biquad& q = settings.bands[static_cast<size_t>(b)];
            State& s = state_[c][static_cast<size_t>(b)];
            for (int i = 0; i < frames; ++i) {
                const float x = samples[i];
                const float y = q.b0 * x + q.b1 * s.x1 + q.b2 * s.x2 - q.a1 * s.y1 - q.a2 * s.y2;
                s.x2 = s.x1;
                s.x1 = x;
                s.y2 = s.y1;
                // Flush denormals so that a silent tail costs nothing.
                s.y1 = std::fabs(y) < 1e-20f ? 0.0f : y;
                samples[i] = y;
            }
        }
        for (int i = 0; i < frames; ++i) samples[i] *= settings.gain;
    }
}

}  // namespace sonteq
