// Plays the rack through an ASIO driver: synthesis fills the driver's buffers inside its buffer
// switch, in each channel's sample type, without locks or allocation; a driver that will not run
// at the engine's rate gets the stream converted to its own. The sequencer runs on the
// engine's clock thread and reports how far it has moved; synthesis never runs further ahead of
// it than a few buffers (a driver that does not pace its switches gets silence meanwhile).
#ifndef PLATFORM_SOUND_ASIO_OUTPUT_H
#define PLATFORM_SOUND_ASIO_OUTPUT_H

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/asio/asio.h"
#include "platform/sound/output_chain.h"
#include "platform/sound/rate_converter.h"
#include "platform/sound/synth_rack.h"

namespace sonteq {

class AsioOutput {
public:
    static constexpr int kMaxFrames = 8192;
    static constexpr int kMaxChannels = 2;

    AsioOutput(SynthRack* rack, OutputChain* chain, double engineRate);
    ~AsioOutput();
    AsioOutput(const AsioOutput&) = delete;
    AsioOutput& operator=(const AsioOutput&) = delete;

    // Opens, sets up and starts the driver PickAsioDriver chooses; 0, or -1 when no driver
    // is installed or it cannot be started. One driver plays per process.
    int Open(const std::string& wanted);
    void Close();
    bool IsOpen() const { return driver_ != nullptr; }
    const std::string& DriverName() const { return name_; }
    // The driver's rate (the engine's when it accepted it).
    double SampleRate() const { return rate_; }

    // Frames synthesised so far at the engine's rate; silence handed out while waiting for the
    // sequencer is not counted.
    uint64_t FramesRendered() const { return rendered_.load(std::memory_order_acquire); }
    // The clock thread: the sequencer has moved the song up to this many rendered frames.
    void SetFramesSequenced(uint64_t frames) { sequenced_.store(frames, std::memory_order_release); }
    // True once after the driver asked to be stopped and created again, or changed its rate.
    bool TakeResetRequest() { return resetRequested_.exchange(false); }

private:
    static void OnBufferSwitch(int32_t index, ASIOBool directProcess);
    static ASIOTime* OnBufferSwitchTimeInfo(ASIOTime* params, int32_t index, ASIOBool directProcess);
    static int32_t OnMessage(int32_t selector, int32_t value, void* message, double* opt);
    static void OnRateChange(ASIOSampleRate rate);
    static void Switch(int32_t index);
    void Fill(int32_t index);
    // Driver set-up after creation; false when anything it answers is unusable.
    bool Prepare();
    void Release();

    static std::atomic<AsioOutput*> current_;
    static std::atomic<int> busy_;

    SynthRack* rack_;
    OutputChain* chain_;
    const double engineRate_;
    IASIO* driver_ = nullptr;
    bool buffersCreated_ = false;
    std::string name_;
    double rate_;
    int frames_ = 0;
    int channels_ = 0;
    uint64_t aheadLimit_ = 0;
    ASIOCallbacks callbacks_{};
    ASIOBufferInfo infos_[kMaxChannels]{};
    ASIOSampleType types_[kMaxChannels]{};
    RateConverter converter_;
    std::vector<float> left_, right_;        // engine rate
    std::vector<float> outLeft_, outRight_;  // device rate, when it differs
    std::atomic<uint64_t> rendered_{0};
    std::atomic<uint64_t> sequenced_{0};
    std::atomic<bool> resetRequested_{false};
};

}  // namespace sonteq

#endif
