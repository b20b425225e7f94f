// Where the rack's sound goes: a FluidSynth audio driver calling our mixer, or the null back end
// that opens no device and renders only when the caller asks.
#ifndef PLATFORM_SOUND_AUDIO_OUTPUT_H
#define PLATFORM_SOUND_AUDIO_OUTPUT_H

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <fluidsynth.h>

#include "platform/sound/output_chain.h"
#include "platform/sound/synth_rack.h"

namespace sonteq {

enum class DriverKind { kNull, kPulseAudio, kAlsa, kJack };

// SONTEQ_DRIVER: null, pulseaudio, alsa or jack; none when unset or unknown.
bool DriverFromEnvironment(DriverKind* kind);

class AudioOutput {
public:
    AudioOutput(SynthRack* rack, OutputChain* chain, double sampleRate, int periodFrames, int periods);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // 0, or -1 when the device cannot be opened. alsaDevice is used by the ALSA driver when set.
    int Open(DriverKind kind, const std::string& alsaDevice);
    void Close();
    bool IsOpen() const { return open_; }
    bool IsNull() const { return open_ && kind_ == DriverKind::kNull; }
    uint64_t FramesRendered() const { return framesRendered_.load(); }
    double SampleRate() const { return sampleRate_; }

    // Null back end: renders the frames on the calling thread; the RMS of both channels.
    double RenderNull(int frames, double* sumOfSquares);
    const float* LastLeft() const { return nullLeft_.data(); }
    const float* LastRight() const { return nullRight_.data(); }

private:
    static int Callback(void* data, int frames, int effectCount, float* effects[], int outCount, float* out[]);

    // Renders the rack through the chain into the buffers.
    void Render(int frames, float* left, float* right);

    SynthRack* rack_;
    OutputChain* chain_;
    double sampleRate_;
    int periodFrames_;
    int periods_;
    bool open_ = false;
    DriverKind kind_ = DriverKind::kNull;
    fluid_settings_t* settings_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    std::atomic<uint64_t> framesRendered_{0};
    std::vector<float> nullLeft_, nullRight_;
};

}  // namespace sonteq

#endif
