/*
 * Runs one stream through a driver and reports how it went. StreamHost makes the driver calls on
 * the calling thread, while the StreamSession receives the callbacks and wakes that thread when
 * there is something to do. StreamDriver opens the host, then loops on those wakes: a rate change
 * is passed to the driver, a reset closes and reopens it, and the last switch or the deadline ends
 * the loop. The host is then closed, and the session's measurements and the list of call results
 * become the JSON.
 */
#include <chrono>
#include <string>
#include <vector>

#include "platform/asio/asio_drivers.h"
#include "tools/asio-probe/probe_commands.h"
#include "tools/asio-probe/stream_session.h"
#include "tools/asio-probe/wav_writer.h"

namespace asioprobe {
namespace {

// Counted over all inputs together: 16777216 samples are 8388608 frames of two inputs, about 175 s
// at 48000 Hz, and take 64 MiB.
constexpr size_t kRecordLimitSamples = size_t{16} << 20;

// Runs the driver calls of one stream and notes each result.
class StreamHost {
public:
    // Options and session are held by reference and must outlive the host. The callback table is a
    // member because the driver is given its address and may use it for as long as the buffers
    // exist.
    StreamHost(const std::string& name, const StreamOptions& options, StreamSession& session)
        : name_(name), options_(options), session_(session), callbacks_(StreamSession::Callbacks()) {}

    // Covers a host dropped without Close; after Close the pointer is null and nothing happens.
    ~StreamHost() {
        if (driver_ != nullptr) driver_->Release();
    }

    // Creates and starts the driver; kExitOk, kExitNoDriver, or kExitCheckFailed.
    int Open(bool first) {
        // On kExitNoDriver the reason is in openError_. On kExitCheckFailed the driver may still
        // be held, and Close or the destructor lets it go.
        win::HRESULT created = win::S_OK;
        winplat::AsioOpenResult opened = winplat::OpenAsioDriver(name_, &driver_, &created);
        if (opened != winplat::AsioOpenResult::Opened) {
            openError_ = opened == winplat::AsioOpenResult::Missing ? "driver not found" : "driver not loadable";
            return kExitNoDriver;
        }
        if (Note("init", driver_->init(nullptr)) != 1) return kExitCheckFailed;
        // After a reset the driver may run at another rate, size or channel count: ask again.
        {
            ASIOSampleRate rate = 0;
            Note("getSampleRate", driver_->getSampleRate(&rate));
            // The rate asked for is set on the first open only, so a reset does not undo a rate
            // the driver has since moved to. It is read back afterwards because the driver may
            // have refused it.
            if (first && options_.rate > 0 && options_.rate != rate) {
                Note("setSampleRate", driver_->setSampleRate(options_.rate));
                Note("getSampleRate", driver_->getSampleRate(&rate));
            }
            rate_ = rate;
            if (Note("getChannels", driver_->getChannels(&inputs_, &outputs_)) != ASE_OK) return kExitCheckFailed;
            if (inputs_ < 0 || outputs_ < 0 || inputs_ + outputs_ > 1024) return kExitCheckFailed;
            int32_t minimum = 0, maximum = 0, preferred = 0, granularity = 0;
            Note("getBufferSize", driver_->getBufferSize(&minimum, &maximum, &preferred, &granularity));
            frames_ = options_.frames > 0 ? options_.frames : preferred;
            for (int32_t c = 0; c < outputs_; ++c) {
                ASIOChannelInfo info{};
                info.channel = c;
                bool known = driver_->getChannelInfo(&info) == ASE_OK &&
                             (info.type == ASIOSTInt32LSB || info.type == ASIOSTInt16LSB);
                // Ends as the type shared by all outputs, or 0 as soon as one is unknown,
                // unsupported or different. With outputs of Int32LSB and Int16LSB the second sets
                // it to 0 and the loop stops, and the session then writes no signal.
                outputType_ = known && (c == 0 || info.type == outputType_) ? info.type : 0;
                if (outputType_ == 0) break;
            }
        }
        // Inputs come first, then outputs, with channel numbers starting again at 0: for 2 inputs
        // and 2 outputs, entries 2 and 3 are output channels 0 and 1. The session finds outputs by
        // this order and keeps a pointer to the array, so it must not be resized while the stream
        // runs.
        infos_.assign(static_cast<size_t>(inputs_ + outputs_), ASIOBufferInfo{});
        for (int32_t i = 0; i < inputs_ + outputs_; ++i) {
            infos_[i].isInput = i < inputs_ ? 1 : 0;
            infos_[i].channelNum = i < inputs_ ? i : i - inputs_;
        }
        if (frames_ <= 0 || rate_ <= 0) return kExitCheckFailed;
        if (Note("createBuffers", driver_->createBuffers(infos_.data(), inputs_ + outputs_, frames_, &callbacks_)) !=
            ASE_OK) {
            return kExitCheckFailed;
        }
        // The session must know the driver and buffers before start(), since the driver may call
        // back before start() returns.
        session_.Begin(driver_, frames_, rate_, infos_.data(), inputs_, outputs_, outputType_);
        session_.EnterStart();
        ASIOError started = driver_->start();
        session_.LeaveStart();
        // EnterStart clears the session's count on every open, so the figure from the first start
        // is saved here.
        if (first) callsInsideStart_ = session_.callsInsideStart();
        return Note("start", started) == ASE_OK ? kExitOk : kExitCheckFailed;
    }

    // The order matters: stop the callbacks, free the buffers, then release. Clearing the pointer
    // makes a second Close do nothing.
    void Close() {
        if (driver_ == nullptr) return;
        Note("stop", driver_->stop());
        Note("disposeBuffers", driver_->disposeBuffers());
        driver_->Release();
        driver_ = nullptr;
    }

    void SetSampleRate(double rate) {
        if (driver_ != nullptr) Note("setSampleRate", driver_->setSampleRate(rate));
    }

    bool allOk() const { return allOk_; }
    const Json::Value& results() const { return results_; }
    const std::string& openError() const { return openError_; }
    int32_t inputs() const { return inputs_; }
    double rate() const { return rate_; }
    int32_t frames() const { return frames_; }
    long callsInsideStart() const { return callsInsideStart_; }

private:
    // Records the result and hands it back, so a call can be noted and tested in one expression.
    // Success is 1 for init and ASE_OK for the rest. One unexpected result clears allOk_ for good,
    // even where the stream carries on, as after a failed getBufferSize.
    int32_t Note(const char* call, int32_t result) {
        Json::Value entry;
        entry["call"] = call;
        entry["result"] = result;
        results_.append(entry);
        bool expected = std::string(call) == "init" ? result == 1 : result == ASE_OK;
        allOk_ = allOk_ && expected;
        return result;
    }

    const std::string name_;
    const StreamOptions& options_;
    StreamSession& session_;
    ASIOCallbacks callbacks_;
    IASIO* driver_ = nullptr;
    std::vector<ASIOBufferInfo> infos_;
    int32_t inputs_ = 0, outputs_ = 0, frames_ = 0;
    double rate_ = 0;
    ASIOSampleType outputType_ = 0;
    long callsInsideStart_ = 0;
    bool allOk_ = true;
    Json::Value results_{Json::arrayValue};
    std::string openError_;
};

}  // namespace

int StreamDriver(const std::string& name, const StreamOptions& options, double timeoutSeconds, Json::Value* out) {
    // One fixed deadline, taken before the driver is opened, covers the whole run; resets do not
    // extend it.
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeoutSeconds));
    // Declared before the host so that it is destroyed after it, and the host's reference stays
    // valid. Without a recording the limit is 0 and no samples are kept.
    StreamSession session(options.buffers, options.recordPath.empty() ? 0 : kRecordLimitSamples);
    if (options.signal) session.SetSignal(options.signalHz, options.signalDbfs);
    session.RateChangeAfter(options.rateChangeAfter);
    StreamHost host(name, options, session);
    int status = host.Open(true);
    if (status == kExitNoDriver) {
        (*out)["error"] = host.openError();
        return kExitNoDriver;
    }
    long resets = 0;
    bool timedOut = false;
    while (status == kExitOk) {
        StreamSession::Wake wake = session.WaitUntil(deadline);
        if (wake == StreamSession::Wake::Done) break;
        if (wake == StreamSession::Wake::TimedOut) {
            timedOut = true;
            break;
        }
        if (wake == StreamSession::Wake::RateChange) {
            host.SetSampleRate(options.rateChangeTo);
            // The session needs the new rate too, for its expected period and the step of the
            // sine.
            session.SetRate(options.rateChangeTo);
            continue;
        }
        ++resets;  // as hosts do: stop, dispose, release, re-create, init, create buffers, start
        host.Close();
        // If reopening fails a check, the loop condition ends the loop and the report is still
        // written; only a driver that cannot be opened returns at once.
        status = host.Open(false);
        if (status == kExitNoDriver) {
            (*out)["error"] = host.openError();
            return kExitNoDriver;
        }
    }
    // How long the device ran on after the last switch before the stop came: a busy machine
    // stops late, and a real-time device plays a period each period until then.
    const auto stopping = std::chrono::steady_clock::now();
    // The count can reach its target just before doneAt_ is set, but both happen under the lock
    // that doneAt() takes, so the time read here is the final one. A stream that ended early
    // reports 0.
    const double stopLagMs =
        session.switches() >= options.buffers
            ? std::chrono::duration<double, std::milli>(stopping - session.doneAt()).count()
            : 0.0;
    // Closing comes before the report because most of the session's getters read plain fields
    // without the lock, and because the results of stop and disposeBuffers belong in the list.
    host.Close();

    Json::Value& result = *out;
    result["stopLagMs"] = stopLagMs;
    result["switches"] = static_cast<Json::Int64>(session.switches());
    result["callback"] = session.usedTimeInfo() ? "bufferSwitchTimeInfo" : "bufferSwitch";
    result["indicesOk"] = session.indicesOk();
    result["positionsOk"] = session.positionsOk();
    result["timeInfoFlags"] = session.timeInfoFlags();
    result["resets"] = static_cast<Json::Int64>(resets);
    result["bufferSize"] = host.frames();  // after the last reset
    result["callsInsideStart"] = static_cast<Json::Int64>(host.callsInsideStart());
    result["meanPeriodMs"] = session.meanPeriodMs();
    result["maxJitterMs"] = session.maxJitterMs();
    result["results"] = host.results();
    bool recordOk = true;
    if (!options.recordPath.empty()) {
        recordOk = WriteWav32(options.recordPath, host.inputs(), static_cast<int>(host.rate()), session.recorded());
        if (!recordOk) result["error"] = "cannot write " + options.recordPath;
    }
    if (timedOut) result["error"] = "timed out";
    // The count can be compared for equality because the session ignores calls that come after the
    // target.
    bool ok = !timedOut && status == kExitOk && host.allOk() && recordOk && session.switches() == options.buffers &&
              session.indicesOk() && session.positionsOk();
    return ok ? kExitOk : kExitCheckFailed;
}

}  // namespace asioprobe
