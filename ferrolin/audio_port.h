// One audio endpoint the driver can use (CMMAudioPort): its names and stored settings, the
// formats it supports in each share mode, its stream when open, and the host buffers and
// capture ring that connect the stream to the host.
#ifndef FERROLIN_AUDIO_PORT_H
#define FERROLIN_AUDIO_PORT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ferrolin/host_blocks.h"
#include "platform/com/ref_counted.h"
#include "platform/coreaudio/coreaudio.h"

namespace ferrolin {

// Rates, then channel counts, then bit depths, in the order they were added, without duplicates.
class SupportTree {
public:
    struct Channels {
        uint32_t channels;
        std::vector<uint32_t> bits;
    };
    struct Rate {
        uint32_t rate;
        std::vector<Channels> channels;
    };

    void Add(uint32_t rate, uint32_t channels, uint32_t bits);
    const Rate* Find(uint32_t rate) const;
    bool Empty() const { return rates_.empty(); }

private:
    std::vector<Rate> rates_;
};

// Port flags.
constexpr uint32_t kPortCapture = 0x1;
constexpr uint32_t kPortSelected = 0x2;
constexpr uint32_t kPortActivated = 0x4;
constexpr uint32_t kPortOpened = 0x8;
constexpr uint32_t kPortStarted = 0x10;
constexpr uint32_t kPortPoll = 0x20;
constexpr uint32_t kPortSimulated = 0x40;

// An extensible PCM record with one channel-mask bit per channel from bit 0 upward.
win::WAVEFORMATEXTENSIBLE PcmFormat(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t channelMask);

class CMMAudioPort final : public winplat::RefCounted<win::IUnknown> {
public:
    // One reference; reads the names and, for a real port, the stored per-endpoint values.
    static CMMAudioPort* Create(int flow, win::IMMDevice* device, bool simulated);

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
        return winplat::AnswerQuery<win::IUnknown>(this, iid, win::IID_IUnknown, object);
    }

    bool Activate();
    bool Open(bool exclusive, uint32_t rate, uint32_t durationMs, bool poll);
    bool Start();
    void StopStream();  // stops a started stream's audio client
    void Close();
    bool IsReady();
    bool Transfer(bool exclusive, uint32_t index);
    void ReadPosition();
    bool CreateBuffers(bool exclusive, uint32_t size);
    void DisposeBuffers();
    bool ChooseFormat(bool exclusive, uint32_t rate);
    // Asks the audio client for 2-channel 16-bit PCM at each probed rate; adds what is accepted.
    void ProbeFormat(bool exclusive, uint32_t channels, uint32_t channelMask, uint32_t rate, uint32_t bits);
    void ReleaseClient();

    bool IsActive() const;  // a simulated port, or a device in the active state
    bool Supports(bool exclusive, uint32_t rate) const;

    uint32_t channels(bool exclusive) const { return exclusive ? exclusiveChannels_ : sharedChannels_; }
    uint32_t bits(bool exclusive) const { return exclusive ? exclusiveBits_ : sharedBits_; }
    void setChannels(bool exclusive, uint32_t value) { (exclusive ? exclusiveChannels_ : sharedChannels_) = value; }
    void setBits(bool exclusive, uint32_t value) { (exclusive ? exclusiveBits_ : sharedBits_) = value; }
    const SupportTree& support(bool exclusive) const { return exclusive ? exclusiveSupport_ : sharedSupport_; }
    // The host buffer block array of a channel, or null.
    BlockArray* hostBlock(uint32_t channel);

    uint32_t flags() const { return flags_; }
    void setSelected(bool selected) { flags_ = selected ? flags_ | kPortSelected : flags_ & ~kPortSelected; }
    bool selected() const { return (flags_ & kPortSelected) != 0; }
    bool simulated() const { return (flags_ & kPortSimulated) != 0; }
    bool started() const { return (flags_ & kPortStarted) != 0; }
    int flow() const { return flow_; }
    const std::u16string& id() const { return id_; }
    const std::u16string& name() const { return name_; }
    uint32_t rate() const { return rate_; }
    uint32_t transferPeriod() const { return transferPeriod_; }
    uint32_t endpointBufferSize() const { return bufferSize_; }
    uint32_t hostBufferSize() const { return hostSize_; }
    uint64_t devicePosition() const { return devicePosition_; }
    uint32_t positionTime() const { return positionTime_; }
    uint64_t droppedPackets() const { return dropped_; }
    CMMAudioPort* next = nullptr;  // the next port of its list

private:
    CMMAudioPort(int flow, win::IMMDevice* device, bool simulated);
    ~CMMAudioPort() override;
    void ReadEndpointInfo();
    bool PullCapturePacket();

    win::IMMDevice* device_ = nullptr;
    win::IAudioClient* client_ = nullptr;
    win::IAudioCaptureClient* captureClient_ = nullptr;
    win::IAudioRenderClient* renderClient_ = nullptr;
    win::IAudioClock* clock_ = nullptr;
    SupportTree sharedSupport_;
    SupportTree exclusiveSupport_;
    uint32_t rate_ = 44100;
    uint32_t flags_ = 0;
    uint32_t bufferSize_ = 0;
    int64_t period_ = 0;
    int flow_ = 0;
    std::u16string id_;
    std::u16string name_;
    uint32_t exclusiveChannels_ = 2, sharedChannels_ = 2, exclusiveBits_ = 16, sharedBits_ = 16;
    uint32_t startTime_ = 0;
    double nextDue_ = 0;
    uint64_t devicePosition_ = 0;
    uint64_t counterPosition_ = 0;
    uint32_t positionTime_ = 0;
    uint32_t transferPeriod_ = 0;
    uint32_t hostSize_ = 0;
    uint32_t bufferedChannels_ = 0;
    std::vector<BlockArray> hostBlocks_;
    std::unique_ptr<CaptureRing> ring_;
    std::vector<uint8_t*> popTargets_;
    uint64_t dropped_ = 0;
};

// The port's friendly name as UTF-8, cut at maxChars characters; "Unknown" when it has none.
std::string DisplayName(const CMMAudioPort& port, size_t maxChars);

// Releases a port list built through `next`.
void ReleasePortList(CMMAudioPort* first);

}  // namespace ferrolin

#endif
