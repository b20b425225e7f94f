/*
 * Receives the driver's callbacks, checks and times each switch, and moves audio through the
 * buffers. The callbacks carry no user pointer, so static functions find the session through
 * current_ and pass switches to Handle. Handle runs under lock_ on the driver's thread; when the
 * target is reached or a rate change or reset is due, it or OnMessage sets a flag and signals
 * changed_. WaitUntil turns the flags into wakes for the thread that makes the driver calls. Begin
 * must come before each start.
 */
#include "tools/asio-probe/stream_session.h"

#include <cmath>

namespace asioprobe {

std::atomic<StreamSession*> StreamSession::current_{nullptr};

// The newest session becomes the one that gets the callbacks. Reserving the whole recording now
// keeps push_back from allocating inside a callback.
StreamSession::StreamSession(long targetSwitches, size_t recordLimitSamples)
    : target_(targetSwitches), recordLimit_(recordLimitSamples) {
    recorded_.reserve(recordLimitSamples);
    current_ = this;
}

ASIOCallbacks StreamSession::Callbacks() {
    return ASIOCallbacks{&OnBufferSwitch, &OnRateChange, &OnMessage, &OnBufferSwitchTimeInfo};
}

void StreamSession::Begin(IASIO* driver, int32_t frames, double rate, ASIOBufferInfo* infos, int32_t inputs,
                          int32_t outputs, ASIOSampleType outputType) {
    std::lock_guard<std::mutex> hold(lock_);
    driver_ = driver;
    frames_ = frames;
    rate_ = rate;
    infos_ = infos;
    inputs_ = inputs;
    outputs_ = outputs;
    outputType_ = outputType;
    // The per-start count goes back to 0 because index and position are expected to start over.
    // The switch total, timing and recording carry on across resets.
    callsSinceStart_ = 0;
    resetRequested_ = false;
}

void StreamSession::EnterStart() {
    callsInsideStart_ = 0;
    insideStart_ = true;
}

void StreamSession::LeaveStart() { insideStart_ = false; }

void StreamSession::SetSignal(double hertz, double dbfs) {
    signal_ = true;
    signalHz_ = hertz;
    // Full scale is the largest 32-bit sample: 0 dBFS gives 2147483647, and -6 dBFS about 0.501 of
    // that.
    amplitude_ = std::pow(10.0, dbfs / 20.0) * 2147483647.0;
}

StreamSession::Wake StreamSession::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(lock_);
    // The flags are tested under the lock before sleeping, so a wake signalled before this call is
    // not lost.
    bool woke = changed_.wait_until(hold, deadline, [&] { return done_ || resetRequested_ || rateChangeDue_; });
    if (!woke) return Wake::TimedOut;
    // Done wins over the others, so a rate change due on the very last switch is not made. When a
    // rate change and a reset are both pending, the reset flag stays set for the next wait.
    if (done_) return Wake::Done;
    if (rateChangeDue_) {
        rateChangeDue_ = false;
        return Wake::RateChange;
    }
    resetRequested_ = false;
    return Wake::Reset;
}

void StreamSession::SetRate(double rate) {
    std::lock_guard<std::mutex> hold(lock_);
    rate_ = rate;
}

double StreamSession::meanPeriodMs() const { return periods_ == 0 ? 0 : periodSumMs_ / periods_; }

void StreamSession::OnBufferSwitch(int32_t index, ASIOBool) {
    if (StreamSession* session = current_.load()) session->Handle(index, nullptr);
}

ASIOTime* StreamSession::OnBufferSwitchTimeInfo(ASIOTime* params, int32_t index, ASIOBool) {
    if (StreamSession* session = current_.load()) session->Handle(index, params);
    return params;
}

int32_t StreamSession::OnMessage(int32_t selector, int32_t, void*, double*) {
    StreamSession* session = current_.load();
    if (session == nullptr || selector != kAsioResetRequest) return 0;
    std::lock_guard<std::mutex> hold(session->lock_);
    // Only the flag is set here. The waiting thread does the reset, since that disposes the
    // buffers and releases the driver that is making this call.
    session->resetRequested_ = true;
    session->changed_.notify_all();
    return 1;
}

void StreamSession::OnRateChange(ASIOSampleRate) {}

void StreamSession::Handle(int32_t index, const ASIOTime* params) {
    std::lock_guard<std::mutex> hold(lock_);
    if (done_ || driver_ == nullptr) return;
    uint64_t call = callsSinceStart_++;
    if (insideStart_.load()) ++callsInsideStart_;
    // The two buffer halves must alternate from 0 after each start: calls 0, 1, 2 have indices 0,
    // 1, 0.
    if (index != static_cast<int32_t>(call & 1)) indicesOk_ = false;
    uint64_t position = 0;
    if (params != nullptr) {
        usedTimeInfo_ = true;
        timeInfoFlags_ = params->timeInfo.flags;
    }
    // The position is taken from the time info when its flag says it is valid; otherwise the
    // driver is asked directly.
    if (params != nullptr && (params->timeInfo.flags & kAsioSamplePositionValid)) {
        position = AsioValue(params->timeInfo.samplePosition);
    } else {
        ASIOSamples samples{};
        ASIOTimeStamp stamp{};
        if (driver_->getSamplePosition(&samples, &stamp) != ASE_OK) positionsOk_ = false;
        position = AsioValue(samples);
    }
    // Each call must stand a whole number of buffers from the start: with 512 frames, call 3 is at
    // 1536.
    if (position != call * static_cast<uint64_t>(frames_)) positionsOk_ = false;

    auto now = std::chrono::steady_clock::now();
    // The first call after a start has no predecessor in that run, so the pause of a reset does
    // not count as a period.
    if (call > 0) {
        double interval = std::chrono::duration<double, std::milli>(now - lastCall_).count();
        periodSumMs_ += interval;
        ++periods_;
        // The expected period in ms: 512 frames at 48000 Hz are about 10.67.
        double jitter = std::fabs(interval - frames_ * 1000.0 / rate_);
        if (jitter > maxJitterMs_) maxJitterMs_ = jitter;
    }
    lastCall_ = now;

    // There are just two halves, so any other index would read outside buffers; the call still
    // counts as a switch.
    if (index == 0 || index == 1) {
        RecordInputs(index);
        FillOutputs(index);
    }
    long switched = switches_.load() + 1;
    if (rateChangeAfter_ != 0 && switched == rateChangeAfter_) {
        rateChangeDue_ = true;
        changed_.notify_all();
    }
    if (switches_.fetch_add(1) + 1 >= target_) {
        done_ = true;
        doneAt_ = now;
        changed_.notify_all();
    }
}

void StreamSession::FillOutputs(int32_t index) {
    if (!signal_ || (outputType_ != ASIOSTInt32LSB && outputType_ != ASIOSTInt16LSB)) return;
    double step = 2.0 * M_PI * signalHz_ / rate_;
    for (int32_t frame = 0; frame < frames_; ++frame) {
        // framesOut_ carries the phase from buffer to buffer, so the sine has no jump at the
        // seams. At 48000 Hz a 1000 Hz tone repeats every 48 frames.
        auto sample = static_cast<int32_t>(std::lround(amplitude_ * std::sin(step * static_cast<double>(framesOut_ + frame))));
        for (int32_t c = 0; c < outputs_; ++c) {
            void* buffer = infos_[inputs_ + c].buffers[index];
            // 16-bit outputs get the upper half of the 32-bit sample: 1073741824 becomes 16384.
            if (outputType_ == ASIOSTInt32LSB) static_cast<int32_t*>(buffer)[frame] = sample;
            else static_cast<int16_t*>(buffer)[frame] = static_cast<int16_t>(sample >> 16);
        }
    }
    framesOut_ += static_cast<uint64_t>(frames_);
}

void StreamSession::RecordInputs(int32_t index) {
    if (inputs_ == 0) return;
    for (int32_t frame = 0; frame < frames_; ++frame) {
        // Stops before a frame that would not fit whole, so the interleaved recording always ends
        // on a complete frame.
        if (recorded_.size() + static_cast<size_t>(inputs_) > recordLimit_) return;
        for (int32_t c = 0; c < inputs_; ++c) recorded_.push_back(static_cast<const int32_t*>(infos_[c].buffers[index])[frame]);
    }
}

}  // namespace asioprobe
