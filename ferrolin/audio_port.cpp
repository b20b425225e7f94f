/*
 * Drives one audio endpoint through WASAPI, or a simulated one paced by the system clock. Probing
 * an activated port fills a support tree for each share mode; ChooseFormat fits channel count and
 * depth to that tree, and Open initialises the client with them. CreateBuffers makes the host
 * blocks and the capture ring. While the port runs, IsReady tells when a host block can move and
 * Transfer moves it: render blocks are interleaved into the endpoint's buffer, capture packets
 * pass through the ring, which turns them into host-sized blocks. Flag bits record how far the
 * port has come.
 */
#include "ferrolin/audio_port.h"

#include <algorithm>
#include <cstring>

#include "ferrolin/settings_key.h"
#include "platform/win/com_memory.h"
#include "platform/win/system_time.h"
#include "platform/win/utf.h"

namespace ferrolin {

using namespace win;

namespace {

template <typename Interface>
void ReleaseInterface(Interface*& object) {
    // The pointer is cleared afterwards, so releasing the same member twice does nothing the
    // second time.
    if (object != nullptr) object->Release();
    object = nullptr;
}

std::u16string CutName(const char16_t* text) {
    if (text == nullptr) return u"";
    std::u16string name(text);
    return name.substr(0, kMaxNameChars);
}

}  // namespace

// Adds only the missing nodes on the way from rate to channels to bits, so a repeated combination
// changes nothing. New entries go to the end, and that order matters: ChooseFormat falls back to
// the first one.
void SupportTree::Add(uint32_t rate, uint32_t channels, uint32_t bits) {
    auto rateNode = std::find_if(rates_.begin(), rates_.end(), [&](const Rate& node) { return node.rate == rate; });
    if (rateNode == rates_.end()) rateNode = rates_.insert(rates_.end(), Rate{rate, {}});
    auto& counts = rateNode->channels;
    auto countNode =
        std::find_if(counts.begin(), counts.end(), [&](const Channels& node) { return node.channels == channels; });
    if (countNode == counts.end()) countNode = counts.insert(counts.end(), Channels{channels, {}});
    if (std::find(countNode->bits.begin(), countNode->bits.end(), bits) == countNode->bits.end()) {
        countNode->bits.push_back(bits);
    }
}

// The result points into the tree, so use it only until the next Add.
const SupportTree::Rate* SupportTree::Find(uint32_t rate) const {
    for (const Rate& node : rates_) {
        if (node.rate == rate) return &node;
    }
    return nullptr;
}

WAVEFORMATEXTENSIBLE PcmFormat(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t channelMask) {
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = static_cast<WORD>(channels);
    format.Format.nSamplesPerSec = rate;
    // For 2 channels at 24 bits a frame is 6 bytes, which makes 288000 bytes a second at 48000 Hz.
    format.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.Format.nAvgBytesPerSec = rate * format.Format.nBlockAlign;
    format.Format.wBitsPerSample = static_cast<WORD>(bits);
    // The size of the extensible part that follows the plain WAVEFORMATEX.
    format.Format.cbSize = 22;
    // All bits of the container are valid, so 24-bit samples are packed into 3 bytes rather than
    // padded to 4.
    format.wValidBitsPerSample = static_cast<WORD>(bits);
    format.dwChannelMask = channelMask;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return format;
}

CMMAudioPort* CMMAudioPort::Create(int flow, IMMDevice* device, bool simulated) {
    auto* port = new CMMAudioPort(flow, device, simulated);
    port->ReadEndpointInfo();
    if (!simulated) {
        // The endpoint id names the key, so ReadEndpointInfo has to run before this.
        RegistryKey key = OpenEndpointKey(flow, port->id_);
        port->exclusiveChannels_ = ReadDword(key.get(), "ExclusiveModeChannels", 2);
        port->sharedChannels_ = ReadDword(key.get(), "SharedModeChannels", 2);
        port->exclusiveBits_ = ReadDword(key.get(), "ExclusiveModeBitsPerSample", 16);
        port->sharedBits_ = ReadDword(key.get(), "SharedModeBitsPerSample", 16);
    }
    return port;
}

CMMAudioPort::CMMAudioPort(int flow, IMMDevice* device, bool simulated) : flow_(flow) {
    if (flow == 1) flags_ |= kPortCapture;
    if (simulated) {
        flags_ |= kPortSimulated;
    } else if (device != nullptr) {
        // The port holds its own reference to the device until its destructor; a simulated port
        // never takes one.
        device_ = device;
        device_->AddRef();
    }
}

CMMAudioPort::~CMMAudioPort() {
    DisposeBuffers();
    Close();
    ReleaseInterface(device_);
}

void CMMAudioPort::ReadEndpointInfo() {
    if (simulated()) {
        name_ = u"Simulated Port";
        id_ = u"Simulated Device";
        return;
    }
    if (device_ == nullptr) return;
    IPropertyStore* store = nullptr;
    if (SUCCEEDED(device_->OpenPropertyStore(STGM_READ, &store)) && store != nullptr) {
        PROPVARIANT value;
        PropVariantInit(&value);
        // The type is checked before the string pointer is read, and the name is copied because
        // PropVariantClear frees the original.
        if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR) {
            name_ = CutName(value.pwszVal);
        }
        PropVariantClear(&value);
        store->Release();
    }
    char16_t* id = nullptr;
    if (SUCCEEDED(device_->GetId(&id))) id_ = CutName(id);
    // CoTaskMemFree accepts null, so a failed GetId needs no branch of its own.
    CoTaskMemFree(id);
}

bool CMMAudioPort::IsActive() const {
    if (simulated()) return true;
    DWORD state = 0;
    return device_ != nullptr && SUCCEEDED(device_->GetState(&state)) && state == DEVICE_STATE_ACTIVE;
}

// A simulated port takes every rate; a real one only those a probe has recorded for the share mode
// in question.
bool CMMAudioPort::Supports(bool exclusive, uint32_t rate) const {
    return simulated() || support(exclusive).Find(rate) != nullptr;
}

bool CMMAudioPort::Activate() {
    if (simulated()) {
        flags_ |= kPortActivated;
        return true;
    }
    // An existing client is kept, so a repeated call creates no second one.
    if (client_ == nullptr && device_ != nullptr) {
        void* client = nullptr;
        if (SUCCEEDED(device_->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, &client)) && client != nullptr) {
            client_ = static_cast<IAudioClient*>(client);
            REFERENCE_TIME defaultPeriod = 0, minimumPeriod = 0;
            client_->GetDevicePeriod(&defaultPeriod, &minimumPeriod);
            flags_ |= kPortActivated;
        }
    }
    return (flags_ & kPortActivated) != 0;
}

void CMMAudioPort::ProbeFormat(bool exclusive, uint32_t channels, uint32_t channelMask, uint32_t rate, uint32_t bits) {
    if (client_ == nullptr) return;
    WAVEFORMATEXTENSIBLE format = PcmFormat(channels, rate, bits, channelMask);
    WAVEFORMATEX* closest = nullptr;
    HRESULT answer = client_->IsFormatSupported(exclusive ? AUDCLNT_SHAREMODE_EXCLUSIVE : AUDCLNT_SHAREMODE_SHARED,
                                                &format.Format, &closest);
    // In shared mode the endpoint may allocate a nearest match, which is freed unread. Only S_OK
    // counts as support: S_FALSE means that the endpoint would take that other format instead.
    CoTaskMemFree(closest);
    if (answer == S_OK) (exclusive ? exclusiveSupport_ : sharedSupport_).Add(rate, channels, bits);
}

// Gives up the client but keeps the device, so that Activate can make a new client later.
void CMMAudioPort::ReleaseClient() {
    ReleaseInterface(client_);
    flags_ &= ~kPortActivated;
}

// Keeps the configured channel count and depth where the probe found them and otherwise takes the
// first recorded ones. With 8 channels configured and only 2 channels at 16 and 24 bits recorded,
// it changes the count to 2, keeps a depth of 24 and turns a depth of 32 into 16.
bool CMMAudioPort::ChooseFormat(bool exclusive, uint32_t rate) {
    if (simulated()) return true;
    const SupportTree::Rate* node = support(exclusive).Find(rate);
    if (node == nullptr || node->channels.empty()) return false;
    auto count = std::find_if(node->channels.begin(), node->channels.end(),
                              [&](const SupportTree::Channels& entry) { return entry.channels == channels(exclusive); });
    if (count == node->channels.end()) {
        count = node->channels.begin();
        setChannels(exclusive, count->channels);
    }
    if (std::find(count->bits.begin(), count->bits.end(), bits(exclusive)) == count->bits.end() &&
        !count->bits.empty()) {
        setBits(exclusive, count->bits.front());
    }
    return true;
}

bool CMMAudioPort::Open(bool exclusive, uint32_t rate, uint32_t durationMs, bool poll) {
    if ((flags_ & kPortActivated) == 0) Activate();
    if ((flags_ & kPortActivated) == 0 || (!simulated() && client_ == nullptr)) return false;
    rate_ = rate;
    flags_ = poll ? flags_ | kPortPoll : flags_ & ~kPortPoll;
    if (simulated()) {
        // Real division: 10 ms at 44100 Hz is 441 frames, not 442.
        bufferSize_ = rate == 0 ? 512 : 2 * static_cast<uint32_t>(durationMs * 10000.0 / (10000000.0 / rate));
        // The buffer holds two periods: 10 ms at 44100 Hz gives 882 frames and a transfer period
        // of 441.
        transferPeriod_ = bufferSize_ / 2;
        // In units of 100 ns, so 10 ms is 100000.
        period_ = int64_t{durationMs} * 10000;
        flags_ |= kPortOpened;
        return true;
    }
    // An audio client can be initialised only once, so a port that is open already reports success
    // and keeps its stream.
    if ((flags_ & kPortOpened) != 0) return true;
    uint32_t count = channels(exclusive);
    uint32_t depth = bits(exclusive);
    if (count == 0 || count > 32 || (depth != 16 && depth != 24 && depth != 32)) return false;
    // Sets one speaker bit per channel, so 2 channels give 3. Shifting a 32-bit value by 32 is
    // undefined, which is why 32 channels get the full mask directly.
    uint32_t mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    WAVEFORMATEXTENSIBLE format = PcmFormat(count, rate, depth, mask);
    // Asks for a buffer of twice the duration in units of 100 ns: 10 ms becomes 200000. Starting
    // from a REFERENCE_TIME keeps the product in 64 bits.
    HRESULT result = client_->Initialize(exclusive ? AUDCLNT_SHAREMODE_EXCLUSIVE : AUDCLNT_SHAREMODE_SHARED, 0,
                                         REFERENCE_TIME{2} * durationMs * 10000, 0, &format.Format, nullptr);
    if (FAILED(result)) return false;
    REFERENCE_TIME latency = 0;
    client_->GetStreamLatency(&latency);
    period_ = latency;
    // Turns the latency into frames: 100000 units at 48000 Hz are 480.
    transferPeriod_ = latency > 0 ? static_cast<uint32_t>(latency * rate / 10000000) : 0;
    client_->GetBufferSize(&bufferSize_);
    // Shared mode does not use the latency as its period, and an exclusive stream may report one
    // that comes to 0 frames; both take half the buffer.
    if (!exclusive || transferPeriod_ == 0) transferPeriod_ = bufferSize_ / 2;
    void* service = nullptr;
    if (flow_ == 0) {
        if (SUCCEEDED(client_->GetService(IID_IAudioRenderClient, &service))) {
            renderClient_ = static_cast<IAudioRenderClient*>(service);
        }
    } else if (SUCCEEDED(client_->GetService(IID_IAudioCaptureClient, &service))) {
        captureClient_ = static_cast<IAudioCaptureClient*>(service);
    }
    service = nullptr;
    if (SUCCEEDED(client_->GetService(IID_IAudioClock, &service))) clock_ = static_cast<IAudioClock*>(service);
    // The port counts as open only with a data service for its direction and a clock; if one is
    // missing, the services obtained are released again below.
    if ((renderClient_ != nullptr || captureClient_ != nullptr) && clock_ != nullptr) {
        client_->Reset();
        flags_ |= kPortOpened;
        return true;
    }
    ReleaseInterface(clock_);
    ReleaseInterface(renderClient_);
    ReleaseInterface(captureClient_);
    transferPeriod_ = 0;
    bufferSize_ = 0;
    return false;
}

// The services go before the client that handed them out. With the flags cleared at the end, a
// second call, such as the destructor's, finds nothing to do.
void CMMAudioPort::Close() {
    if ((flags_ & kPortOpened) != 0) {
        if (started() && client_ != nullptr) client_->Stop();
        ReleaseInterface(captureClient_);
        ReleaseInterface(renderClient_);
        ReleaseInterface(clock_);
    }
    if ((flags_ & kPortActivated) != 0) ReleaseInterface(client_);
    flags_ &= ~(kPortOpened | kPortActivated | kPortStarted);
}

bool CMMAudioPort::Start() {
    startTime_ = timeGetTime();
    if ((flags_ & kPortOpened) != 0) {
        if (simulated()) {
            // The first block is due one block length after the start: 480 frames at 48000 Hz are
            // 10 ms. The time is kept as a double so that fractions of a millisecond are not lost
            // from block to block.
            nextDue_ = rate_ == 0 ? startTime_ : startTime_ + double(hostSize_) * 1000.0 / rate_;
            positionTime_ = timeGetTime();
            devicePosition_ = 0;
            counterPosition_ = 0;
        } else if (client_ == nullptr || FAILED(client_->Start())) {
            return started();
        }
        flags_ |= kPortStarted;
    }
    return started();
}

void CMMAudioPort::StopStream() {
    if (started() && client_ != nullptr) client_->Stop();
    flags_ &= ~kPortStarted;
}

void CMMAudioPort::ReadPosition() {
    positionTime_ = timeGetTime();
    if (simulated()) {
        if (rate_ == 0) return;
        // Unsigned subtraction gives the right elapsed time even when timeGetTime wraps in
        // between.
        uint32_t elapsed = positionTime_ - startTime_;
        // Elapsed milliseconds become frames, so 1500 ms at 44100 Hz are 66150; the counter below
        // uses units of 100 ns, as the audio clock does.
        devicePosition_ = uint64_t{elapsed} * rate_ / 1000;
        counterPosition_ = uint64_t{elapsed} * 10000;
        return;
    }
    UINT64 position = 0, counter = 0, frequency = 0;
    if (clock_ == nullptr || FAILED(clock_->GetPosition(&position, &counter))) {
        devicePosition_ = 0;
        counterPosition_ = 0;
        return;
    }
    clock_->GetFrequency(&frequency);
    // The clock counts in units of its own, and its frequency says how many make a second:
    // position 96000 at a frequency of 192000 is half a second, or 24000 frames at 48000 Hz. Going
    // through double avoids overflow in the product.
    devicePosition_ = frequency != 0 ? static_cast<uint64_t>(static_cast<double>(position) * rate_ / frequency) : position;
    counterPosition_ = counter;
}

// Replaces earlier buffers with two blocks per channel, which Transfer picks by index 0 or 1, plus
// the ring. If an allocation fails, all of them are dropped, so the port never keeps only some of
// its channels.
bool CMMAudioPort::CreateBuffers(bool exclusive, uint32_t size) {
    DisposeBuffers();
    hostSize_ = size;
    uint32_t count = channels(exclusive);
    uint32_t width = bits(exclusive) / 8;
    if (count == 0 || count > 32) return false;
    for (uint32_t c = 0; c < count; ++c) {
        hostBlocks_.emplace_back(size, width, 2);
        if (!hostBlocks_.back().valid()) {
            DisposeBuffers();
            return false;
        }
    }
    ring_ = std::make_unique<CaptureRing>(count, size, width);
    if (!ring_->valid()) {
        DisposeBuffers();
        return false;
    }
    // Sized here so that Transfer only has to fill in the pointers for each block.
    popTargets_.assign(count, nullptr);
    bufferedChannels_ = count;
    return true;
}

void CMMAudioPort::DisposeBuffers() {
    hostBlocks_.clear();
    ring_.reset();
    popTargets_.clear();
    bufferedChannels_ = 0;
}

BlockArray* CMMAudioPort::hostBlock(uint32_t channel) {
    return channel < hostBlocks_.size() ? &hostBlocks_[channel] : nullptr;
}

// Moves at most one packet from the endpoint to the ring. A packet that does not fit yet stays in
// the endpoint for a later call, but one the ring reports as too large is taken out and dropped,
// since it would otherwise hold up everything behind it.
bool CMMAudioPort::PullCapturePacket() {
    UINT32 next = 0;
    if (FAILED(captureClient_->GetNextPacketSize(&next)) || next == 0) return false;
    bool tooLarge = ring_->TooLarge(next);
    if (!tooLarge && !ring_->Accepts(next)) return false;  // waits in the endpoint
    BYTE* data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    UINT64 position = 0, counter = 0;
    if (FAILED(captureClient_->GetBuffer(&data, &frames, &flags, &position, &counter)) || data == nullptr) {
        return false;
    }
    // Room was checked for `next` frames only, so a packet of another length is not pushed either.
    if (tooLarge || frames != next) {
        ++dropped_;
    } else {
        positionTime_ = timeGetTime();
        devicePosition_ = position;
        counterPosition_ = counter;
        ring_->Push(data, frames);
    }
    // Each successful GetBuffer has to be paired with a release, for dropped packets too, before
    // the next packet can be fetched.
    captureClient_->ReleaseBuffer(frames);
    return true;
}

// Answering true can change state: a simulated port moves its due time on, a capture port may have
// pulled in a packet, and a render port has read its position.
bool CMMAudioPort::IsReady() {
    if (simulated()) {
        double now = timeGetTime();
        if (nextDue_ >= now) return false;
        // The due time advances by one block, not from the present, so late calls catch up: with
        // 10 ms blocks, due at 100 and asked at 125, it answers true three times and is then due
        // at 130.
        nextDue_ += rate_ == 0 ? 0 : double(hostSize_) * 1000.0 / rate_;
        return true;
    }
    if (!IsActive() || client_ == nullptr) return false;
    if (flow_ == 0) {
        UINT32 padding = 0;
        // A block fits when the free part of the buffer can hold it: with 960 frames and blocks of
        // 480, a padding of 480 is ready and 481 is not. Testing the padding first keeps the
        // unsigned subtraction from wrapping.
        if (FAILED(client_->GetCurrentPadding(&padding)) || padding > bufferSize_ ||
            bufferSize_ - padding < hostSize_) {
            return false;
        }
        ReadPosition();
        return true;
    }
    if (captureClient_ == nullptr || !ring_) return false;
    PullCapturePacket();
    // Packets and host blocks may differ in length, so a pulled packet alone does not make the
    // port ready; a complete block in the ring does.
    return ring_->completeBlocks() >= 1;
}

// Meant to follow a true answer from IsReady, when the ring holds a block or the endpoint has room
// for one. `index` picks which of the two host blocks is filled or played.
bool CMMAudioPort::Transfer(bool exclusive, uint32_t index) {
    (void)exclusive;
    if (simulated()) return true;
    if (!IsActive() || index > 1) return false;
    if (flow_ == 1) {
        if (captureClient_ == nullptr || !ring_) return false;
        for (uint32_t c = 0; c < bufferedChannels_; ++c) popTargets_[c] = hostBlocks_[c].block(index);
        ring_->Pop(popTargets_.data(), popTargets_.size());
        return true;
    }
    if (renderClient_ == nullptr || bufferedChannels_ == 0) return false;
    BYTE* data = nullptr;
    if (FAILED(renderClient_->GetBuffer(hostSize_, &data)) || data == nullptr) return false;
    const uint32_t width = hostBlocks_[0].bytesPerSample();
    const size_t frameBytes = size_t{bufferedChannels_} * width;
    // The usual stereo 16-bit case has its own loop: frame i starts at byte 4 * i, left before
    // right, the same layout the general loop gives.
    if (bufferedChannels_ == 2 && width == 2) {
        const uint8_t* left = hostBlocks_[0].block(index);
        const uint8_t* right = hostBlocks_[1].block(index);
        for (uint32_t i = 0; i < hostSize_; ++i) {
            std::memcpy(data + 4 * size_t{i}, left + 2 * size_t{i}, 2);
            std::memcpy(data + 4 * size_t{i} + 2, right + 2 * size_t{i}, 2);
        }
    } else {
        for (uint32_t c = 0; c < bufferedChannels_; ++c) {
            const uint8_t* from = hostBlocks_[c].block(index);
            for (uint32_t i = 0; i < hostSize_; ++i) {
                // A sample's place is its frame's start plus its channel's offset: in 24-bit
                // stereo, frame 2 of channel 1 lands at 2 * 6 + 3 = 15.
                std::memcpy(data + i * frameBytes + c * width, from + size_t{i} * width, width);
            }
        }
    }
    renderClient_->ReleaseBuffer(hostSize_, 0);
    return true;
}

std::string DisplayName(const CMMAudioPort& port, size_t maxChars) {
    if (port.name().empty()) return "Unknown";
    // The cut counts UTF-16 units before the conversion, so the UTF-8 result can have more than
    // `maxChars` bytes.
    return winplat::Utf8FromUtf16(port.name().substr(0, maxChars));
}

void ReleasePortList(CMMAudioPort* first) {
    while (first != nullptr) {
        // Read before Release, which may destroy the port; the link is cleared so that a port
        // still referenced elsewhere no longer points into the list.
        CMMAudioPort* next = first->next;
        first->next = nullptr;
        first->Release();
        first = next;
    }
}

}  // namespace ferrolin
