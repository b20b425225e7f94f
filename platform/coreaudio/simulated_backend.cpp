// The simulated endpoint set: endpoints, formats and scheduled state changes from a JSON text.
// Streams run on the steady clock: render padding drains at the rate, capture delivers one
// packet of silence per period.
#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/coreaudio/audio_backend.h"
#include "platform/coreaudio/coreaudio.h"
#include "platform/win/utf.h"

namespace winplat {
namespace {

using Clock = std::chrono::steady_clock;

// With the two-second buffer cap this bounds the frame arithmetic: 20000000 hns times 768000 is
// about 1.5e13, well inside int64_t, and the resulting 1536000 frames fit in uint32_t.
constexpr uint32_t kMaxRate = 768000;
constexpr uint32_t kMaxChannels = 32;
constexpr int64_t kMaxBufferHns = 20000000;  // 2 s
constexpr int kMaxPeriodMs = 1000;

// Shared by the backend and the streams opened on it. Once MakeSimulatedBackend has filled it in,
// state is the one field that still changes, so the rest is read without a lock.
struct SimEndpoint {
    EndpointInfo info;
    // Atomic because the event thread stores it while callers and streams load it. This is the
    // live value; Endpoints copies it into the info it returns.
    std::atomic<uint32_t> state{1};
    std::vector<StreamFormat> formats;
    int periodMs = 10;
};

// Due atMs milliseconds after the backend was built. An id that matches no endpoint is skipped
// when its time comes.
struct SimEvent {
    int64_t atMs = 0;
    std::u16string endpoint;
    uint32_t state = 0;
};

double SecondsSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Has no thread and stores no samples: the counters are brought up to date from elapsed time when
// a method needs them. lock_ guards the counters and started_; the sizes are fixed by the
// constructor.
class SimStream final : public EndpointStream {
public:
    SimStream(std::shared_ptr<SimEndpoint> endpoint, const StreamFormat& format, int64_t bufferHns)
        : endpoint_(std::move(endpoint)), format_(format) {
        // The parameter has already been moved from, so the period must be read through the
        // member.
        periodHns_ = int64_t{endpoint_->periodMs} * 10000;
        // Without a requested size the buffer holds two periods, for example 20 ms for a 10 ms
        // period.
        if (bufferHns <= 0) bufferHns = 2 * periodHns_;
        // There are 10000000 hns in a second, so 200000 hns at 44100 gives 882 frames.
        buffer_ = static_cast<uint32_t>(std::max<int64_t>(1, bufferHns * format.rate / 10000000));
        // The fraction is cut off: 5 ms at 44100 is 220.5 and becomes 220. The minimum of 1 keeps
        // Packets from dividing by zero.
        packet_ = static_cast<uint32_t>(std::max<int64_t>(1, periodHns_ * format.rate / 10000000));
    }

    uint32_t BufferFrames() const override { return buffer_; }
    int64_t LatencyHns() const override { return periodHns_; }
    bool Start() override {
        std::lock_guard<std::mutex> hold(lock_);
        // Moves last_ up to now while started_ is still false, so the time spent stopped is not
        // counted as played or captured.
        Advance(Clock::now());
        started_ = true;
        return true;
    }
    bool Stop() override {
        std::lock_guard<std::mutex> hold(lock_);
        // Must come before started_ is cleared, or the time run since the last call would be lost.
        Advance(Clock::now());
        started_ = false;
        return true;
    }
    bool Reset() override {
        std::lock_guard<std::mutex> hold(lock_);
        // Counters can be cleared only while stopped; a running stream is left untouched and the
        // call fails.
        if (started_) return false;
        written_ = 0;
        played_ = 0;
        captured_ = 0;
        taken_ = 0;
        return true;
    }
    // The played count is rounded down, so a partly played frame still counts as queued: 882
    // written and 441.9 played gives 441.
    bool Padding(uint32_t* frames) override {
        if (!Active()) return false;
        std::lock_guard<std::mutex> hold(lock_);
        Advance(Clock::now());
        *frames = static_cast<uint32_t>(written_ - static_cast<uint64_t>(played_));
        return true;
    }
    // The samples are ignored and only their number is queued. A write that does not fit is
    // refused whole: with 441 frames queued in a buffer of 882, 441 more are accepted and 442 are
    // not.
    bool Write(const uint8_t*, uint32_t frames, bool) override {
        if (!Active()) return false;
        std::lock_guard<std::mutex> hold(lock_);
        Advance(Clock::now());
        if (written_ - static_cast<uint64_t>(played_) + frames > buffer_) return false;
        written_ += frames;
        return true;
    }
    uint32_t PacketFrames() override {
        if (!Active()) return 0;
        std::lock_guard<std::mutex> hold(lock_);
        Advance(Clock::now());
        return Packets() > 0 ? packet_ : 0;
    }
    bool ReadPacket(uint8_t* data, uint32_t frames, uint64_t* devicePosition) override {
        std::lock_guard<std::mutex> hold(lock_);
        Advance(Clock::now());
        // Packets may move taken_ past dropped packets, so it has to run before the position is
        // worked out from taken_.
        if (frames != packet_ || Packets() == 0) return false;
        // The caller's memory must hold the whole packet: 220 frames of 2 channels at 16 bits are
        // 880 bytes.
        std::memset(data, 0, size_t{frames} * format_.channels * (format_.bits / 8));
        *devicePosition = taken_ * packet_;
        ++taken_;
        return true;
    }
    // Render reports whole frames played; capture reports the frames of the packets already read
    // or dropped.
    bool Position(uint64_t* frames) override {
        std::lock_guard<std::mutex> hold(lock_);
        Advance(Clock::now());
        *frames = endpoint_->info.flow == 0 ? static_cast<uint64_t>(played_) : taken_ * packet_;
        return true;
    }

private:
    // Read afresh on each call, so a scheduled state change makes Padding and Write fail and
    // PacketFrames return 0 on streams that are already open.
    bool Active() const { return endpoint_->state.load() == win::DEVICE_STATE_ACTIVE; }

    // Waiting packets; a capture buffer that overflows loses its oldest packets.
    uint64_t Packets() {
        uint64_t made = static_cast<uint64_t>(captured_) / packet_;
        // A buffer smaller than a packet still has room for one, otherwise nothing could ever be
        // read.
        uint64_t room = std::max<uint64_t>(1, buffer_ / packet_);
        // With 441 buffer frames and packets of 220 there is room for 2: if 7 were made and 3
        // taken, taken_ jumps to 5 and 2 remain.
        if (made > taken_ + room) taken_ = made - room;
        return made - taken_;
    }

    // The caller holds lock_. While stopped, only last_ moves.
    void Advance(Clock::time_point now) {
        if (started_) {
            double frames = SecondsSince(last_, now) * format_.rate;
            // Playback cannot pass what was written, so time spent with an empty buffer is not
            // held against later writes.
            played_ = std::min(static_cast<double>(written_), played_ + frames);
            captured_ += frames;
        }
        last_ = now;
    }

    std::shared_ptr<SimEndpoint> endpoint_;
    StreamFormat format_;
    int64_t periodHns_ = 100000;
    uint32_t buffer_ = 0;
    uint32_t packet_ = 0;
    std::mutex lock_;
    bool started_ = false;
    Clock::time_point last_ = Clock::now();
    uint64_t written_ = 0;
    // Kept with its fraction, because frequent calls would otherwise round time away: 1 ms at
    // 44100 is 44.1 frames.
    double played_ = 0;
    double captured_ = 0;
    uint64_t taken_ = 0;
};

// Takes a number, cut down to the known state bits, or one of the four names. Anything else,
// including a missing value, gives the fallback.
uint32_t StateOf(const Json::Value& value, uint32_t fallback) {
    if (value.isUInt()) return value.asUInt() & win::DEVICE_STATEMASK_ALL;
    static const std::map<std::string, uint32_t> names = {{"active", win::DEVICE_STATE_ACTIVE},
                                                          {"disabled", win::DEVICE_STATE_DISABLED},
                                                          {"notpresent", win::DEVICE_STATE_NOTPRESENT},
                                                          {"unplugged", win::DEVICE_STATE_UNPLUGGED}};
    if (value.isString()) {
        auto found = names.find(value.asString());
        if (found != names.end()) return found->second;
    }
    return fallback;
}

// Reads [rate, channels, bits] triples. Malformed or out-of-range entries are dropped without a
// report and the others are kept.
std::vector<StreamFormat> FormatsOf(const Json::Value& list, bool exclusive) {
    std::vector<StreamFormat> formats;
    if (!list.isArray()) return formats;
    for (const Json::Value& entry : list) {
        if (!entry.isArray() || entry.size() != 3 || !entry[0].isUInt() || !entry[1].isUInt() || !entry[2].isUInt()) {
            continue;
        }
        StreamFormat format{exclusive, entry[0].asUInt(), entry[1].asUInt(), entry[2].asUInt()};
        if (format.rate == 0 || format.rate > kMaxRate || format.channels == 0 || format.channels > kMaxChannels ||
            (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32)) {
            continue;
        }
        formats.push_back(format);
    }
    return formats;
}

// Answers queries from a fixed endpoint list while one thread plays the scheduled events. lock_
// guards listener_ and stopping_; the lists do not change after construction.
class SimulatedBackend final : public AudioBackend {
public:
    SimulatedBackend(std::vector<std::shared_ptr<SimEndpoint>> endpoints, std::vector<SimEvent> events)
        : endpoints_(std::move(endpoints)), events_(std::move(events)), begin_(Clock::now()) {
        // Started in the body, when all members exist, and only if there is something to play.
        if (!events_.empty()) thread_ = std::thread([this] { RunEvents(); });
    }

    ~SimulatedBackend() override {
        {
            // Setting the flag under the lock keeps the event thread from missing the wake-up
            // between its check and its wait.
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    std::vector<EndpointInfo> Endpoints() override {
        std::vector<EndpointInfo> list;
        for (const auto& endpoint : endpoints_) {
            EndpointInfo info = endpoint->info;
            info.state = endpoint->state.load();
            list.push_back(info);
        }
        return list;
    }
    uint32_t State(const std::u16string& id) override {
        auto endpoint = Find(id);
        return endpoint ? endpoint->state.load() : win::DEVICE_STATE_NOTPRESENT;
    }
    // Share mode, rate, channels and bits must all match one listed format; there is no
    // conversion, and the flow is not looked at.
    bool Supports(const std::u16string& id, int, const StreamFormat& format) override {
        auto endpoint = Find(id);
        if (!endpoint) return false;
        return std::any_of(endpoint->formats.begin(), endpoint->formats.end(), [&](const StreamFormat& known) {
            return known.exclusive == format.exclusive && known.rate == format.rate &&
                   known.channels == format.channels && known.bits == format.bits;
        });
    }
    int64_t PeriodHns(const std::u16string& id) override {
        auto endpoint = Find(id);
        return endpoint ? int64_t{endpoint->periodMs} * 10000 : 100000;
    }
    // Gives null for an unknown id or an unlisted format. A size of zero or less passes through
    // the cap and lets SimStream choose. The stream shares the endpoint, so that stays alive with
    // it.
    std::unique_ptr<EndpointStream> OpenStream(const std::u16string& id, int flow, const StreamFormat& format,
                                               int64_t bufferHns) override {
        auto endpoint = Find(id);
        if (!endpoint || !Supports(id, flow, format)) return nullptr;
        return std::make_unique<SimStream>(endpoint, format, std::min(bufferHns, kMaxBufferHns));
    }
    void SetStateListener(StateListener listener) override {
        std::lock_guard<std::mutex> hold(lock_);
        listener_ = std::move(listener);
    }

private:
    // With duplicate ids the first endpoint wins.
    std::shared_ptr<SimEndpoint> Find(const std::u16string& id) const {
        for (const auto& endpoint : endpoints_) {
            if (endpoint->info.id == id) return endpoint;
        }
        return nullptr;
    }

    void RunEvents() {
        std::unique_lock<std::mutex> hold(lock_);
        for (const SimEvent& event : events_) {
            // Returns true only when stopping. Due times count from begin_, so a slow listener
            // does not shift later events, and overdue ones run at once.
            if (wake_.wait_until(hold, begin_ + std::chrono::milliseconds(event.atMs), [this] { return stopping_; })) {
                return;
            }
            auto endpoint = Find(event.endpoint);
            if (!endpoint) continue;
            endpoint->state = event.state;
            StateListener listener = listener_;
            // The listener runs without the lock, so it can call SetStateListener without a
            // deadlock. The state is stored beforehand, so a query from the listener sees the new
            // value.
            hold.unlock();
            if (listener) listener(event.endpoint, event.state);
            hold.lock();
        }
    }

    std::vector<std::shared_ptr<SimEndpoint>> endpoints_;
    std::vector<SimEvent> events_;
    Clock::time_point begin_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    StateListener listener_;
    std::thread thread_;
};

}  // namespace

// Returns null and fills why, which must not be null, if the text is not a JSON object. Unusable
// entries inside a valid object are skipped instead.
std::unique_ptr<AudioBackend> MakeSimulatedBackend(const std::string& configText, std::string* why) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::istringstream in(configText);
    std::string errors;
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) {
        *why = "not a JSON object: " + errors;
        return nullptr;
    }
    std::vector<std::shared_ptr<SimEndpoint>> endpoints;
    for (const Json::Value& entry : root["endpoints"]) {
        if (!entry.isObject() || !entry["id"].isString()) continue;
        auto endpoint = std::make_shared<SimEndpoint>();
        endpoint->info.id = Utf16FromUtf8(entry["id"].asString());
        endpoint->info.name = Utf16FromUtf8(entry.get("name", "").asString());
        const Json::Value& flow = entry["flow"];
        // The comparison yields 1 for capture and 0 for everything else, so a missing or unknown
        // flow means render.
        endpoint->info.flow = (flow.isString() && flow.asString() == "capture") || (flow.isUInt() && flow.asUInt() == 1);
        endpoint->state = StateOf(entry["state"], win::DEVICE_STATE_ACTIVE);
        endpoint->info.isDefault = entry["default"].isBool() && entry["default"].asBool();
        const Json::Value& formats = entry["formats"];
        if (formats.isObject()) {
            endpoint->formats = FormatsOf(formats["exclusive"], true);
            for (const StreamFormat& format : FormatsOf(formats["shared"], false)) endpoint->formats.push_back(format);
        }
        if (entry["periodMs"].isInt()) endpoint->periodMs = std::clamp(entry["periodMs"].asInt(), 1, kMaxPeriodMs);
        endpoints.push_back(endpoint);
    }
    std::vector<SimEvent> events;
    for (const Json::Value& entry : root["events"]) {
        if (!entry.isObject() || !entry["atMs"].isNumeric() || !entry["endpoint"].isString()) continue;
        SimEvent event;
        // Negative times become 0 and the latest is one day, 86400000 ms.
        event.atMs = std::clamp<int64_t>(entry["atMs"].asInt64(), 0, int64_t{24} * 3600 * 1000);
        event.endpoint = Utf16FromUtf8(entry["endpoint"].asString());
        event.state = StateOf(entry["state"], win::DEVICE_STATE_UNPLUGGED);
        events.push_back(event);
    }
    // RunEvents waits for the events in list order, so they must be sorted; a stable sort keeps
    // events of the same time in the order of the text.
    std::stable_sort(events.begin(), events.end(),
                     [](const SimEvent& a, const SimEvent& b) { return a.atMs < b.atMs; });
    return std::make_unique<SimulatedBackend>(std::move(endpoints), std::move(events));
}

}  // namespace winplat
