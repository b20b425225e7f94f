// What the core-audio objects need from a source of endpoints: the endpoint list with states,
// format answers and streams. One back end serves a process: the simulated set when
// $CASIM_CONFIG is set, else ALSA.
#ifndef PLATFORM_COREAUDIO_AUDIO_BACKEND_H
#define PLATFORM_COREAUDIO_AUDIO_BACKEND_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace winplat {

struct EndpointInfo {
    std::u16string id;
    std::u16string name;
    int flow = 0;  // 0 render, 1 capture
    uint32_t state = 1;
    bool isDefault = false;
};

struct StreamFormat {
    bool exclusive = true;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t bits = 0;
};

// One open stream. Render: Write queues frames; Padding is what is still queued.
// Capture: PacketFrames is the next packet's size (0: none), ReadPacket takes it.
class EndpointStream {
public:
    virtual ~EndpointStream() = default;
    virtual uint32_t BufferFrames() const = 0;
    virtual int64_t LatencyHns() const = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool Reset() = 0;
    virtual bool Padding(uint32_t* frames) = 0;
    virtual bool Write(const uint8_t* data, uint32_t frames, bool silent) = 0;
    virtual uint32_t PacketFrames() = 0;
    // Copies the next packet (PacketFrames frames) into data; its first frame's device position.
    virtual bool ReadPacket(uint8_t* data, uint32_t frames, uint64_t* devicePosition) = 0;
    // Frames played or captured so far, counted at `frequency` per second.
    virtual bool Position(uint64_t* frames) = 0;
};

class AudioBackend {
public:
    using StateListener = std::function<void(const std::u16string& id, uint32_t state)>;

    virtual ~AudioBackend() = default;
    virtual std::vector<EndpointInfo> Endpoints() = 0;
    // DEVICE_STATE_NOTPRESENT for an unknown id.
    virtual uint32_t State(const std::u16string& id) = 0;
    // flow: an id may name both a render and a capture endpoint.
    virtual bool Supports(const std::u16string& id, int flow, const StreamFormat& format) = 0;
    virtual int64_t PeriodHns(const std::u16string& id) = 0;
    // Null when the endpoint cannot give this stream; bufferHns is the endpoint buffer asked for.
    virtual std::unique_ptr<EndpointStream> OpenStream(const std::u16string& id, int flow, const StreamFormat& format,
                                                       int64_t bufferHns) = 0;
    // State changes are told from another thread.
    virtual void SetStateListener(StateListener listener) = 0;
};

// The process's back end, made on first use.
AudioBackend& CurrentAudioBackend();
// Makes a new back end when $CASIM_CONFIG or its text changed (each new enumerator asks).
void RefreshAudioBackend();

std::unique_ptr<AudioBackend> MakeSimulatedBackend(const std::string& configText, std::string* why);
std::unique_ptr<AudioBackend> MakeAlsaBackend();

}  // namespace winplat

#endif
