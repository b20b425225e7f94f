/*
 * Renders the rack through the output chain, either inside the callback of a FluidSynth audio
 * driver or, for the null driver, whenever the caller asks. Open builds the settings and the
 * driver, which then calls Callback; RenderNull takes that role when no device is used. Both paths
 * share Render and add to framesRendered_. Close undoes Open, and both Open and the destructor run
 * it first.
 */
#include "platform/sound/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace sonteq {

namespace {

const char* DriverName(DriverKind kind) {
    switch (kind) {
        case DriverKind::kPulseAudio: return "pulseaudio";
        case DriverKind::kAlsa: return "alsa";
        case DriverKind::kJack: return "jack";
        case DriverKind::kNull: break;
    }
    return "";
}

}  // namespace

bool DriverFromEnvironment(DriverKind* kind) {
    const char* value = std::getenv("SONTEQ_DRIVER");
    if (value == nullptr) return false;
    static constexpr std::pair<const char*, DriverKind> kNames[] = {
        {"null", DriverKind::kNull}, {"pulseaudio", DriverKind::kPulseAudio},
        {"alsa", DriverKind::kAlsa}, {"jack", DriverKind::kJack}};
    // An unknown name is treated like an unset variable: the result is false and *kind keeps its
    // value.
    for (const auto& [name, driver] : kNames) {
        if (std::strcmp(value, name) == 0) {
            *kind = driver;
            return true;
        }
    }
    return false;
}

AudioOutput::AudioOutput(SynthRack* rack, OutputChain* chain, double sampleRate, int periodFrames, int periods)
    : rack_(rack), chain_(chain), sampleRate_(sampleRate), periodFrames_(periodFrames), periods_(periods) {}

AudioOutput::~AudioOutput() { Close(); }

int AudioOutput::Open(DriverKind kind, const std::string& alsaDevice) {
    Close();
    // The null driver needs no FluidSynth objects, so settings_ and driver_ stay null and frames
    // come only from RenderNull.
    if (kind == DriverKind::kNull) {
        kind_ = kind;
        open_ = true;
        return 0;
    }
    settings_ = new_fluid_settings();
    if (settings_ == nullptr) return -1;
    fluid_settings_setstr(settings_, "audio.driver", DriverName(kind));
    fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate_);
    fluid_settings_setint(settings_, "audio.period-size", periodFrames_);
    fluid_settings_setint(settings_, "audio.periods", periods_);
    if (kind == DriverKind::kAlsa && !alsaDevice.empty())
        fluid_settings_setstr(settings_, "audio.alsa.device", alsaDevice.c_str());
    if (kind == DriverKind::kJack) fluid_settings_setint(settings_, "audio.jack.autoconnect", 1);
    // Callbacks may begin before this returns, so whatever they use must be ready by now; kind_
    // and open_, set below, are not read by them.
    driver_ = new_fluid_audio_driver2(settings_, &AudioOutput::Callback, this);
    if (driver_ == nullptr) {
        delete_fluid_settings(settings_);
        settings_ = nullptr;
        return -1;
    }
    kind_ = kind;
    open_ = true;
    return 0;
}

void AudioOutput::Close() {
    // Deleting the driver stops its thread: no callback runs afterwards.
    if (driver_ != nullptr) delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
    // The settings go after the driver, which was created from them and may use them while it
    // lives.
    if (settings_ != nullptr) delete_fluid_settings(settings_);
    settings_ = nullptr;
    open_ = false;
}

int AudioOutput::Callback(void* data, int frames, int, float*[], int outCount, float* out[]) {
    auto* self = static_cast<AudioOutput*>(data);
    if (outCount >= 2 && frames > 0) {
        self->Render(frames, out[0], out[1]);
        for (int i = 2; i < outCount; ++i) std::memset(out[i], 0, sizeof(float) * static_cast<size_t>(frames));
    }
    self->framesRendered_.fetch_add(static_cast<uint64_t>(std::max(frames, 0)));
    return FLUID_OK;
}

void AudioOutput::Render(int frames, float* left, float* right) {
    rack_->Render(frames, left, right);
    chain_->Process(left, right, frames, rack_->OutputGain());
}

// Returns the RMS over both channels: a left side held at 1.0 with a silent right gives sqrt(n /
// 2n), about 0.71. *sumOfSquares is added to rather than set, so a caller can measure across
// several blocks and must initialise it.
double AudioOutput::RenderNull(int frames, double* sumOfSquares) {
    if (!IsNull() || frames <= 0) return 0;
    nullLeft_.resize(static_cast<size_t>(frames));
    nullRight_.resize(static_cast<size_t>(frames));
    Render(frames, nullLeft_.data(), nullRight_.data());
    double sum = 0;
    for (int i = 0; i < frames; ++i)
        sum += double(nullLeft_[size_t(i)]) * nullLeft_[size_t(i)] + double(nullRight_[size_t(i)]) * nullRight_[size_t(i)];
    if (sumOfSquares != nullptr) *sumOfSquares += sum;
    framesRendered_.fetch_add(static_cast<uint64_t>(frames));
    return std::sqrt(sum / (2.0 * frames));
}

}  // namespace sonteq
