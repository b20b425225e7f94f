// The parameters of the eight effects: engine names and how a normalised value 0..1 maps to
// the number the engine displays and the DSP uses.
#ifndef PLATFORM_SOUND_EFFECT_PARAMS_H
#define PLATFORM_SOUND_EFFECT_PARAMS_H

#include <string>
#include <vector>

namespace sonteq {

// Effect numbers: 0..2 the master stage, 3..7 the microphone stage.
enum EffectNumber {
    kMasterEq = 0,
    kMasterCompressor = 1,
    kMasterReverb = 2,
    kMicEq = 3,
    kMicCompressor = 4,
    kMicReverb = 5,
    kMicDelay = 6,
    kMicReverbDelay = 7,
    kEffectCount = 8
};

enum class EffectKind { kEqualizer, kCompressor, kReverb, kDelay, kReverbDelay, kNone };

// How the normalised value n becomes the displayed number.
enum class Scale {
    kLinear,  // min + (max - min) * n
    kLog,     // min * (max / min) ^ n
    kCount,   // min + (max - min) * n, rounded
    kSwitch   // 1 when n >= 0.5, else 0
};

struct ParamDef {
    std::string name;
    double min;
    double max;
    Scale scale;
};

EffectKind KindOf(int effect);
// The parameters of an effect, in engine order; empty for an unknown effect.
const std::vector<ParamDef>& ParamsOf(EffectKind kind);
// The displayed number of a normalised value.
double DisplayValue(const ParamDef& param, float normalised);
// The normalised value of a displayed number (the inverse of DisplayValue, clamped to 0..1).
float Normalise(const ParamDef& param, double display);
// "%g" of the displayed number.
std::string DisplayText(const ParamDef& param, float normalised);

// Equaliser layout: 32 bands of gain, frequency and bandwidth, then the common controls.
constexpr int kEqBands = 32;
constexpr int kEqGainOf(int band) { return band; }
constexpr int kEqFreqOf(int band) { return kEqBands + band; }
constexpr int kEqWidthOf(int band) { return 2 * kEqBands + band; }
constexpr int kEqBandCount = 96;
constexpr int kEqLinkWidth = 97;
constexpr int kEqWidthAll = 98;
constexpr int kEqGain = 99;

// Reverb layout.
enum ReverbParam { kWet, kDry, kRoomSize, kDamping, kStereoWidth, kInitialDelay, kLowpass, kHipass };

}  // namespace sonteq

#endif
