#include "platform/sound/effect_params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sonteq {

namespace {

std::vector<ParamDef> EqualizerParams() {
    std::vector<ParamDef> params;
    for (int band = 1; band <= kEqBands; ++band) params.push_back({"Band " + std::to_string(band), -6, 6, Scale::kLinear});
    for (int band = 1; band <= kEqBands; ++band) params.push_back({"Freq " + std::to_string(band), 20, 20000, Scale::kLog});
    for (int band = 1; band <= kEqBands; ++band) params.push_back({"BW " + std::to_string(band), 0.1, 4, Scale::kLinear});
    params.push_back({"Bands", 0, kEqBands, Scale::kCount});
    params.push_back({"Link BW", 0, 1, Scale::kSwitch});
    params.push_back({"BW all", 0.1, 4, Scale::kLinear});
    params.push_back({"Gain", -6, 6, Scale::kLinear});
    params.push_back({"fMin", 20, 20000, Scale::kLog});
    params.push_back({"fMax", 20, 20000, Scale::kLog});
    return params;
}

// Names chosen so that the preset files' attribute names come out of them: "RMS /" is RMS__.
std::vector<ParamDef> CompressorParams() {
    return {{"RMS /", 0, 100, Scale::kLinear},      {"Lookahead", 0, 10, Scale::kLinear},
            {"Attack", 0, 200, Scale::kLinear},     {"Release", 0, 1000, Scale::kLinear},
            {"Threshold", -60, 0, Scale::kLinear},  {"SoftKnee", 0, 12, Scale::kLinear},
            {"Ratio ()", 1, 20, Scale::kLinear},    {"Amp (//)", 0, 24, Scale::kLinear}};
}

// The ranges that the reverb sliders of the program show.
std::vector<ParamDef> ReverbParams() {
    return {{"Wet", -24, 0, Scale::kLinear},          {"Dry", -23.9, 0, Scale::kLinear},
            {"Room Size", 30, 98, Scale::kLinear},    {"Damping", 0, 100, Scale::kLinear},
            {"Stereo Width", -1, 1, Scale::kLinear},  {"Initial Delay", 0, 500, Scale::kLinear},
            {"Lowpass", 0, 20000, Scale::kLinear},    {"Hipass", 0, 20000, Scale::kLinear}};
}

std::vector<ParamDef> DelayParams() {
    return {{"Delay", 0, 2000, Scale::kLinear},    {"Dry", 0, 100, Scale::kLinear},
            {"Wet", 0, 100, Scale::kLinear},       {"Feedback", 0, 100, Scale::kLinear},
            {"Mod Rate", 0, 10, Scale::kLinear},   {"Mod Depth", 0, 100, Scale::kLinear},
            {"Bpm", 40, 240, Scale::kCount},       {"Bpm on/off", 0, 1, Scale::kSwitch}};
}

std::vector<ParamDef> ReverbDelayParams() {
    std::vector<ParamDef> params = {{"2 Room Size", 0, 100, Scale::kLinear},
                                    {"2 Damping", 0, 100, Scale::kLinear},
                                    {"2 Initial Delay", 0, 500, Scale::kLinear}};
    for (int comb = 1; comb <= 10; ++comb) {
        char name[32];
        std::snprintf(name, sizeof name, "Comb Delay %02d", comb);
        params.push_back({name, 0, 100, Scale::kLinear});
    }
    const ParamDef rest[] = {{"BPM", 40, 240, Scale::kCount},        {"Default BPM", 40, 240, Scale::kCount},
                              {"BPM Rate", 1, 16, Scale::kCount},     {"T1", 0, 2000, Scale::kLinear},
                              {"T2", 0, 2000, Scale::kLinear},        {"DRY", 0, 100, Scale::kLinear},
                              {"WET", 0, 100, Scale::kLinear},        {"Midi Sync", 0, 1, Scale::kSwitch},
                              {"Tab Delay", 0, 2000, Scale::kLinear}};
    params.insert(params.end(), std::begin(rest), std::end(rest));
    return params;
}

}  // namespace

EffectKind KindOf(int effect) {
    switch (effect) {
        case kMasterEq:
        case kMicEq: return EffectKind::kEqualizer;
        case kMasterCompressor:
        case kMicCompressor: return EffectKind::kCompressor;
        case kMasterReverb:
        case kMicReverb: return EffectKind::kReverb;
        case kMicDelay: return EffectKind::kDelay;
        case kMicReverbDelay: return EffectKind::kReverbDelay;
        default: return EffectKind::kNone;
    }
}

const std::vector<ParamDef>& ParamsOf(EffectKind kind) {
    static const std::vector<ParamDef> kEqualizer = EqualizerParams();
    static const std::vector<ParamDef> kCompressor = CompressorParams();
    static const std::vector<ParamDef> kReverb = ReverbParams();
    static const std::vector<ParamDef> kDelay = DelayParams();
    static const std::vector<ParamDef> kReverbDelay = ReverbDelayParams();
    static const std::vector<ParamDef> kNone;
    switch (kind) {
        case EffectKind::kEqualizer: return kEqualizer;
        case EffectKind::kCompressor: return kCompressor;
        case EffectKind::kReverb: return kReverb;
        case EffectKind::kDelay: return kDelay;
        case EffectKind::kReverbDelay: return kReverbDelay;
        case EffectKind::kNone: break;
    }
    return kNone;
}

double DisplayValue(const ParamDef& param, float normalised) {
    const double n = std::clamp(static_cast<double>(normalised), 0.0, 1.0);
    switch (param.scale) {
        case Scale::kLinear: return param.min + (param.max - param.min) * n;
        case Scale::kLog: return param.min * std::pow(param.max / param.min, n);
        case Scale::kCount: return std::round(param.min + (param.max - param.min) * n);
        case Scale::kSwitch: return n >= 0.5 ? 1 : 0;
    }
    return 0;
}

float Normalise(const ParamDef& param, double display) {
    double n = 0;
    switch (param.scale) {
        case Scale::kLinear:
        case Scale::kCount: n = (display - param.min) / (param.max - param.min); break;
        case Scale::kLog: n = display > 0 ? std::log(display / param.min) / std::log(param.max / param.min) : 0; break;
        case Scale::kSwitch: n = display >= 0.5 ? 1 : 0; break;
    }
    return static_cast<float>(std::clamp(n, 0.0, 1.0));
}

std::string DisplayText(const ParamDef& param, float normalised) {
    char text[32];
    double value = DisplayValue(param, normalised);
    // No "-0" for a value that rounds to zero.
    if (std::fabs(value) < 1e-9) value = 0;
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace sonteq
