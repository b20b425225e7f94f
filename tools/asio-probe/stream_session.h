// What the host side of a stream sees in the driver's callbacks: the switch count, whether each
// call's index and sample position were right, timing, and the audio in and out.
#ifndef TOOLS_ASIO_PROBE_STREAM_SESSION_H
#define TOOLS_ASIO_PROBE_STREAM_SESSION_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/asio/asio.h"

namespace asioprobe {

class StreamSession {
public:
    StreamSession(long targetSwitches, size_t recordLimitSamples);

    // The callback table that routes to the one current session.
    static ASIOCallbacks Callbacks();

    // Before each start: the driver and its buffers (inputs first, `inputs` of them).
    // outputType: the sample type all outputs share (ASIOSTInt32LSB or ASIOSTInt16LSB), else 0.
    void Begin(IASIO* driver, int32_t frames, double rate, ASIOBufferInfo* infos, int32_t inputs, int32_t outputs,
               ASIOSampleType outputType);
    // Brackets the driver's start(): callbacks made before it returns are counted.
    void EnterStart();
    void LeaveStart();
    void SetSignal(double hertz, double dbfs);

    // Wakes the waiter with RateChange once `switches` calls have come.
    void RateChangeAfter(long switches) { rateChangeAfter_ = switches; }
    void SetRate(double rate);

    enum class Wake { Done, Reset, TimedOut, RateChange };
    Wake WaitUntil(std::chrono::steady_clock::time_point deadline);

    long switches() const { return switches_.load(); }
    bool indicesOk() const { return indicesOk_; }
    bool positionsOk() const { return positionsOk_; }
    bool usedTimeInfo() const { return usedTimeInfo_; }
    uint32_t timeInfoFlags() const { return timeInfoFlags_; }
    double meanPeriodMs() const;
    double maxJitterMs() const { return maxJitterMs_; }
    const std::vector<int32_t>& recorded() const { return recorded_; }
    long callsInsideStart() const { return callsInsideStart_.load(); }
    // When the last switch asked for came (the clock's epoch before it has).
    std::chrono::steady_clock::time_point doneAt() {
        std::lock_guard<std::mutex> hold(lock_);
        return doneAt_;
    }

private:
    static void OnBufferSwitch(int32_t index, ASIOBool directProcess);
    static ASIOTime* OnBufferSwitchTimeInfo(ASIOTime* params, int32_t index, ASIOBool directProcess);
    static int32_t OnMessage(int32_t selector, int32_t value, void* message, double* opt);
    static void OnRateChange(ASIOSampleRate rate);
    void Handle(int32_t index, const ASIOTime* params);
    void FillOutputs(int32_t index);
    void RecordInputs(int32_t index);

    static std::atomic<StreamSession*> current_;

    std::mutex lock_;
    std::condition_variable changed_;
    const long target_;
    const size_t recordLimit_;
    std::atomic<long> switches_{0};
    bool done_ = false;
    std::chrono::steady_clock::time_point doneAt_;
    bool resetRequested_ = false;
    long rateChangeAfter_ = 0;
    bool rateChangeDue_ = false;

    IASIO* driver_ = nullptr;
    int32_t frames_ = 0;
    double rate_ = 0;
    ASIOBufferInfo* infos_ = nullptr;
    int32_t inputs_ = 0, outputs_ = 0;
    ASIOSampleType outputType_ = 0;
    std::atomic<bool> insideStart_{false};
    std::atomic<long> callsInsideStart_{0};
    uint64_t callsSinceStart_ = 0;
    std::chrono::steady_clock::time_point lastCall_;

    bool indicesOk_ = true;
    bool positionsOk_ = true;
    bool usedTimeInfo_ = false;
    uint32_t timeInfoFlags_ = 0;
    double periodSumMs_ = 0;
    long periods_ = 0;
    double maxJitterMs_ = 0;

    bool signal_ = false;
    double signalHz_ = 0;
    double amplitude_ = 0;
    uint64_t framesOut_ = 0;
    std::vector<int32_t> recorded_;
};

}  // namespace asioprobe

#endif
