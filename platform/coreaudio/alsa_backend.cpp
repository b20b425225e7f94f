// Endpoints over ALSA PCMs: "default" plus the hinted devices. Formats are answered by the
// hardware parameters; a stream has a period of half the asked buffer and a buffer of twice
// that, padding = buffer - avail, and its clock counts frames written minus the delay.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/coreaudio/audio_backend.h"
#include "platform/coreaudio/coreaudio.h"
#include "platform/win/utf.h"

namespace winplat {
namespace {

// Upper bound on the hints looked at, however long ALSA's list is.
constexpr size_t kMaxHints = 256;

// 24 bits means samples packed in three bytes, which agrees with FrameBytes dividing the bits by
// 8. The unknown format lets callers refuse other sizes before they open a PCM.
snd_pcm_format_t PcmFormat(uint32_t bits) {
    switch (bits) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
    }
}

snd_pcm_stream_t Direction(int flow) { return flow == 0 ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE; }

// Sets access, format, channels and rate exactly; false when the PCM refuses one of them.
bool SetBasics(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, const StreamFormat& format) {
    // The first call fills params with all the PCM can do and each later one narrows it, so the
    // order matters. The last 0 asks for exactly this rate rather than one near it.
    return snd_pcm_hw_params_any(pcm, params) >= 0 &&
           snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
           snd_pcm_hw_params_set_format(pcm, params, PcmFormat(format.bits)) >= 0 &&
           snd_pcm_hw_params_set_channels(pcm, params, format.channels) >= 0 &&
           snd_pcm_hw_params_set_rate(pcm, params, format.rate, 0) >= 0;
}

// Owns a PCM that is already configured and prepared, and closes it at the end. The PCM was opened
// non-blocking, so transfers return a short count or -EAGAIN instead of waiting. written_ and
// read_ count frames since the last Reset.
class AlsaStream final : public EndpointStream {
public:
    AlsaStream(snd_pcm_t* pcm, int flow, const StreamFormat& format, uint32_t period, uint32_t buffer)
        : pcm_(pcm), flow_(flow), format_(format), period_(period), buffer_(buffer) {}
    ~AlsaStream() override { snd_pcm_close(pcm_); }

    uint32_t BufferFrames() const override { return buffer_; }
    // In units of 100 ns: a period of 480 frames at 48000 Hz gives 100000, or 10 ms. The rate is
    // not zero, since OpenStream refuses that.
    int64_t LatencyHns() const override { return int64_t{period_} * 10000000 / format_.rate; }
    bool Start() override {
        // ALSA does not start playback with an empty queue. The result is not looked at; started_
        // lets Write start the PCM once frames are queued.
        if (flow_ == 1 || snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
        started_ = true;
        return true;
    }
    bool Stop() override {
        started_ = false;
        snd_pcm_drop(pcm_);
        // Dropping discards the queued frames and leaves the PCM stopped; it must be prepared
        // again before the next write or start.
        return snd_pcm_prepare(pcm_) >= 0;
    }
    bool Reset() override {
        // Only the counters go back to zero; queued frames are discarded by Stop.
        written_ = 0;
        read_ = 0;
        return true;
    }
    bool Padding(uint32_t* frames) override {
        // With a buffer of 960 and 700 frames available, 260 are still queued. The min below
        // matters because the available count can exceed the buffer after an underrun, and the
        // unsigned subtraction would wrap.
        snd_pcm_sframes_t avail = Avail();
        if (avail < 0) return false;
        *frames = buffer_ - static_cast<uint32_t>(std::min<snd_pcm_sframes_t>(avail, buffer_));
        return true;
    }
    bool Write(const uint8_t* data, uint32_t frames, bool silent) override {
        if (silent) {
            silence_.assign(size_t{frames} * FrameBytes(), 0);
            data = silence_.data();
        }
        uint32_t done = 0;
        // Repeats after a short write or a recovered error, four tries at most. -EAGAIN means the
        // queue is full and ends the loop. Frames taken so far still count in written_, even when
        // the result is false because some were left over.
        for (int tries = 0; done < frames && tries < 4; ++tries) {
            snd_pcm_sframes_t wrote = snd_pcm_writei(pcm_, data + size_t{done} * FrameBytes(), frames - done);
            if (wrote == -EAGAIN) break;
            if (wrote < 0) {
                if (snd_pcm_recover(pcm_, static_cast<int>(wrote), 1) < 0) return false;
                continue;
            }
            done += static_cast<uint32_t>(wrote);
        }
        written_ += done;
        // Covers both a Start that came before any data and a recovery in the loop above, which
        // leaves the PCM prepared but not running.
        if (started_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
        return done == frames;
    }
    uint32_t PacketFrames() override {
        snd_pcm_sframes_t avail = Avail();
        // Packets are whole periods, so fewer frames count as none. The signed cast keeps the -1
        // of a failed Avail below the period; compared as unsigned it would look like a packet.
        return avail >= static_cast<snd_pcm_sframes_t>(period_) ? period_ : 0;
    }
    bool ReadPacket(uint8_t* data, uint32_t frames, uint64_t* devicePosition) override {
        snd_pcm_sframes_t got = snd_pcm_readi(pcm_, data, frames);
        if (got < 0) {
            snd_pcm_recover(pcm_, static_cast<int>(got), 1);
            return false;
        }
        // A short read is filled up with zero bytes, so the caller gets the whole packet it asked
        // for and read_ advances by that full size.
        if (static_cast<uint32_t>(got) < frames) {
            std::memset(data + size_t(got) * FrameBytes(), 0, size_t(frames - got) * FrameBytes());
        }
        *devicePosition = read_;
        read_ += frames;
        return true;
    }
    bool Position(uint64_t* frames) override {
        if (flow_ == 1) {
            *frames = read_;
            return true;
        }
        snd_pcm_sframes_t delay = 0;
        // With 4800 frames written and a delay of 960 the position is 3840. A failed or negative
        // delay counts as 0, and the min keeps a delay larger than written_ from wrapping the
        // result.
        if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
        *frames = written_ - std::min<uint64_t>(written_, static_cast<uint64_t>(delay));
        return true;
    }

private:
    // Two channels of 24 bits make 6 bytes.
    size_t FrameBytes() const { return size_t{format_.channels} * (format_.bits / 8); }

    // Returns the frames ready to write or read, negative on failure. One recovery is tried after
    // an error, followed by a second query.
    snd_pcm_sframes_t Avail() {
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail < 0) {
            if (snd_pcm_recover(pcm_, static_cast<int>(avail), 1) < 0) return -1;
            // Recovery leaves the PCM prepared. Capture has to be started again here, while
            // playback is started by the next Write.
            if (flow_ == 1 && started_) snd_pcm_start(pcm_);
            avail = snd_pcm_avail_update(pcm_);
        }
        return avail;
    }

    snd_pcm_t* pcm_;
    const int flow_;
    const StreamFormat format_;
    const uint32_t period_;
    const uint32_t buffer_;
    bool started_ = false;
    uint64_t written_ = 0;
    uint64_t read_ = 0;
    std::vector<uint8_t> silence_;
};

// The endpoint list is filled in the constructor and only read afterwards, so it is used without
// the lock; lock_ guards answers_. PCM names serve as endpoint ids.
class AlsaBackend final : public AudioBackend {
public:
    AlsaBackend() {
        AddEndpoint("default", "Default", 0, true);
        AddEndpoint("default", "Default", 1, true);
        void** hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr) return;
        for (size_t i = 0; hints[i] != nullptr && i < kMaxHints; ++i) {
            char* name = snd_device_name_get_hint(hints[i], "NAME");
            char* description = snd_device_name_get_hint(hints[i], "DESC");
            char* direction = snd_device_name_get_hint(hints[i], "IOID");
            // "default" was added above for both directions, so its hint would be a duplicate.
            if (name != nullptr && std::strcmp(name, "default") != 0 && std::strcmp(name, "null") != 0) {
                std::string text = description != nullptr ? description : name;
                // ALSA descriptions may span several lines.
                std::replace(text.begin(), text.end(), '\n', ' ');
                // A hint without a direction stands for a device that does both, so it becomes two
                // endpoints with one id.
                if (direction == nullptr || std::strcmp(direction, "Output") == 0) AddEndpoint(name, text, 0, false);
                if (direction == nullptr || std::strcmp(direction, "Input") == 0) AddEndpoint(name, text, 1, false);
            }
            // Each hint string is a copy the caller must free, and free accepts null. The list
            // itself has its own release call.
            std::free(name);
            std::free(description);
            std::free(direction);
        }
        snd_device_name_free_hint(hints);
    }

    std::vector<EndpointInfo> Endpoints() override { return endpoints_; }
    uint32_t State(const std::u16string& id) override {
        for (const EndpointInfo& info : endpoints_) {
            if (info.id == id) return win::DEVICE_STATE_ACTIVE;
        }
        return win::DEVICE_STATE_NOTPRESENT;
    }
    // Opens the PCM and tries the parameters without applying them, then remembers the answer. The
    // lock is held throughout, so two threads do not probe at once. The exclusive flag plays no
    // part in the answer or the key.
    bool Supports(const std::u16string& id, int flow, const StreamFormat& format) override {
        if (!HasEndpoint(id, flow) || PcmFormat(format.bits) == SND_PCM_FORMAT_UNKNOWN) return false;
        std::lock_guard<std::mutex> hold(lock_);
        auto key = std::make_tuple(id, flow, format.rate, format.channels, format.bits);
        auto known = answers_.find(key);
        if (known != answers_.end()) return known->second;
        bool supported = false;
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, Utf8FromUtf16(id).c_str(), Direction(flow), SND_PCM_NONBLOCK) >= 0) {
            snd_pcm_hw_params_t* params = nullptr;
            // Allocated on the stack, so it lasts until the function returns and needs no free.
            snd_pcm_hw_params_alloca(&params);
            supported = SetBasics(pcm, params, format);
            snd_pcm_close(pcm);
        }
        answers_[key] = supported;
        return supported;
    }
    // 10 ms in units of 100 ns, the same for each endpoint.
    int64_t PeriodHns(const std::u16string&) override { return 100000; }
    std::unique_ptr<EndpointStream> OpenStream(const std::u16string& id, int flow, const StreamFormat& format,
                                               int64_t bufferHns) override {
        if (!HasEndpoint(id, flow) || format.rate == 0 || PcmFormat(format.bits) == SND_PCM_FORMAT_UNKNOWN) {
            return nullptr;
        }
        // Without a usable request the buffer is 20 ms.
        if (bufferHns <= 0) bufferHns = 200000;
        // 200000 at 48000 Hz gives 100000 * 48000 / 10000000 = 480 frames, so a buffer of 960. The
        // lower bound of 1 keeps a tiny request from asking for an empty period.
        snd_pcm_uframes_t period = std::max<snd_pcm_uframes_t>(
            1, static_cast<snd_pcm_uframes_t>(bufferHns / 2 * format.rate / 10000000));
        snd_pcm_uframes_t buffer = 2 * period;
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, Utf8FromUtf16(id).c_str(), Direction(flow), SND_PCM_NONBLOCK) < 0) return nullptr;
        snd_pcm_hw_params_t* params = nullptr;
        snd_pcm_hw_params_alloca(&params);
        int direction = 0;
        // The two "near" calls overwrite period and buffer with what the device grants, so the
        // stream is built from those values and not from the ones asked for.
        bool ok = SetBasics(pcm, params, format) &&
                  snd_pcm_hw_params_set_period_size_near(pcm, params, &period, &direction) >= 0 &&
                  snd_pcm_hw_params_set_buffer_size_near(pcm, params, &buffer) >= 0 &&
                  snd_pcm_hw_params(pcm, params) >= 0 && snd_pcm_prepare(pcm) >= 0 && period > 0 &&
                  buffer >= period;
        if (!ok) {
            snd_pcm_close(pcm);
            return nullptr;
        }
        // The stream takes over the PCM and closes it; on the failure path above it is closed by
        // hand.
        return std::make_unique<AlsaStream>(pcm, flow, format, static_cast<uint32_t>(period),
                                            static_cast<uint32_t>(buffer));
    }
    void SetStateListener(StateListener) override {}  // ALSA endpoints do not change here

private:
    void AddEndpoint(const std::string& id, const std::string& name, int flow, bool isDefault) {
        EndpointInfo info;
        info.id = Utf16FromUtf8(id);
        info.name = Utf16FromUtf8(name);
        info.flow = flow;
        info.state = win::DEVICE_STATE_ACTIVE;
        info.isDefault = isDefault;
        endpoints_.push_back(info);
    }
    // Both fields must match, because one id can be listed for playback and for capture.
    bool HasEndpoint(const std::u16string& id, int flow) const {
        return std::any_of(endpoints_.begin(), endpoints_.end(),
                           [&](const EndpointInfo& info) { return info.id == id && info.flow == flow; });
    }

    std::vector<EndpointInfo> endpoints_;
    std::mutex lock_;
    std::map<std::tuple<std::u16string, int, uint32_t, uint32_t, uint32_t>, bool> answers_;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeAlsaBackend() { return std::make_unique<AlsaBackend>(); }

}  // namespace winplat
