/*
 * Opens the selected audio pins through kernel streaming and keeps one PinStream record for each,
 * keyed by its node. OpenSelectedPins walks the device tree for capture and then render. Each pin
 * settles a rate and format with its device and notes offsets into two shared memory regions,
 * which are allocated once the walks have fixed their sizes. A real-time pin gets no packets here;
 * SetUpCyclicBuffer asks its driver for a buffer later, using the block size and rate the opening
 * stored. ReleaseAllPins undoes all this and has to run before the pins are opened again, because
 * opening overwrites the region pointers.
 */
#include "dravik/pins.h"

#include <cstring>
#include <map>

#include "dravik/pin_formats.h"
#include "dravik/pin_properties.h"
#include "dravik/quirks.h"
#include "platform/win/last_error.h"
#include "platform/win/sync_objects.h"
#include "platform/win/virtual_memory.h"

namespace dravik {
namespace {

constexpr uint32_t kIntersectionTries = 8;  // a device that keeps answering rate 0 is given up on
constexpr uint32_t kQuirkMaskLast = 0x8;
constexpr uint32_t kQuirkFourChannelCapture = 0x80;
constexpr uint32_t kDeviceModeBits = 0x37FFFF;
constexpr uint32_t kModeBits = 0x2F0000;
// Ordered from high to low, since OpenPin walks it once per pin and takes the first rate the pin's
// highRate allows.
constexpr uint32_t kFallbackRates[] = {44100, 33075, 32000, 24000, 22050, 16000, 11025, 8000};
constexpr win::DWORD kNoResources = 1450;
constexpr win::DWORD kNotSupported = 50;
// Lies outside kModeBits, so the flags copied from device and interface in OpenPin can't set it;
// only SetUpCyclicBuffer does, and ReleaseOnePin clears it.
constexpr uint32_t kPositionBarrier = 0x100000;

// A std::map keeps its elements in place when others are inserted, so a PinStream reference stays
// valid until ForgetStreams clears the map.
std::map<const PinNode*, PinStream> streams;

// One allocation per kind, shared by all open pins. The sizes are kept because unlocking needs
// them again at release.
struct Regions {
    void* packets = nullptr;
    size_t packetBytes = 0;
    void* history = nullptr;
    size_t historyBytes = 0;
} regions;

// Running totals while pins open: each pin takes the current total as its offset, then adds its
// own need. The packet total counts bytes, the history total counts 32-bit words.
struct OpenRecord {
    uint64_t packetBytes = 0;
    uint64_t historyWords = 0;
};

uint32_t PinSubmitKinds(const PinNode& pin) { return pin.dataFlow == kDataFlowRender ? win::FILE_WRITE_DATA : win::FILE_READ_DATA; }

// Applies the change to the pin and both its parents, so a device or interface shows what happened
// on its pins. Clearing comes before setting, so a bit in both masks ends up set.
void MarkAll(PinNode* pin, uint32_t set, uint32_t clear) {
    for (NodeHeader* node : {static_cast<NodeHeader*>(pin->device), static_cast<NodeHeader*>(pin->interface),
                             static_cast<NodeHeader*>(pin)}) {
        node->flags = (node->flags & ~clear) | set;
    }
}

// The filter handle belongs to the interface and is shared by its pins, so an open one is reused.
// Both null and INVALID_HANDLE_VALUE count as closed. On failure the caller reads the reason with
// GetLastError.
bool OpenFilterOf(InterfaceNode* interface) {
    if (interface->filter != win::INVALID_HANDLE_VALUE && interface->filter != nullptr) return true;
    interface->flags &= ~kOpenBits;
    interface->filter = win::CreateFileA(interface->Path(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                                         win::OPEN_EXISTING, win::FILE_FLAG_OVERLAPPED, nullptr);
    return interface->filter != win::INVALID_HANDLE_VALUE;
}

// Returns 0 or a Windows error code. The stream's format and the pin's handle change only on
// success, so a refused attempt leaves the earlier values for the next one.
win::DWORD CreatePin(PinNode* pin, const win::KSDATAFORMAT_WAVEFORMATEXTENSIBLE& format, uint32_t sampleSize) {
    // KsCreatePin takes a single block in which the data format directly follows the connect
    // structure, so these two members must stay together and in this order.
    struct {
        win::KSPIN_CONNECT connect;
        win::KSDATAFORMAT_WAVEFORMATEXTENSIBLE format;
    } request{};
    request.connect.Interface = {win::KSINTERFACESETID_Standard, pin->Realtime() ? 1u : 0u, 0};
    request.connect.Medium = {win::KSMEDIUMSETID_Standard, 0, 0};
    request.connect.PinId = pin->pinId;
    request.connect.Priority = {win::KSPRIORITY_NORMAL, 1};
    request.format = format;
    request.format.DataFormat.SampleSize = sampleSize;
    win::HANDLE handle = win::INVALID_HANDLE_VALUE;
    win::DWORD result = win::KsCreatePin(pin->interface->filter, &request.connect, PinSubmitKinds(*pin), &handle);
    win::SetLastError(result);
    pin->openResult = static_cast<uint16_t>(result);
    if (result == 0) {
        pin->handle = handle;
        // Stores the format with the accepted sample size, which lets RecreatePin repeat the same
        // request without negotiating again.
        StreamOf(pin).format = request.format;
    }
    return result;
}

// The data-intersection answer into the pin's format; false when the device gives none.
bool Intersect(PinNode* pin, uint32_t rate) {
    PinStream& stream = StreamOf(pin);
    IntersectionRequest request = MakeIntersectionRequest(*pin, rate);
    // The channel count is read from the stream's format, so the caller has to set it there before
    // asking.
    request.range.MaximumChannels = stream.format.WaveFormatExt.Format.nChannels;
    // This first call passes no buffer and only learns the length of the answer.
    uint32_t size = PropertyRequest(pin->interface->filter, &request, sizeof request, nullptr, 0);
    // The answer has to fit the format area: its length is the device's word.
    if (size < 16 || size > sizeof stream.format) return false;
    for (uint32_t tries = 0; tries < kIntersectionTries; ++tries) {
        win::KSDATAFORMAT_WAVEFORMATEXTENSIBLE answer{};
        if (PropertyRequest(pin->interface->filter, &request, sizeof request, &answer, size) == 0) return false;
        if (answer.WaveFormatExt.Format.nSamplesPerSec == 0) continue;
        win::WAVEFORMATEX& wave = answer.WaveFormatExt.Format;
        // The asked rate replaces the one the device answered, so the derived fields are worked
        // out anew. Two channels of 24 bits give a block of 2 * 24 / 8 = 6 bytes, and 288000 bytes
        // per second at 48000.
        wave.nSamplesPerSec = rate;
        wave.nBlockAlign = static_cast<win::WORD>(wave.nChannels * wave.wBitsPerSample / 8);
        wave.nAvgBytesPerSec = wave.nBlockAlign * rate;
        answer.DataFormat.FormatSize = size;
        stream.format = answer;
        return true;
    }
    return false;
}

// Step 6 of opening: the list of formats, then fewer channels.
win::DWORD TryFormats(PinNode* pin, uint32_t rate) {
    PinStream& stream = StreamOf(pin);
    pin->openFlags |= kNoIntersection;
    uint32_t channels = stream.format.WaveFormatExt.Format.nChannels;
    if (channels == 0) channels = pin->channels;
    const QuirkEntry* quirk = pin->device->quirk;
    // Without a quirk entry the order is mask first; only a device flagged kQuirkMaskLast turns it
    // round.
    bool maskFirst = quirk == nullptr || (quirk->flags & kQuirkMaskLast) == 0;
    win::DWORD result = kNotSupported;
    for (;;) {
        FormatFacts facts{channels, pin->bits, rate, (pin->modeFlags & kForce16Bit) != 0, pin->subFormat};
        for (const FormatAttempt& attempt : FormatAttempts(pin->bits, maskFirst)) {
            auto format = BuildFormat(facts, attempt, ChannelMask(channels));
            uint32_t align = format.WaveFormatExt.Format.nBlockAlign;
            if (attempt.extensible) {
                // Each format is offered twice, first with a sample size of 0 and then with the
                // block size, and the first one accepted ends the search.
                if ((result = CreatePin(pin, format, 0)) == 0 || (result = CreatePin(pin, format, align)) == 0) return 0;
                if ((attempt.flags & kAttemptMask) != 0 && channels >= 4) {
                    // With four or more channels, a refused format that carries a mask gets
                    // another two tries with only the two front speakers in the mask; the channel
                    // count stays the same.
                    format.WaveFormatExt.dwChannelMask = 3;
                    if ((result = CreatePin(pin, format, 0)) == 0 || (result = CreatePin(pin, format, align)) == 0) return 0;
                }
            } else if ((result = CreatePin(pin, format, 0)) == 0 || (result = CreatePin(pin, format, align)) == 0) {
                return 0;
            }
            // Running out of resources ends the whole search, and OpenPin then gives the pin up
            // without trying lower rates.
            if (result == kNoResources) return result;
        }
        if (channels < 2) return result;
        // Steps down in pairs and ends at mono: 8 channels go to 6, 4, 2, and then 2 - 2 = 0 is
        // turned into 1. A refusal at 1 returns the last error.
        channels = (channels & ~1u) - 2;
        if (channels == 0) channels = 1;
    }
}

// Takes the stream's facts from the accepted format and reserves the pin's share of both regions.
// Only offsets can be noted here, because the regions don't exist until all pins have been tried.
void FinishOpen(PinNode* pin, OpenRecord& record) {
    PinStream& stream = StreamOf(pin);
    const win::WAVEFORMATEX& wave = stream.format.WaveFormatExt.Format;
    stream.blockAlign = wave.nBlockAlign;
    stream.containerBits = wave.wBitsPerSample;
    stream.rate = wave.nSamplesPerSec;
    pin->streamState = win::KSSTATE_STOP;
    // Has to exist before PrepareStandardPin, which waits on it. It resets itself after a wait, so
    // one request's completion doesn't satisfy the wait of the next. ReleaseOnePin leaves it in
    // place for reuse.
    if (pin->overlapped.hEvent == nullptr) pin->overlapped.hEvent = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
    if (!pin->Realtime()) {
        PrepareStandardPin(pin);
        for (win::HANDLE& event : stream.packetEvents) {
            if (event == nullptr) event = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
        }
        stream.packetOffset = static_cast<uint32_t>(record.packetBytes);
        record.packetBytes += uint64_t{kPacketsPerPin} * PacketBufferBytes(stream.blockAlign);
    }
    stream.historyOffset = static_cast<uint32_t>(record.historyWords);
    // Counts pin->channels, which stays as it was when TryFormats settles for fewer channels.
    record.historyWords += uint64_t{kHistoryFrames} * pin->channels;
    MarkAll(pin, kOpenSucceeded, 0);
}

// Tries the pin at the target rate, then at ever lower fallback rates, until a format is accepted,
// resources run out or no rate is left. currentRate changes only during the attempts and is
// restored on each way out, so the next pin starts from the same rate.
void OpenPin(PinNode* pin, uint32_t& currentRate, RateWindowFacts& window, OpenRecord& record) {
    const uint32_t savedRate = currentRate;
    bool fallback = false;
    size_t ladder = 0;
    InterfaceNode* interface = pin->interface;
    DeviceNode* device = pin->device;
    for (;;) {
        win::DWORD result = 1;
        if (OpenFilterOf(interface)) {
            pin->flags &= ~kOpenBits;
            ReadInstanceCounts(pin, interface);
            if ((pin->flags & kInstanceAvailable) == 0) {
                // An instance released a moment ago may still be counted, so the count is read
                // once more after 100 ms. A pin that still has none is left without the
                // kOpenFailed mark.
                win::Sleep(100);
                ReadInstanceCounts(pin, interface);
                if ((pin->flags & kInstanceAvailable) == 0) break;
            }
            pin->kernelBuffers = device->kernelBuffers == 3 || device->kernelBuffers == 4 ? device->kernelBuffers : 2;
            // The interface can pass on all of kModeBits, the device only those also in
            // kDeviceModeBits: 0x2F0000 & 0x37FFFF = 0x270000, so 0x080000 comes from the
            // interface alone.
            pin->modeFlags |= (interface->flags | (device->flags & kDeviceModeBits)) & kModeBits;
            // Pins of one device share this position, and pins of one interface share the offset
            // below.
            pin->bufferPosition = &device->bufferPosition;
            interface->positionOffset = 0;
            pin->positionOffset = &interface->positionOffset;
            PinStream& stream = StreamOf(pin);
            stream.format = {};
            stream.format.WaveFormatExt.Format.nChannels = static_cast<win::WORD>(pin->channels);
            uint32_t rate = PinTargetRate(*pin, currentRate, fallback, window);
            bool tried = false;
            if (Intersect(pin, rate)) {
                const QuirkEntry* quirk = device->quirk;
                bool fourChannelCapture = pin->dataFlow == kDataFlowCapture && pin->channels == 4 && quirk != nullptr &&
                                          (quirk->flags & kQuirkFourChannelCapture) != 0 &&
                                          stream.format.WaveFormatExt.dwChannelMask == 0x33;
                // Such a capture pin is cut to stereo and asked again. tried stays false, so
                // TryFormats makes the pin, starting from the two channels stored here.
                if (fourChannelCapture) {
                    pin->channels = 2;
                    stream.format.WaveFormatExt.Format.nChannels = 2;
                    stream.format.WaveFormatExt.dwChannelMask = 0;
                    Intersect(pin, rate);
                } else {
                    result = CreatePin(pin, stream.format, 0);
                    tried = true;
                }
            }
            // Reached when there was no intersection, when the four-channel case skipped its pin,
            // or when the device refused its own answer. Lack of resources is not retried.
            if (!tried || (result != 0 && result != kNoResources)) result = TryFormats(pin, rate);
            if (result == 0) {
                // A pin that opened only at a fallback rate narrows the window for those after it:
                // asked for 96000 and opened at 44100, it lowers its own highRate and window.high
                // to 44100.
                if (currentRate != savedRate) {
                    pin->highRate = currentRate;
                    if (currentRate < window.high) window.high = currentRate;
                }
                currentRate = savedRate;
                FinishOpen(pin, record);
                return;
            }
        } else {
            result = win::GetLastError();
        }
        if (result == kNoResources) {
            pin->flags &= ~kInstanceAvailable;
            break;
        }
        uint32_t next = 0;
        // ladder lives outside the outer loop, so no rate is taken twice and the retries must end.
        // With a highRate of 40000, 44100 is passed over and 33075 comes first.
        while (ladder < std::size(kFallbackRates) && next == 0) {
            if (kFallbackRates[ladder] <= pin->highRate) next = kFallbackRates[ladder];
            ++ladder;
        }
        if (next == 0 || next < window.low || next < pin->lowRate) {
            MarkAll(pin, kOpenFailed, 0);
            break;
        }
        // Switches off the 48000 substitute in PinTargetRate, so a pin refused at 48000 gets a
        // real attempt at 44100.
        fallback = true;
        currentRate = next;
    }
    currentRate = savedRate;
}

struct Walk {
    uint32_t dataFlow;
    uint32_t* currentRate;
    RateWindowFacts* window;
    OpenRecord* record;
};

int OpenVisitor(DeviceNode* device, InterfaceNode* interface, PinNode* pin, void* user) {
    auto* walk = static_cast<Walk*>(user);
    // A pin is opened only if the selection is set on device, interface and pin alike.
    if (pin->dataFlow != walk->dataFlow || (device->flags & interface->flags & pin->flags & kSelected) == 0) return 0;
    OpenPin(pin, *walk->currentRate, *walk->window, *walk->record);
    return 0;
}

// Expects an open handle, which the caller must have checked. A paused pin passes through RUN
// before STOP, and a pin already stopped is just closed. Refused state changes don't keep the
// handle from being closed.
void ReleaseOnePin(PinNode* pin) {
    if (pin->streamState == win::KSSTATE_PAUSE) SetStreamState(pin, win::KSSTATE_RUN);
    SetStreamState(pin, win::KSSTATE_STOP);
    if (pin->Realtime()) {
        pin->modeFlags &= ~kPositionBarrier;
        PinStream& stream = StreamOf(pin);
        // The register mapping belongs to the pin being closed; a pointer left here would make
        // ReadPosition read through it afterwards.
        stream.positionRegister = nullptr;
        stream.fifoBytes = stream.fifoFrames = stream.chipsetDelay = stream.codecDelay = 0;
    }
    win::CloseHandle(pin->handle);
    pin->handle = win::INVALID_HANDLE_VALUE;
}

}  // namespace

// Creates an empty record for a pin not seen before; use FindStream to look without adding one.
PinStream& StreamOf(const PinNode* pin) { return streams[pin]; }

const PinStream* FindStream(const PinNode* pin) {
    auto found = streams.find(pin);
    return found == streams.end() ? nullptr : &found->second;
}

namespace {

// Closes the packet events and ends the life of each reference StreamOf has handed out.
void ForgetStreams() {
    for (auto& [node, stream] : streams) {
        for (win::HANDLE event : stream.packetEvents) {
            if (event != nullptr) win::CloseHandle(event);
        }
    }
    streams.clear();
}

}  // namespace

bool OpenFilter(InterfaceNode* interface) { return OpenFilterOf(interface); }
void ReleasePin(PinNode* pin) { ReleaseOnePin(pin); }

// Reopens with the format and sample size that worked before. Offsets and buffer pointers are left
// alone. The old handle is overwritten on success, so release the pin first.
win::DWORD RecreatePin(PinNode* pin) {
    PinStream& stream = StreamOf(pin);
    win::KSDATAFORMAT_WAVEFORMATEXTENSIBLE format = stream.format;
    return CreatePin(pin, format, format.DataFormat.SampleSize);
}

// Raises 44100 to 48000 if both window and pin reach that far and the pin either can't go as low
// as 44100 or is resampled anyway. The result is then capped at highRate, so 96000 on a pin
// limited to 48000 gives 48000. lowRate is not enforced here.
uint32_t PinTargetRate(const PinNode& pin, uint32_t rate, bool fallback, const RateWindowFacts& window) {
    if (rate == 44100 && !fallback && window.high >= 48000 && pin.highRate >= 48000 &&
        (pin.lowRate > 44100 || (pin.modeFlags & kAlwaysResample) != 0 || window.resampling)) {
        rate = 48000;
    }
    return rate < pin.highRate ? rate : pin.highRate;
}

void OpenSelectedPins(uint32_t& currentRate, RateWindowFacts& window, bool audioDisabled) {
    // Records of an earlier tree would name nodes a rescan has replaced.
    ForgetStreams();
    if (audioDisabled) return;
    OpenRecord record;
    // Capture goes first, so a capture pin that had to fall back has already lowered window.high
    // when the render pins choose their rates.
    for (uint32_t dataFlow : {kDataFlowCapture, kDataFlowRender}) {
        Walk walk{dataFlow, &currentRate, &window, &record};
        WalkTree(&OpenVisitor, &walk);
    }
    if (record.packetBytes != 0) {
        regions.packetBytes = record.packetBytes;
        regions.packets = win::VirtualAlloc(nullptr, regions.packetBytes, win::MEM_RESERVE | win::MEM_COMMIT, win::PAGE_READWRITE);
    }
    regions.historyBytes = RoundUpToPages(record.historyWords * sizeof(int32_t));
    if (regions.historyBytes != 0) {
        regions.history = win::VirtualAlloc(nullptr, regions.historyBytes, win::MEM_RESERVE | win::MEM_COMMIT, win::PAGE_READWRITE);
    }
    // Second pass, now that the base addresses are known. Pins that failed to open have records
    // too, because OpenPin creates them before trying, so the handle decides.
    for (auto& [node, stream] : streams) {
        if (node->handle == win::INVALID_HANDLE_VALUE) continue;
        // The pointer is cast before adding, since historyOffset counts 32-bit words; packetOffset
        // below counts bytes.
        if (regions.history != nullptr) stream.history = static_cast<int32_t*>(regions.history) + stream.historyOffset;
        if (node->Realtime() || regions.packets == nullptr) continue;
        uint32_t bytes = PacketBufferBytes(stream.blockAlign);
        for (uint32_t k = 0; k < kPacketsPerPin; ++k) {
            // Uses the same PacketBufferBytes as the reservation in FinishOpen. Packets lie back
            // to back, so with 1000 bytes each, packet 2 starts 2000 bytes after the pin's offset.
            stream.packets[k] = static_cast<uint8_t*>(regions.packets) + stream.packetOffset + size_t{k} * bytes;
        }
    }
    // A failing lock leaves the memory usable, only pageable.
    if (regions.packets != nullptr) win::VirtualLock(regions.packets, regions.packetBytes);
    if (regions.history != nullptr) win::VirtualLock(regions.history, regions.historyBytes);
}

void ReleaseAllPins() {
    InterfaceNode* previous = nullptr;
    for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next()) {
        for (InterfaceNode* interface = device->FirstInterface(); interface != nullptr; interface = interface->Next()) {
            for (PinNode* pin = interface->FirstPin(); pin != nullptr; pin = pin->Next()) {
                // An interface's filter is closed only once the walk reaches a pin of another
                // interface, so all its own pins are closed before it. The last filter has no
                // successor and is closed after the loops.
                if (previous != nullptr && previous != interface && previous->filter != win::INVALID_HANDLE_VALUE &&
                    previous->filter != nullptr) {
                    win::CloseHandle(previous->filter);
                    previous->filter = win::INVALID_HANDLE_VALUE;
                }
                previous = interface;
                if (pin->handle != win::INVALID_HANDLE_VALUE && pin->handle != nullptr) ReleaseOnePin(pin);
                MarkAll(pin, 0, kOpenBits);
            }
        }
    }
    if (previous != nullptr && previous->filter != win::INVALID_HANDLE_VALUE && previous->filter != nullptr) {
        win::CloseHandle(previous->filter);
        previous->filter = win::INVALID_HANDLE_VALUE;
    }
    // Comes after the last ReleaseOnePin, which still uses the records, and drops the pointers
    // into the regions before their memory is freed.
    ForgetStreams();
    if (regions.history != nullptr) {
        win::VirtualUnlock(regions.history, regions.historyBytes);
        win::VirtualFree(regions.history, 0, win::MEM_RELEASE);
    }
    if (regions.packets != nullptr) {
        win::VirtualUnlock(regions.packets, regions.packetBytes);
        win::VirtualFree(regions.packets, 0, win::MEM_RELEASE);
    }
    // Null pointers and zero sizes make a repeated release skip the freeing.
    regions = Regions{};
}

// Returns 0 when the pin is in the wanted state, 1 when the request fails. streamState moves only
// after success, so a failed change is sent again on the next call instead of being taken as done.
int SetStreamState(PinNode* pin, uint32_t state) {
    if (pin->streamState == state) return 0;
    struct {
        win::KSPROPERTY property;
        uint32_t state;
    } request{{win::KSPROPSETID_Connection, win::KSPROPERTY_CONNECTION_STATE, win::KSPROPERTY_TYPE_SET}, state};
    win::DWORD returned = 0;
    if (!win::DeviceIoControl(pin->handle, win::IOCTL_KS_PROPERTY, &request, sizeof request, nullptr, 0, &returned,
                              &pin->overlapped)) {
        return 1;
    }
    win::WaitForSingleObject(pin->overlapped.hEvent, win::INFINITE);
    pin->streamState = state;
    return 0;
}

// Best effort: a device that turns the request down is used without it, and the opening goes on.
void PrepareStandardPin(PinNode* pin) {
    struct {
        win::KSPROPERTY property;
        uint32_t value;
    } request{{win::KSPROPSETID_PinPreparation, 1, win::KSPROPERTY_TYPE_SET}, 4};
    win::DWORD returned = 0;
    if (win::DeviceIoControl(pin->handle, win::IOCTL_KS_PROPERTY, &request, sizeof request, nullptr, 0, &returned,
                             &pin->overlapped)) {
        win::WaitForSingleObject(pin->overlapped.hEvent, win::INFINITE);
    }
}

// Needs the block size and rate set by FinishOpen. Returns 0 once the buffer is mapped. Without a
// usable buffer it closes the pin, marks it failed and returns 1. The position register and the
// latencies are optional and don't affect the result.
int SetUpCyclicBuffer(PinNode* pin, uint32_t bufferFrames) {
    PinStream& stream = StreamOf(pin);
    stream.positionRegister = nullptr;
    win::KSRTAUDIO_BUFFER_PROPERTY request{{win::KSPROPSETID_RtAudio, win::KSPROPERTY_RTAUDIO_BUFFER, win::KSPROPERTY_TYPE_GET},
                                           nullptr, RealtimeBufferRequest(stream.blockAlign, bufferFrames, stream.rate)};
    win::KSRTAUDIO_BUFFER buffer{};
    // The answer must be complete and hold at least one frame.
    if (PropertyRequest(pin->handle, &request, sizeof request, &buffer, sizeof buffer) < sizeof buffer ||
        buffer.BufferAddress == nullptr || stream.blockAlign == 0 || buffer.ActualBufferSize < stream.blockAlign) {
        MarkAll(pin, kOpenFailed, kOpenSucceeded);
        win::CloseHandle(pin->handle);
        pin->handle = win::INVALID_HANDLE_VALUE;
        return 1;
    }
    stream.bufferStart = static_cast<uint8_t*>(buffer.BufferAddress);
    // One past the last byte, taken from the size the driver granted, which can differ from the
    // one asked for.
    stream.bufferEnd = stream.bufferStart + buffer.ActualBufferSize;
    if (buffer.CallMemoryBarrier) pin->modeFlags |= kPositionBarrier;
    win::KSRTAUDIO_HWREGISTER_PROPERTY registerRequest{
        {win::KSPROPSETID_RtAudio, win::KSPROPERTY_RTAUDIO_POSITIONREGISTER, win::KSPROPERTY_TYPE_GET}, nullptr};
    win::KSRTAUDIO_HWREGISTER hardware{};
    // Without a register the pointer stays null, and ReadPosition asks the driver by property
    // instead.
    if (PropertyRequest(pin->handle, &registerRequest, sizeof registerRequest, &hardware, sizeof hardware) >= sizeof hardware) {
        stream.positionRegister = static_cast<const uint32_t*>(hardware.Register);
    }
    win::KSPROPERTY latencyRequest{win::KSPROPSETID_RtAudio, win::KSPROPERTY_RTAUDIO_HWLATENCY, win::KSPROPERTY_TYPE_GET};
    win::KSRTAUDIO_HWLATENCY latency{};
    if (PropertyRequest(pin->handle, &latencyRequest, sizeof latencyRequest, &latency, sizeof latency) >= sizeof latency) {
        stream.fifoBytes = latency.FifoSize;
        stream.chipsetDelay = latency.ChipsetDelay;
        stream.codecDelay = latency.CodecDelay;
        // Whole frames, rounded down: a FIFO of 100 bytes with 8-byte frames counts as 12.
        stream.fifoFrames = stream.blockAlign == 0 ? 0 : latency.FifoSize / stream.blockAlign;
    }
    return 0;
}

uint32_t ReadPosition(PinNode* pin) {
    const PinStream& stream = StreamOf(pin);
    // The driver's hardware updates this value on its own, so it is loaded atomically, and the
    // acquire order keeps later reads from moving ahead of it.
    if (stream.positionRegister != nullptr) return __atomic_load_n(stream.positionRegister, __ATOMIC_ACQUIRE);
    win::KSPROPERTY request{win::KSPROPSETID_Audio, win::KSPROPERTY_AUDIO_POSITION, win::KSPROPERTY_TYPE_GET};
    // Starts with all bits set, so a request that fails without writing an answer yields
    // 0xFFFFFFFF rather than a believable position 0. Only the low 32 bits of the offset are
    // returned.
    win::KSAUDIO_POSITION position{~uint64_t{0}, ~uint64_t{0}};
    PropertyRequest(pin->handle, &request, sizeof request, &position, sizeof position);
    return static_cast<uint32_t>(position.WriteOffset);
}

}  // namespace dravik
