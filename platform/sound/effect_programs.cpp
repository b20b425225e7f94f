#include "platform/sound/effect_programs.h"

#include <array>
#include <cmath>

#include "platform/sound/effect_params.h"

namespace sonteq {

namespace {

// Ten bands an octave apart; bands 1 to 5 sit where the program's five sliders say.
constexpr std::array<double, 10> kBandHz = {60, 230, 910, 3000, 14000, 30, 120, 460, 1800, 7000};
// Band of each frequency in ascending order: 30, 60, 120, ... 14000 Hz.
constexpr std::array<int, 10> kBandByPitch = {5, 0, 6, 1, 7, 2, 8, 3, 9, 4};
constexpr double kBandOctaves = 1.0;

using Curve = std::array<double, 10>;  // dB from the lowest to the highest band

EffectProgram Equalizer(const char* name, const Curve& curve) {
    const std::vector<ParamDef>& params = ParamsOf(EffectKind::kEqualizer);
    EffectProgram program{name, std::vector<float>(params.size(), 0.0f)};
    for (size_t pitch = 0; pitch < curve.size(); ++pitch) {
        const int band = kBandByPitch[pitch];
        program.values[kEqGainOf(band)] = Normalise(params[kEqGainOf(band)], curve[pitch]);
        program.values[kEqFreqOf(band)] = Normalise(params[kEqFreqOf(band)], kBandHz[band]);
        program.values[kEqWidthOf(band)] = Normalise(params[kEqWidthOf(band)], kBandOctaves);
    }
    program.values[kEqBandCount] = 10.0f / kEqBands;
    return program;
}

std::vector<EffectProgram> MasterEqualizer() {
    return {Equalizer("Default1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            Equalizer("Classical", {0, 0, 0, 0, 0, 0, -2, -3, -4, -5}),
            Equalizer("Club", {0, 0, 2, 3, 3, 3, 2, 0, 0, 0}),
            Equalizer("Dance", {5, 4, 2, 0, 0, -2, -3, -3, 0, 0}),
            Equalizer("Full Bass", {6, 6, 5, 3, 1, -2, -4, -5, -5, -5}),
            Equalizer("Full Bass Treble", {4, 4, 0, -3, -2, 1, 4, 5, 6, 6}),
            Equalizer("Full Treble", {-5, -5, -5, -2, 1, 4, 6, 6, 6, 6}),
            Equalizer("Labtop Speakers", {3, 5, 3, -2, -1, 1, 3, 5, 6, 6}),
            Equalizer("Large Hall", {5, 5, 3, 3, 0, -2, -2, -2, 0, 0}),
            Equalizer("Live", {-2, 0, 2, 3, 3, 3, 2, 1, 1, 1}),
            Equalizer("Party", {4, 4, 0, 0, 0, 0, 0, 0, 4, 4}),
            Equalizer("Pop", {-1, 2, 3, 4, 3, 0, -1, -1, -1, -1}),
            Equalizer("Reggae", {0, 0, 0, -3, 0, 3, 3, 0, 0, 0}),
            Equalizer("Rock", {4, 2, -3, -4, -2, 2, 4, 5, 5, 5}),
            Equalizer("SKA", {-1, -2, -2, 0, 2, 3, 4, 4, 5, 4}),
            Equalizer("Soft", {2, 1, 0, -1, 0, 1, 2, 3, 3, 4}),
            Equalizer("Soft Rock", {2, 2, 1, 0, -1, -2, -1, 0, 2, 4}),
            Equalizer("Techno", {4, 3, 0, -3, -3, 0, 4, 5, 5, 4})};
}

std::vector<EffectProgram> MicEqualizer() {
    return {Equalizer("male Default", {-6, -3, 0, 1, 0, 0, 1, 2, 1, 0}),
            Equalizer("Female Default", {-6, -6, -3, -1, 0, 0, 1, 2, 2, 1}),
            Equalizer("Female Default 2", {-6, -6, -2, 0, 1, 1, 2, 3, 2, 1}),
            Equalizer("Classical", {-3, -1, 0, 0, 0, 0, 1, 1, 0, -1}),
            Equalizer("Classical 2", {-2, 0, 1, 1, 0, 0, 1, 2, 1, 0}),
            Equalizer("Club", {-2, 0, 2, 3, 2, 1, 2, 2, 1, 0}),
            Equalizer("Folk", {-4, -2, 0, 1, 1, 1, 2, 2, 1, 0}),
            Equalizer("Hip Hop", {-3, 0, 2, 1, -1, -1, 1, 3, 2, 1}),
            Equalizer("Live", {-4, -2, 0, 1, 2, 2, 2, 1, 0, -1}),
            Equalizer("Pop", {-4, -2, 0, 1, 1, 2, 3, 3, 2, 1}),
            Equalizer("Rock", {-3, -1, 1, 2, 0, 1, 3, 4, 3, 2}),
            Equalizer("Blues", {-3, 0, 2, 2, 1, 0, 1, 1, 0, -1}),
            Equalizer("Soul", {-3, 0, 2, 3, 1, 0, 1, 2, 1, 0})};
}

struct CompressorSetting {
    const char* name;
    std::array<double, 8> display;  // RMS %, lookahead ms, attack ms, release ms, threshold dB, knee dB, ratio, makeup dB
};

std::vector<EffectProgram> Compressor() {
    static const CompressorSetting kSettings[] = {
        {"Default1", {0, 0, 10, 100, -12, 3, 2, 0}},
        {"Default2", {50, 0, 20, 200, -18, 6, 3, 3}},
        {"CD Master", {100, 5, 5, 150, -10, 6, 2.5, 4}},
        {"MaxLevel SoftClip", {0, 5, 1, 80, -6, 12, 10, 6}},
        {"MaxLevel HardClip", {0, 5, 0.5, 50, -6, 0, 20, 6}},
        {"Vocal", {80, 2, 15, 250, -20, 6, 4, 6}},
        {"De Esser", {0, 2, 1, 60, -24, 3, 6, 0}},
        {"Punchy Mix", {30, 0, 30, 120, -15, 3, 4, 4}},
        {"Dance", {20, 0, 10, 100, -18, 3, 5, 5}},
        {"ClubMix", {20, 0, 5, 80, -20, 2, 6, 6}},
        {"Lo-Fi 1", {0, 0, 1, 40, -30, 0, 12, 10}},
        {"Lo-Fi", {0, 0, 2, 60, -28, 0, 10, 9}},
        {"AM Radio", {50, 3, 3, 100, -30, 6, 8, 12}},
        {"Slap Bass", {0, 1, 2, 150, -16, 2, 5, 4}}};
    const std::vector<ParamDef>& params = ParamsOf(EffectKind::kCompressor);
    std::vector<EffectProgram> programs;
    for (const CompressorSetting& setting : kSettings) {
        EffectProgram program{setting.name, {}};
        for (size_t i = 0; i < params.size(); ++i) program.values.push_back(Normalise(params[i], setting.display[i]));
        programs.push_back(std::move(program));
    }
    return programs;
}

// Normalised: Wet, Dry, Room_Size, Damping, Stereo_Width, Initial_Delay, Lowpass, Hipass.
std::vector<EffectProgram> Reverb() {
    return {{"MixAlive", {0.75f, 0.75f, 0.401575f, 0.71f, 0.8f, 0.19f, 0.762f, 0.253f}},
            {"Snare Trap", {0.562f, 0.76f, 0.655f, 0.0f, 1.0f, 0.175f, 0.634f, 0.445f}},
            {"Club Snare", {0.563f, 0.76f, 0.526f, 0.267f, 1.0f, 0.278f, 0.707f, 0.239f}},
            {"Rocket Snare", {0.754f, 0.76f, 0.767f, 0.828f, 1.0f, 0.103f, 0.278f, 0.198f}},
            {"Snappy Kick", {0.488f, 0.721f, 0.276f, 0.483f, 0.5f, 0.169f, 0.572f, 0.492f}},
            {"Acoustic in the Mix", {0.531f, 0.754f, 0.147f, 0.707f, 1.0f, 0.139f, 0.54f, 0.317f}},
            {"Live Vocal", {0.563f, 0.754f, 0.201f, 0.267f, 1.0f, 0.3f, 0.762f, 0.239f}},
            {"wide wide", {0.563f, 0.563f, 0.975f, 0.167f, 0.839f, 0.0f, 0.895f, 0.211f}},
            {"discrete room", {0.563f, 0.511f, 0.388f, 0.172f, 0.614f, 0.0f, 0.895f, 0.165f}},
            {"Great Hall", {0.761f, 0.761f, 0.763f, 1.0f, 0.927f, 1.0f, 0.623f, 0.29f}}};
}

// Normalised: Delay, Dry, Wet, Feedback, Mod_Rate, Mod_Depth, Bpm, Bpm_on_off.
std::vector<EffectProgram> Delay() {
    return {{"Default1", {0.125f, 1.0f, 0.3f, 0.3f, 0.0f, 0.0f, 0.4f, 0.0f}},
            {"Preset1", {0.1875f, 1.0f, 0.35f, 0.4f, 0.05f, 0.1f, 0.4f, 0.0f}},
            {"Preset2", {0.25f, 1.0f, 0.4f, 0.5f, 0.1f, 0.2f, 0.3f, 1.0f}},
            {"Preset3", {0.06f, 1.0f, 0.25f, 0.2f, 0.2f, 0.3f, 0.5f, 0.0f}}};
}

struct ReverbDelaySetting {
    const char* name;
    float room, damping, initialDelay, firstComb, combStep, bpm, bpmRate, t1, t2, dry, wet, tabDelay;
};

std::vector<EffectProgram> ReverbDelay() {
    static const ReverbDelaySetting kSettings[] = {
        {"Ballad (Fast)", 0.62f, 0.45f, 0.06f, 0.25f, 0.05f, 0.3f, 0.2f, 0.15f, 0.3f, 0.8f, 0.891464f, 0.15f},
        {"Ballad (Slow)", 0.78f, 0.5f, 0.08f, 0.3f, 0.06f, 0.2f, 0.2f, 0.25f, 0.5f, 0.8f, 0.75f, 0.25f},
        {"Dance 1", 0.4f, 0.3f, 0.02f, 0.2f, 0.04f, 0.45f, 0.2f, 0.1f, 0.2f, 0.85f, 0.55f, 0.1f},
        {"Dance 2", 0.45f, 0.35f, 0.03f, 0.22f, 0.04f, 0.5f, 0.267f, 0.08f, 0.16f, 0.85f, 0.6f, 0.08f},
        {"Rock 1", 0.5f, 0.6f, 0.04f, 0.24f, 0.05f, 0.4f, 0.2f, 0.12f, 0.24f, 0.9f, 0.5f, 0.12f},
        {"Rock 2", 0.55f, 0.65f, 0.05f, 0.26f, 0.05f, 0.35f, 0.2f, 0.14f, 0.28f, 0.9f, 0.45f, 0.14f}};
    std::vector<EffectProgram> programs;
    for (const ReverbDelaySetting& s : kSettings) {
        EffectProgram program{s.name, {s.room, s.damping, s.initialDelay}};
        for (int comb = 0; comb < 10; ++comb) program.values.push_back(s.firstComb + s.combStep * comb);
        const float rest[] = {s.bpm, 0.4f, s.bpmRate, s.t1, s.t2, s.dry, s.wet, 0.0f, s.tabDelay};
        program.values.insert(program.values.end(), std::begin(rest), std::end(rest));
        programs.push_back(std::move(program));
    }
    return programs;
}

}  // namespace

const std::vector<EffectProgram>& BuiltinPrograms(int effect) {
    static const std::vector<EffectProgram> kMasterEqualizer = MasterEqualizer();
    static const std::vector<EffectProgram> kMicEqualizer = MicEqualizer();
    static const std::vector<EffectProgram> kCompressor = Compressor();
    static const std::vector<EffectProgram> kReverb = Reverb();
    static const std::vector<EffectProgram> kDelay = Delay();
    static const std::vector<EffectProgram> kReverbDelay = ReverbDelay();
    static const std::vector<EffectProgram> kNone;
    switch (effect) {
        case kMasterEq: return kMasterEqualizer;
        case kMicEq: return kMicEqualizer;
        case kMasterCompressor:
        case kMicCompressor: return kCompressor;
        case kMasterReverb:
        case kMicReverb: return kReverb;
        case kMicDelay: return kDelay;
        case kMicReverbDelay: return kReverbDelay;
        default: return kNone;
    }
}

}  // namespace sonteq
