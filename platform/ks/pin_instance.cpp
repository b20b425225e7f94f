/*
 * Runs each simulated pin on its own thread behind a handle. Requests arrive on the caller's
 * thread, where property calls are answered at once and stream packets are queued under the pin's
 * lock. The pin's thread sleeps on a condition variable, completes packets when the clock says
 * they are due, or moves the position through a cyclic buffer on real-time pins. A process-wide
 * table with its own lock counts open pins and records removed interfaces. That lock is taken
 * while a pin's lock is held, so code holding it must not take a pin's lock.
 */
#include "platform/ks/pin_instance.h"

#include <json/value.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ks/pin_stream.h"
#include "platform/win/last_error.h"
#include "platform/win/sync_objects.h"
#include "platform/win/trace.h"

namespace winplat {
namespace {

using Clock = std::chrono::steady_clock;
using win::DWORD;

constexpr DWORD kIoPending = 997;
constexpr DWORD kDeviceRemoved = 1617;
constexpr uintptr_t kStatusCancelled = 0xC0000120u;
constexpr size_t kPacketQueueLimit = 64;
constexpr DWORD kRealtimeBufferLimit = 16u << 20;
constexpr DWORD kFifoFrames = 64;

// The address, not the value, tags pin handles. Insertion and lookup must pass the same one,
// because the object found is cast to PinInstance with no further check.
const char kPinKind = 0;

struct Shared {
    std::mutex lock;
    std::map<std::pair<std::string, uint32_t>, uint32_t> open;
    // A weak pointer, so a removal record does not keep a device set alive.
    std::map<std::string, std::weak_ptr<const KsDeviceSet>> removed;  // until the set changes
};

Shared& Instances() {
    static Shared shared;
    return shared;
}

// Path "a" and pin 2 give "a#2". The pin's constructor and KsRenderedBytes both build keys here,
// so they find the same sink.
std::string SinkKey(const std::string& path, uint32_t pinId) { return path + "#" + std::to_string(pinId); }

// Both pointers are borrowed from the caller, who must keep the records and the data buffer alive
// until the event is set.
struct Packet {
    win::KSSTREAM_HEADER* header;
    win::OVERLAPPED* overlapped;
};

class PinInstance {
public:
    // pinId indexes the interface's pins unchecked, so callers must pass one in range. The
    // interface must stay alive as long as the pin, since described_ refers into it.
    PinInstance(std::shared_ptr<const KsDeviceSet> set, const KsInterface& interface, uint32_t pinId,
                const KsSampleFormat& format, bool realtime)
        : set_(std::move(set)), path_(interface.path), described_(interface.pins[pinId]), pinId_(pinId), format_(format),
          realtime_(realtime), capture_(described_.dataflow == win::KSPIN_DATAFLOW_OUT) {
        // Data flowing out of the pin means capture. Just one of source_ and sink_ is created, and
        // capture_ tells which.
        if (capture_) source_ = MakeKsSource(described_.stream.source, format_);
        else sink_ = MakeKsSink(described_.stream.sink, format_, SinkKey(path_, pinId_));
        {
            std::lock_guard<std::mutex> hold(Instances().lock);
            ++Instances().open[{path_, pinId_}];
        }
        // Started last, because Run uses the members set up above.
        device_ = std::thread([this] { Run(); });
    }

    // Queued packets are cancelled here so that their waiters wake. The join comes after lock_ is
    // released, since the thread needs that lock to leave its wait and see closing_.
    ~PinInstance() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            closing_ = true;
            CancelQueue(kStatusCancelled);
        }
        wake_.notify_all();
        device_.join();
        std::lock_guard<std::mutex> hold(Instances().lock);
        if (--Instances().open[{path_, pinId_}] == 0) Instances().open.erase({path_, pinId_});
    }

    win::BOOL Control(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                      win::OVERLAPPED* overlapped) {
        if (returned != nullptr) *returned = 0;
        if (code == win::IOCTL_KS_WRITE_STREAM || code == win::IOCTL_KS_READ_STREAM) {
            // The stream header travels in the output buffer for writes as well as reads.
            return Submit(code == win::IOCTL_KS_READ_STREAM, out, outSize, overlapped);
        }
        if (code != win::IOCTL_KS_PROPERTY || in == nullptr || inSize < sizeof(win::KSPROPERTY)) {
            return Fail(win::ERROR_INVALID_PARAMETER);
        }
        win::KSPROPERTY property;
        std::memcpy(&property, in, sizeof property);
        std::vector<uint8_t> answer;
        DWORD error = Property(property, in, inSize, answer);
        if (error != 0) return Fail(error);
        // Too small a buffer gets no partial answer, and *returned stays 0.
        if (!answer.empty() && (out == nullptr || outSize < answer.size())) return Fail(win::ERROR_MORE_DATA);
        if (!answer.empty()) std::memcpy(out, answer.data(), answer.size());
        if (returned != nullptr) *returned = static_cast<DWORD>(answer.size());
        // Properties finish before the call returns, but an overlapped caller still gets its
        // status, length and event.
        if (overlapped != nullptr) {
            overlapped->Internal = 0;
            overlapped->InternalHigh = answer.size();
            if (overlapped->hEvent != nullptr) win::SetEvent(overlapped->hEvent);
        }
        return win::TRUE;
    }

private:
    static win::BOOL Fail(DWORD error) {
        win::SetLastError(error);
        return win::FALSE;
    }

    bool Removed() const { return KsInterfaceRemoved(*set_, path_); }

    // Copies the raw bytes of the value in place of any earlier answer, so T must be trivially
    // copyable.
    template <typename T>
    static void Put(std::vector<uint8_t>& answer, const T& value) {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        answer.assign(raw, raw + sizeof(T));
    }

    DWORD Property(const win::KSPROPERTY& property, const void* in, DWORD inSize, std::vector<uint8_t>& answer) {
        // Flags must equal the set type exactly; any other value is handled as a get.
        bool set = property.Flags == win::KSPROPERTY_TYPE_SET;
        if (property.Set == win::KSPROPSETID_Connection && property.Id == win::KSPROPERTY_CONNECTION_STATE) {
            if (!set) {
                std::lock_guard<std::mutex> hold(lock_);
                Put(answer, static_cast<DWORD>(state_));
                return 0;
            }
            // The new state follows directly after the property record.
            if (inSize < sizeof(win::KSPROPERTY) + sizeof(DWORD)) return win::ERROR_INVALID_PARAMETER;
            DWORD state;
            std::memcpy(&state, static_cast<const uint8_t*>(in) + sizeof(win::KSPROPERTY), sizeof state);
            return ChangeState(state);
        }
        if (property.Set == win::KSPROPSETID_PinPreparation && set) return 0;
        if (property.Set == win::KSPROPSETID_Audio && property.Id == win::KSPROPERTY_AUDIO_POSITION && !set) {
            std::lock_guard<std::mutex> hold(lock_);
            // A real-time pin reports its byte offset in the cyclic buffer, which wraps; a packet
            // pin reports the bytes completed since the last stop.
            uint64_t bytes = realtime_ ? Register() : bytesDone_;
            Put(answer, win::KSAUDIO_POSITION{bytes, bytes});
            return 0;
        }
        if (property.Set == win::KSPROPSETID_RtAudio && realtime_ && !set) return Realtime(property.Id, in, inSize, answer);
        return win::ERROR_NOT_FOUND;
    }

    DWORD Realtime(DWORD id, const void* in, DWORD inSize, std::vector<uint8_t>& answer) {
        std::lock_guard<std::mutex> hold(lock_);
        if (id == win::KSPROPERTY_RTAUDIO_BUFFER) {
            if (inSize < sizeof(win::KSRTAUDIO_BUFFER_PROPERTY)) return win::ERROR_INVALID_PARAMETER;
            win::KSRTAUDIO_BUFFER_PROPERTY request;
            std::memcpy(&request, in, sizeof request);
            DWORD align = format_.blockAlign();
            // The lower bound guarantees at least one whole frame, which AdvanceRealtime needs
            // because it divides by the frame count.
            if (request.RequestedBufferSize < align || request.RequestedBufferSize > kRealtimeBufferLimit) {
                return win::ERROR_NOT_ENOUGH_MEMORY;
            }
            // Rounded down to whole frames: 1002 bytes at 4 bytes a frame become 1000. The client
            // gets the address of this storage and shares it with the device thread.
            cyclic_.assign(request.RequestedBufferSize / align * align, 0);
            Put(answer, win::KSRTAUDIO_BUFFER{cyclic_.data(), static_cast<DWORD>(cyclic_.size()), win::FALSE});
            return 0;
        }
        if (id == win::KSPROPERTY_RTAUDIO_POSITIONREGISTER) {
            // The client polls register_ through this pointer without taking lock_, so it must be
            // written atomically.
            Put(answer, win::KSRTAUDIO_HWREGISTER{&register_, 32, format_.rate, 1, 0});
            return 0;
        }
        if (id == win::KSPROPERTY_RTAUDIO_HWLATENCY) {
            // In bytes: 64 frames of 16-bit stereo are 256.
            Put(answer, win::KSRTAUDIO_HWLATENCY{kFifoFrames * format_.blockAlign(), 0, 0});
            return 0;
        }
        return win::ERROR_NOT_FOUND;
    }

    uint32_t Register() const { return __atomic_load_n(&register_, __ATOMIC_ACQUIRE); }

    // Any state may follow any other directly. Setting the current state again does nothing, so a
    // repeated run request does not restart the clock.
    DWORD ChangeState(DWORD state) {
        if (state > win::KSSTATE_RUN) return win::ERROR_INVALID_PARAMETER;
        if (Removed()) return kDeviceRemoved;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (state == state_) return 0;
            if (state == win::KSSTATE_RUN) {
                // Packet due times count framesInRun_ from runStart_, so the two restart together.
                runStart_ = Clock::now();
                framesInRun_ = 0;
            }
            // Only a stop cancels queued packets and clears the positions; pause and acquire leave
            // both as they are.
            if (state == win::KSSTATE_STOP) {
                CancelQueue(kStatusCancelled);
                bytesDone_ = 0;
                realtimeFrames_ = 0;
                __atomic_store_n(&register_, 0u, __ATOMIC_RELEASE);
            }
            state_ = static_cast<win::KSSTATE>(state);
            Json::Value event;
            event["call"] = "state";
            event["pin"] = pinId_;
            event["state"] = state;
            TraceEvent("ks", std::move(event));
        }
        // The thread may be asleep waiting for a run, for a packet or for a due time; a wake makes
        // it look at the state again.
        wake_.notify_all();
        return 0;
    }

    win::BOOL Submit(bool read, void* out, DWORD outSize, win::OVERLAPPED* overlapped) {
        // Reads belong to capture pins and writes to render pins; real-time pins take no packets
        // at all.
        if (read != capture_ || realtime_) return Fail(win::ERROR_INVALID_PARAMETER);
        auto* header = static_cast<win::KSSTREAM_HEADER*>(out);
        if (header == nullptr || outSize < sizeof(win::KSSTREAM_HEADER) || header->Size < sizeof(win::KSSTREAM_HEADER) ||
            header->Data == nullptr || overlapped == nullptr || overlapped->hEvent == nullptr) {
            return Fail(win::ERROR_INVALID_PARAMETER);
        }
        if (Removed()) return Fail(kDeviceRemoved);
        {
            std::lock_guard<std::mutex> hold(lock_);
            // With 64 packets waiting, the next is refused. Packets are accepted in every state
            // and wait for a run.
            if (queue_.size() >= kPacketQueueLimit) return Fail(win::ERROR_NO_SYSTEM_RESOURCES);
            // Set under lock_ before the packet is queued, so it cannot overwrite the result of a
            // completion.
            overlapped->Internal = 0x103;  // pending
            overlapped->InternalHigh = 0;
            queue_.push_back(Packet{header, overlapped});
        }
        wake_.notify_all();
        // An accepted packet is reported as a failure with the pending code, as overlapped I/O
        // does. It may already be complete by then.
        return Fail(kIoPending);
    }

    // Caller holds lock_.
    void CancelQueue(uintptr_t status) {
        // Status and length are written before the event is set, because a woken caller may read
        // or release its records at once. Cancelled reads also show no data.
        for (const Packet& packet : queue_) {
            if (capture_) packet.header->DataUsed = 0;
            packet.overlapped->Internal = status;
            packet.overlapped->InternalHigh = 0;
            win::SetEvent(packet.overlapped->hEvent);
        }
        queue_.clear();
    }

    size_t Frames(const Packet& packet) const {
        // Capture fills the whole extent, while render plays what the caller marked as used,
        // capped at the extent. A trailing part of a frame is not counted: 1002 bytes at 4 a frame
        // give 250 frames.
        DWORD bytes = capture_ ? packet.header->FrameExtent : std::min(packet.header->DataUsed, packet.header->FrameExtent);
        return bytes / format_.blockAlign();
    }

    // Caller holds lock_.
    void Complete(const Packet& packet, size_t frames) {
        auto* data = static_cast<uint8_t*>(packet.header->Data);
        DWORD bytes = static_cast<DWORD>(frames * format_.blockAlign());
        if (capture_) {
            source_->Fill(data, frames);
            packet.header->DataUsed = bytes;
        } else {
            sink_->Take(data, frames);
        }
        bytesDone_ += bytes;
        ++completed_;
        Json::Value event;
        event["call"] = "packet";
        event["pin"] = pinId_;
        event["dir"] = capture_ ? "read" : "write";
        event["frames"] = static_cast<Json::UInt>(frames);
        TraceEvent("ks", std::move(event));
        packet.overlapped->Internal = 0;
        packet.overlapped->InternalHigh = bytes;
        // The device is gone before the host sees its last packet, so no later request can pass.
        const bool removing = described_.stream.removeAfter != 0 && completed_ >= described_.stream.removeAfter;
        if (removing) {
            std::lock_guard<std::mutex> hold(Instances().lock);
            Instances().removed[path_] = set_;
        }
        // The caller may release the header and overlapped record once this is set, so the packet
        // must not be touched afterwards.
        win::SetEvent(packet.overlapped->hEvent);
        // Later packets end after the last good one, so completion order holds. The finished
        // packet has already left the queue and keeps its success status.
        if (removing) CancelQueue(kDeviceRemoved);
    }

    // Caller holds lock_. A stalled pin keeps accepting packets, which stay pending until a stop
    // or the pin's destruction cancels them.
    bool Stalled() const {
        return (described_.stream.stallAfter != 0 && completed_ >= described_.stream.stallAfter) || Removed();
    }

    // Holds lock_ except while waiting. After each wake the loop tests everything again from the
    // top, since state and queue may have changed.
    void Run() {
        std::unique_lock<std::mutex> hold(lock_);
        while (!closing_) {
            if (realtime_) {
                if (state_ == win::KSSTATE_RUN && !cyclic_.empty()) {
                    AdvanceRealtime();
                    // Ticks about once a millisecond while running, sooner when notified.
                    wake_.wait_for(hold, std::chrono::milliseconds(1));
                } else {
                    wake_.wait(hold);
                }
                continue;
            }
            if (state_ != win::KSSTATE_RUN || queue_.empty() || Stalled()) {
                wake_.wait(hold);
                continue;
            }
            Packet packet = queue_.front();
            size_t frames = Frames(packet);
            // Counted from the start of the run, so rounding does not build up. With 480 frames
            // done and 480 in this packet at 48000 Hz, it is due 20000 microseconds after the
            // start, plus lateMs. A due time already past completes the packet without waiting.
            auto due = runStart_ + std::chrono::microseconds((framesInRun_ + frames) * 1000000 / format_.rate) +
                       std::chrono::milliseconds(described_.stream.lateMs);
            Packet* front = &queue_.front();
            // True means the run ended or the front packet changed, so nothing is completed; false
            // means the due time came. Appending to a deque leaves references to its elements
            // valid, so new packets do not disturb the address test.
            if (wake_.wait_until(hold, due, [&] {
                    return closing_ || state_ != win::KSSTATE_RUN || queue_.empty() || &queue_.front() != front ||
                           queue_.front().header != packet.header;
                })) {
                continue;
            }
            // Removed before Complete, which may cancel everything still in the queue.
            queue_.pop_front();
            framesInRun_ += frames;
            Complete(packet, frames);
        }
    }

    // Moves the position to where the clock says and lets the medium play or record the frames passed.
    void AdvanceRealtime() {
        // Caller holds lock_ and has checked that cyclic_ is not empty.
        uint64_t running = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - runStart_).count());
        // Here stallAfter is milliseconds of running time, not packets as in Stalled; beyond it
        // the position stands still.
        if (described_.stream.stallAfter != 0) running = std::min<uint64_t>(running, uint64_t{described_.stream.stallAfter} * 1000);
        uint64_t due = running * format_.rate / 1000000;
        size_t align = format_.blockAlign();
        size_t frames = cyclic_.size() / align;
        // Splits the work where the buffer wraps. With 480 frames in the buffer, 400 done and 500
        // due, it handles 80 frames at offset 400, then 20 at offset 0.
        while (realtimeFrames_ < due) {
            size_t at = realtimeFrames_ % frames;
            size_t run = static_cast<size_t>(std::min<uint64_t>(due - realtimeFrames_, frames - at));
            if (capture_) source_->Fill(cyclic_.data() + at * align, run);
            else sink_->Take(cyclic_.data() + at * align, run);
            realtimeFrames_ += run;
        }
        // Published after the data is moved, so a client that reads the new offset with acquire
        // order also sees the captured bytes before it. In the case above, 20 frames of 4 bytes
        // give 80.
        __atomic_store_n(&register_, static_cast<uint32_t>(realtimeFrames_ % frames * align), __ATOMIC_RELEASE);
    }

    std::shared_ptr<const KsDeviceSet> set_;
    std::string path_;
    const KsPin& described_;
    uint32_t pinId_;
    KsSampleFormat format_;
    bool realtime_;
    bool capture_;
    std::unique_ptr<KsSource> source_;
    std::unique_ptr<KsSink> sink_;

    // Guards the changing fields below; register_ is also read without it, through the client's
    // pointer.
    std::mutex lock_;
    std::condition_variable wake_;
    bool closing_ = false;
    win::KSSTATE state_ = win::KSSTATE_STOP;
    std::deque<Packet> queue_;
    Clock::time_point runStart_;
    uint64_t framesInRun_ = 0;
    uint64_t bytesDone_ = 0;
    // Not reset by a stop, so stallAfter and removeAfter count packets over the pin's whole life.
    uint32_t completed_ = 0;
    std::vector<uint8_t> cyclic_;
    uint64_t realtimeFrames_ = 0;
    alignas(4) uint32_t register_ = 0;
    std::thread device_;
};

}  // namespace

win::HANDLE OpenKsPinInstance(std::shared_ptr<const KsDeviceSet> set, const KsInterface& interface, uint32_t pinId,
                              const KsSampleFormat& format, bool realtime) {
    return InsertObjectHandle(std::make_shared<PinInstance>(std::move(set), interface, pinId, format, realtime), &kPinKind);
}

bool KsInterfaceRemoved(const KsDeviceSet& set, const std::string& path) {
    std::lock_guard<std::mutex> hold(Instances().lock);
    auto found = Instances().removed.find(path);
    // An expired record yields null, which never equals the address of a live set, so a new set at
    // a reused address does not count as removed.
    return found != Instances().removed.end() && found->second.lock().get() == &set;
}

uint32_t KsOpenInstances(const std::string& path, uint32_t pinId) {
    std::lock_guard<std::mutex> hold(Instances().lock);
    auto found = Instances().open.find({path, pinId});
    return found == Instances().open.end() ? 0 : found->second;
}

// The bytes stay readable after the pin closes, until a new memory sink takes the same key.
std::vector<uint8_t> KsRenderedBytes(const std::string& path, uint32_t pinId) {
    std::string bytes = KsMemorySinkBytes(SinkKey(path, pinId));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool KsPinIoControl(win::HANDLE handle, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                    win::OVERLAPPED* overlapped, win::BOOL* result) {
    // This shared pointer keeps the pin alive for the whole request, even if the handle's own
    // reference goes meanwhile.
    auto pin = std::static_pointer_cast<PinInstance>(ObjectForHandle(handle, &kPinKind));
    // False leaves *result unset. For a pin the return is true even when the request fails, and
    // *result carries the outcome.
    if (!pin) return false;
    *result = pin->Control(code, in, inSize, out, outSize, returned, overlapped);
    return true;
}

}  // namespace winplat
