// The audio client of one endpoint and its render, capture and clock services over a back-end
// stream. Render data goes through one endpoint-sized staging buffer; capture packets are
// copied out one at a time.
#include "platform/coreaudio/audio_client.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/coreaudio/audio_backend.h"

namespace winplat {
namespace {

using namespace win;

// Upper bound that ReadFormat puts on nChannels. With the widest samples, 32 channels of 32 bits,
// a frame is 32 * 32 / 8 = 128 bytes, so the frame size stays small in all the later arithmetic.
constexpr uint32_t kMaxChannels = 32;

// The steady clock in 100-nanosecond units, the unit of REFERENCE_TIME: 1,500,000 ns gives 15,000.
// Steady time does not jump when the wall clock is set, so differences between two readings are
// usable.
uint64_t PerformanceCounterHns() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100);
}

// The format as rate, channels and bits; false for records we do not stream.
bool ReadFormat(const WAVEFORMATEX* format, bool exclusive, StreamFormat* out) {
    if (format == nullptr) return false;
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // An extensible record adds 22 bytes after WAVEFORMATEX: 2 for the valid bits, 4 for the
        // channel mask and 16 for the SubFormat GUID. This must be checked before the cast, as a
        // shorter record would be read past its end.
        if (format->cbSize < 22) return false;
        const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
        if (extensible->SubFormat != KSDATAFORMAT_SUBTYPE_PCM) return false;
        // Samples must fill their container: 24 valid bits in a 32-bit container are refused,
        // since StreamFormat carries a single bit count.
        if (extensible->wValidBitsPerSample != format->wBitsPerSample) return false;
    } else if (format->wFormatTag != WAVE_FORMAT_PCM) {
        return false;
    }
    uint32_t bits = format->wBitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (format->nChannels == 0 || format->nChannels > kMaxChannels) return false;
    // The block size has to agree with the other fields, because frameBytes_ is computed again
    // from channels and bits. Stereo at 24 bits must say 2 * 24 / 8 = 6. A rate of zero is refused
    // here too.
    if (format->nBlockAlign != format->nChannels * bits / 8 || format->nSamplesPerSec == 0) return false;
    *out = StreamFormat{exclusive, format->nSamplesPerSec, format->nChannels, bits};
    return true;
}

// Service needs only a pointer to the client, while the client's GetService needs the finished
// service classes, so the name comes first and the bodies that use it come later.
class AudioClient;

// Shared base of the three service objects. Each one holds a reference on its AudioClient and
// forwards calls to it, so a service stays usable after the caller has released the client itself.
// The client keeps no pointer back, so no reference cycle forms.
template <typename Interface>
class Service : public RefCounted<Interface> {
public:
    Service(AudioClient* owner, REFIID iid);
    ~Service() override;
    HRESULT QueryInterface(REFIID iid, void** object) override { return AnswerQuery(this, iid, iid_, object); }

protected:
    AudioClient* owner_;
    const IID iid_;
};

// Holds all stream state for itself and its services. Initialize opens the stream once; after that
// GetService hands out services, whose calls come back into the public non-interface methods
// below. Render and capture both follow a get, then release, pattern tracked by pending_, and a
// second get before the release is refused. Every method that touches the stream takes lock_.
class AudioClient final : public RefCounted<IAudioClient> {
public:
    AudioClient(std::u16string id, int flow) : id_(std::move(id)), flow_(flow) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        return AnswerQuery(this, iid, IID_IAudioClient, object);
    }
    // The flags, periodicity and session arguments are ignored. A failed call leaves stream_
    // empty, so the caller may try again with another format; a successful one cannot be repeated
    // on this object.
    HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD, REFERENCE_TIME bufferDuration, REFERENCE_TIME,
                       const WAVEFORMATEX* format, const GUID*) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (format == nullptr) return E_POINTER;
        if (stream_) return AUDCLNT_E_ALREADY_INITIALIZED;
        if (Invalidated()) return AUDCLNT_E_DEVICE_INVALIDATED;
        StreamFormat wanted;
        if (!ReadFormat(format, mode == AUDCLNT_SHAREMODE_EXCLUSIVE, &wanted) ||
            !CurrentAudioBackend().Supports(id_, flow_, wanted)) {
            return AUDCLNT_E_UNSUPPORTED_FORMAT;
        }
        stream_ = CurrentAudioBackend().OpenStream(id_, flow_, wanted, bufferDuration);
        if (!stream_) return AUDCLNT_E_DEVICE_IN_USE;
        // Set only once the stream is open, and not changed afterwards; ClockFrequency relies on
        // that to read format_ without the lock.
        format_ = wanted;
        frameBytes_ = wanted.channels * wanted.bits / 8;
        // Sized for the whole endpoint buffer, so any grant from GetRenderBuffer fits without
        // reallocating under a pointer the caller holds. A buffer of 480 frames at 4 bytes each
        // takes 1920 bytes.
        staging_.assign(size_t{stream_->BufferFrames()} * frameBytes_, 0);
        return S_OK;
    }
    HRESULT GetBufferSize(UINT32* frames) override {
        if (frames == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> hold(lock_);
        if (!stream_) return AUDCLNT_E_NOT_INITIALIZED;
        *frames = stream_->BufferFrames();
        return S_OK;
    }
    HRESULT GetStreamLatency(REFERENCE_TIME* latency) override {
        if (latency == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> hold(lock_);
        if (!stream_) return AUDCLNT_E_NOT_INITIALIZED;
        *latency = stream_->LatencyHns();
        return S_OK;
    }
    HRESULT GetCurrentPadding(UINT32* frames) override {
        if (frames == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> hold(lock_);
        if (!stream_) return AUDCLNT_E_NOT_INITIALIZED;
        if (Invalidated()) return AUDCLNT_E_DEVICE_INVALIDATED;
        // For capture the count is the size of the next packet, not the total fill of the buffer.
        if (flow_ == 1) {
            *frames = stream_->PacketFrames();
            return S_OK;
        }
        return stream_->Padding(frames) ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
    }
    // Needs no Initialize and no lock: it reads only id_ and flow_, which are const. It uses the
    // same ReadFormat and Supports checks as Initialize, so the two agree on what is acceptable.
    HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format, WAVEFORMATEX** closest) override {
        if (closest != nullptr) *closest = nullptr;
        if (format == nullptr) return E_POINTER;
        if (Invalidated()) return AUDCLNT_E_DEVICE_INVALIDATED;
        StreamFormat wanted;
        if (!ReadFormat(format, mode == AUDCLNT_SHAREMODE_EXCLUSIVE, &wanted)) return AUDCLNT_E_UNSUPPORTED_FORMAT;
        return CurrentAudioBackend().Supports(id_, flow_, wanted) ? S_OK : AUDCLNT_E_UNSUPPORTED_FORMAT;
    }
    // The back end knows one period, so both outputs receive the same value; either pointer may be
    // null, but not both.
    HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) override {
        if (defaultPeriod == nullptr && minimumPeriod == nullptr) return E_POINTER;
        REFERENCE_TIME period = CurrentAudioBackend().PeriodHns(id_);
        if (defaultPeriod != nullptr) *defaultPeriod = period;
        if (minimumPeriod != nullptr) *minimumPeriod = period;
        return S_OK;
    }
    HRESULT Start() override {
        std::lock_guard<std::mutex> hold(lock_);
        if (!stream_) return AUDCLNT_E_NOT_INITIALIZED;
        if (started_) return AUDCLNT_E_NOT_STOPPED;
        // started_ is set only after the back end has really started, so a failed start can be
        // retried and does not need a Stop.
        if (Invalidated() || !stream_->Start()) return AUDCLNT_E_DEVICE_INVALIDATED;
        started_ = true;
        return S_OK;
    }
    HRESULT Stop() override {
        std::lock_guard<std::mutex> hold(lock_);
        if (!stream_) return AUDCLNT_E_NOT_INITIALIZED;
        // Stopping a stopped stream is a success code, S_FALSE, that still lets the caller tell
        // the difference.
        if (!started_) return S_FALSE;
        stream_->Stop();
        started_ = false;
        return S_OK;
    }
    HRESULT Reset() override {
        std::lock_guard<std::mutex> hold(lock_);
        if (!stream_) return AUDCLNT_E_NOT_INITIALIZED;
        if (started_) return AUDCLNT_E_NOT_STOPPED;
        // A caller still holds a buffer from a get call; it has to be released before the stream
        // can be reset.
        if (pending_ != 0) return AUDCLNT_E_BUFFER_OPERATION_PENDING;
        stream_->Reset();
        return S_OK;
    }
    HRESULT SetEventHandle(HANDLE event) override {
        if (event == nullptr) return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(lock_);
        if (!stream_) return AUDCLNT_E_NOT_INITIALIZED;
        return AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED;  // streams here are polled
    }
    HRESULT GetService(REFIID iid, void** service) override;

    // Grants space by handing out the staging buffer; nothing reaches the stream until
    // ReleaseRenderBuffer. stream_ is used without a null test because a RenderClient can only
    // come from GetService, which requires an open stream, and stream_ is never cleared.
    HRESULT GetRenderBuffer(UINT32 frames, BYTE** data) {
        if (data == nullptr) return E_POINTER;
        *data = nullptr;
        std::lock_guard<std::mutex> hold(lock_);
        if (pending_ != 0) return AUDCLNT_E_OUT_OF_ORDER;
        if (Invalidated()) return AUDCLNT_E_DEVICE_INVALIDATED;
        UINT32 padding = 0;
        if (!stream_->Padding(&padding)) return AUDCLNT_E_DEVICE_INVALIDATED;
        // Only the free part of the buffer may be asked for: with 960 frames in total and 720
        // still queued, 240 is the largest request that passes.
        if (frames > stream_->BufferFrames() - padding) return AUDCLNT_E_BUFFER_TOO_LARGE;
        // An empty request succeeds with a null pointer and leaves pending_ at zero, so the next
        // get is not out of order.
        if (frames == 0) return S_OK;
        pending_ = frames;
        *data = staging_.data();
        return S_OK;
    }
    // The caller may release fewer frames than it was granted, and only those are written, from
    // the start of the staging buffer. Releasing more than the grant fails and keeps the grant
    // open.
    HRESULT ReleaseRenderBuffer(UINT32 frames, DWORD flags) {
        std::lock_guard<std::mutex> hold(lock_);
        if (frames > pending_) return frames == 0 ? S_OK : AUDCLNT_E_INVALID_SIZE;
        // Cleared before the write, so a failed write still ends the grant and does not block the
        // next get.
        pending_ = 0;
        if (frames == 0) return S_OK;
        return stream_->Write(staging_.data(), frames, (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0)
                   ? S_OK
                   : AUDCLNT_E_DEVICE_INVALIDATED;
    }
    // Reads one packet from the stream into packet_ and lends it to the caller until
    // ReleaseCaptureBuffer. The outputs are cleared first, so the early returns after that point
    // leave a null pointer and zero frames.
    HRESULT GetCaptureBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* devicePosition,
                             UINT64* performanceCounter) {
        if (data == nullptr || frames == nullptr || flags == nullptr) return E_POINTER;
        *data = nullptr;
        *frames = 0;
        *flags = 0;
        std::lock_guard<std::mutex> hold(lock_);
        if (pending_ != 0) return AUDCLNT_E_OUT_OF_ORDER;
        if (Invalidated()) return AUDCLNT_E_DEVICE_INVALIDATED;
        UINT32 size = stream_->PacketFrames();
        if (size == 0) return AUDCLNT_S_BUFFER_EMPTY;
        // The storage may move here. That is why a second get is refused while pending_ is set:
        // the caller's pointer would go stale.
        packet_.resize(size_t{size} * frameBytes_);
        uint64_t position = 0;
        // A failed read is reported as an empty buffer. pending_ is still zero, so there is
        // nothing to release.
        if (!stream_->ReadPacket(packet_.data(), size, &position)) return AUDCLNT_S_BUFFER_EMPTY;
        pending_ = size;
        *data = packet_.data();
        *frames = size;
        if (devicePosition != nullptr) *devicePosition = position;
        if (performanceCounter != nullptr) *performanceCounter = PerformanceCounterHns();
        return S_OK;
    }
    HRESULT ReleaseCaptureBuffer(UINT32 frames) {
        std::lock_guard<std::mutex> hold(lock_);
        // A packet is released whole; part of it, such as 100 frames out of 480, is refused and
        // the packet stays pending.
        if (frames != 0 && frames != pending_) return AUDCLNT_E_INVALID_SIZE;
        pending_ = 0;
        return S_OK;
    }
    HRESULT NextPacketSize(UINT32* frames) {
        if (frames == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> hold(lock_);
        if (Invalidated()) return AUDCLNT_E_DEVICE_INVALIDATED;
        *frames = stream_->PacketFrames();
        return S_OK;
    }
    // Ticks per second of the position clock. Positions count frames, so the frequency is the
    // sample rate: position 96,000 at 48,000 Hz is two seconds.
    HRESULT ClockFrequency(UINT64* frequency) {
        if (frequency == nullptr) return E_POINTER;
        *frequency = format_.rate;
        return S_OK;
    }
    // The counter is read right after the position, so the pair describes nearly the same moment.
    // It is optional.
    HRESULT ClockPosition(UINT64* position, UINT64* performanceCounter) {
        if (position == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> hold(lock_);
        uint64_t frames = 0;
        if (!stream_->Position(&frames)) return AUDCLNT_E_DEVICE_INVALIDATED;
        *position = frames;
        if (performanceCounter != nullptr) *performanceCounter = PerformanceCounterHns();
        return S_OK;
    }

private:
    static constexpr HRESULT AUDCLNT_E_BUFFER_OPERATION_PENDING = static_cast<HRESULT>(0x8A41000Bu);
    static constexpr HRESULT AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED = static_cast<HRESULT>(0x8A410011u);

    // Asks the current back end on each call instead of caching, so an endpoint that is disabled
    // or unplugged is noticed at the next call. Disabled, not present and unplugged all count as
    // invalidated.
    bool Invalidated() const { return CurrentAudioBackend().State(id_) != DEVICE_STATE_ACTIVE; }

    const std::u16string id_;
    // 0 for render and 1 for capture, the values of EDataFlow.
    const int flow_;
    // Guards the stream and the fields below it; id_ and flow_ are const and need no lock.
    std::mutex lock_;
    std::unique_ptr<EndpointStream> stream_;
    StreamFormat format_;
    uint32_t frameBytes_ = 0;
    bool started_ = false;
    // Frames lent out by the last get and not yet released; zero means no buffer is out. Render
    // and capture can share it because an endpoint has only one flow.
    UINT32 pending_ = 0;
    std::vector<BYTE> staging_;
    std::vector<BYTE> packet_;
};

// Defined after AudioClient because the call needs the complete type.
template <typename Interface>
Service<Interface>::Service(AudioClient* owner, REFIID iid) : owner_(owner), iid_(iid) {
    owner_->AddRef();
}

template <typename Interface>
Service<Interface>::~Service() {
    owner_->Release();
}

class RenderClient final : public Service<IAudioRenderClient> {
public:
    explicit RenderClient(AudioClient* owner) : Service(owner, IID_IAudioRenderClient) {}
    HRESULT GetBuffer(UINT32 frames, BYTE** data) override { return owner_->GetRenderBuffer(frames, data); }
    HRESULT ReleaseBuffer(UINT32 frames, DWORD flags) override { return owner_->ReleaseRenderBuffer(frames, flags); }
};

class CaptureClient final : public Service<IAudioCaptureClient> {
public:
    explicit CaptureClient(AudioClient* owner) : Service(owner, IID_IAudioCaptureClient) {}
    HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* devicePosition,
                      UINT64* performanceCounter) override {
        return owner_->GetCaptureBuffer(data, frames, flags, devicePosition, performanceCounter);
    }
    HRESULT ReleaseBuffer(UINT32 frames) override { return owner_->ReleaseCaptureBuffer(frames); }
    HRESULT GetNextPacketSize(UINT32* frames) override { return owner_->NextPacketSize(frames); }
};

class AudioClock final : public Service<IAudioClock> {
public:
    explicit AudioClock(AudioClient* owner) : Service(owner, IID_IAudioClock) {}
    HRESULT GetFrequency(UINT64* frequency) override { return owner_->ClockFrequency(frequency); }
    HRESULT GetPosition(UINT64* position, UINT64* performanceCounter) override {
        return owner_->ClockPosition(position, performanceCounter);
    }
};

// Makes a new service object on every call, whose reference belongs to the caller. Render and
// capture services must match the endpoint's flow; the clock works for both.
HRESULT AudioClient::GetService(REFIID iid, void** service) {
    if (service == nullptr) return E_POINTER;
    *service = nullptr;
    {
        // The lock is needed only for this test. Once set, stream_ stays set, so the answer still
        // holds after the lock is dropped.
        std::lock_guard<std::mutex> hold(lock_);
        if (!stream_) return AUDCLNT_E_NOT_INITIALIZED;
    }
    if (iid == IID_IAudioRenderClient) {
        if (flow_ != 0) return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
        *service = static_cast<IAudioRenderClient*>(new RenderClient(this));
    } else if (iid == IID_IAudioCaptureClient) {
        if (flow_ != 1) return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
        *service = static_cast<IAudioCaptureClient*>(new CaptureClient(this));
    } else if (iid == IID_IAudioClock) {
        *service = static_cast<IAudioClock*>(new AudioClock(this));
    } else {
        return E_NOINTERFACE;
    }
    return S_OK;
}

}  // namespace

// The flow is passed on unchecked; it is expected to be 0 or 1, as in an endpoint's own record.
IAudioClient* MakeAudioClient(const std::u16string& endpointId, int flow) {
    return new AudioClient(endpointId, flow);
}

}  // namespace winplat
