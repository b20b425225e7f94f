/*
 * Streams all open pins together and calls the host once per period. RunPinStreams lists the pins,
 * has StartStream recreate and start them, then waits on the stop, restart and packet events. A
 * wake-up leads to Completion, or to PollMaster when only real-time pins exist, and both run a
 * period through BufferSwitch: capture data goes to the host buffers, the host is called, and
 * HandOverOutput writes the render pins. A fault only records its cause and leaves the inner loop,
 * so that StartStream rebuilds everything. Host threads may call HandOverOutput too, hence
 * handOverLock and the atomic stream pointer.
 */
#include "dravik/pin_streaming.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "dravik/device_tree.h"
#include "dravik/driver_state.h"
#include "dravik/pins.h"
#include "dravik/process_state.h"
#include "dravik/quirks.h"
#include "dravik/realtime_pins.h"
#include "dravik/resampler.h"
#include "dravik/sample_conversion.h"
#include "dravik/streaming_thread.h"
#include "dravik/tray_thread.h"
#include "platform/win/last_error.h"
#include "platform/win/sync_objects.h"
#include "platform/win/system_time.h"

namespace dravik {
namespace {

// A bit in a pin's modeFlags: with it set, Completion lets the pin run out of packets without
// restarting the stream.
constexpr uint32_t kUnderrunTolerant = 0x2000000;
constexpr uint32_t kCaptureQueueLimit = 256;
constexpr uint32_t kSilenceMs = 1000;
constexpr uint32_t kStallMs = 1000;
constexpr uint32_t kHeartbeatLimitMs = 500;
// Counts capture completions in a row that found too many render packets in flight; a single good
// one resets the count.
constexpr uint32_t kLateLimit = 64;
// The waits between the tries are 256, 384, 512 and 640 ms, so one failing pin can hold up a start
// for about 1.8 seconds plus the attempts themselves.
constexpr uint32_t kRestartTries = 4;
// RestartPin leaves kOpenFailed clear for this result of RecreatePin, which keeps StartStream from
// trying the pin again.
constexpr uint32_t kNoResources = 1450;
constexpr uint32_t kPlayOutMs = 200;

// The streaming state of one pin. packetCounter counts packets submitted, completed those
// finished, and consumed the capture packets copied to the host; they run on freely, and their low
// three bits select one of eight slots. inFlight is kept for render pins only. rateIndex is the
// number, from 1, of the rate table entry used last.
struct Active {
    PinNode* node;
    PinStream* stream;
    bool render;
    uint32_t rate;
    uint32_t channels;
    uint32_t packetCounter, completed, consumed, inFlight, rateIndex, lateCount;
    uint32_t lastEvent;
    ResamplerState resampler;
    bool realtime;
    RealtimeCursor cursor;
};

// Everything one run of RunPinStreams needs. It lives on that function's stack and survives
// restarts, while StartStream resets the per-start fields. restartRequested begins as true so that
// the first start waits for the start event.
struct Stream {
    std::vector<Active> pins;  // made before the loop; the loop allocates nothing
    std::array<uint32_t, kRateTableEntries> rateTable{};
    uint32_t rate = 0, frames = 0, kernelBuffers = 2;
    uint32_t standardRender = 0, standardCapture = 0;
    uint32_t pacer = 0;  // without capture pins: the render pin whose completions call the host
    uint32_t periodsDone = 0, startTime = 0, startOffset = 0, largestInFlight = 0;
    bool firstSwitchDone = false, restartRequested = true;
    RestartCause cause = RestartCause::kSilence;
    // Indices into pins, one for each capture completion. RunPinStreams submits a packet for each
    // and empties the queue before it waits again.
    uint32_t queue[kCaptureQueueLimit];
    uint32_t queued = 0;
    Active* master = nullptr;  // only when every pin is real-time
    MasterClock clock;
    uint32_t warmUp = 2;
};

// Non-null only while RunPinStreams is active. It points to a local object of that function, so it
// has to be cleared under handOverLock before the function returns.
std::atomic<Stream*> current{nullptr};
std::atomic<uint32_t> glitches{0};
std::array<std::atomic<uint32_t>, static_cast<size_t>(RestartCause::kCount)> glitchesBy{};
// Held through every hand-over, so one from a host thread ends before the streaming thread goes on
// with the pins (or ends the stream).
std::mutex handOverLock;

// The host block is a row of channel buffers, all outputs first and then all inputs. With 256
// frames, buffer 3 starts at sample 768.
int32_t* HostBuffer(uint32_t index) {
    DriverState& driver = Driver();
    return static_cast<int32_t*>(driver.hostBlock) + size_t{index} * static_cast<uint32_t>(driver.currentBufferSize);
}

// A direction without channels still counts as two, and this shifts where the inputs begin. All
// code that sizes or indexes the host block must use these two functions.
uint32_t OutputCount() { return OpenPins().outputChannels == 0 ? 2 : OpenPins().outputChannels; }
uint32_t InputCount() { return OpenPins().inputChannels == 0 ? 2 : OpenPins().inputChannels; }

// Host channel buffer of a pin's channel, or null past the host block.
int32_t* ChannelBuffer(const Active& pin, uint32_t channel) {
    // With two outputs, channel 1 of a capture pin whose firstChannel is 0 lands in buffer 2 + 1 =
    // 3.
    uint32_t number = pin.node->firstChannel + channel;
    if (pin.render) return number < OutputCount() ? HostBuffer(number) : nullptr;
    return number < InputCount() ? HostBuffer(OutputCount() + number) : nullptr;
}

// Moves the pin one entry on in the rate table whenever it is resampled, so it must be called
// exactly once per packet. After the last entry it starts again at the first.
uint32_t PacketFrames(Stream& s, Active& pin) {
    if (pin.rate == s.rate) return s.frames;
    pin.rateIndex = pin.rateIndex >= kRateTableEntries ? 1 : pin.rateIndex + 1;
    return std::min(s.rateTable[pin.rateIndex - 1], kPacketFramesMax);
}

// Uses the next slot and advances packetCounter even if the pin is closed. The callers ignore the
// result, because the end of a packet is reported through the event of its slot.
win::DWORD SubmitPacket(Stream& s, Active& pin, uint32_t frames) {
    uint32_t slot = pin.packetCounter++ & 7;
    uint32_t bytes = frames * pin.stream->blockAlign;
    if (pin.node->handle == win::INVALID_HANDLE_VALUE) return bytes;
    win::KSSTREAM_HEADER& header = pin.stream->headers[slot];
    header = win::KSSTREAM_HEADER{};
    header.Size = sizeof header;
    header.PresentationTime = {0, 1, 1};
    header.FrameExtent = bytes;
    // A render packet states how much of it is valid. A capture packet starts at 0, and CopyInput
    // later reads what the device entered.
    header.DataUsed = pin.render ? bytes : 0;
    header.Data = pin.stream->packets[slot];
    win::OVERLAPPED& overlapped = pin.stream->slots[slot];
    // Header and overlapped record belong to the device until the packet completes, so a slot may
    // be cleared only when it is no longer in flight.
    overlapped = win::OVERLAPPED{};
    overlapped.hEvent = pin.stream->packetEvents[slot];
    if (pin.render) ++pin.inFlight;
    win::DWORD code = pin.render ? win::IOCTL_KS_WRITE_STREAM : win::IOCTL_KS_READ_STREAM;
    (void)s;
    return win::DeviceIoControl(pin.node->handle, code, nullptr, 0, &header, sizeof header, nullptr, &overlapped) ? 0
                                                                                                                  : win::GetLastError();
}

// Writes `frames` device frames of the host's output (or what the resampler makes of B host
// frames, at most `limit`) into the ring; the device frames written.
uint32_t RenderFrames(Stream& s, Active& pin, FrameRing& out, uint32_t frames, uint32_t limit) {
    uint32_t bits = pin.stream->containerBits, width = bits / 8;
    // The local arrays have room for 64 channels; further ones are left out.
    uint32_t channels = std::min<uint32_t>(pin.channels, 64);
    const int32_t* host[64];
    for (uint32_t ch = 0; ch < channels; ++ch) host[ch] = ChannelBuffer(pin, ch);
    if (pin.rate == s.rate) {
        for (uint32_t f = 0; f < frames; ++f) {
            uint8_t* frame = out.Next();
            // The ring is full, so the count of frames written so far goes back.
            if (frame == nullptr) return f;
            // A channel without a host buffer gets silence, which keeps the interleaved frame
            // complete.
            for (uint32_t ch = 0; ch < channels; ++ch) RenderSample(host[ch] != nullptr ? host[ch][f] : 0, bits, frame + ch * width);
        }
        return frames;
    }
    int32_t* ring = pin.stream->history;
    int32_t sample[64], value[64];
    uint32_t written = 0;
    for (uint32_t f = 0; f < s.frames; ++f) {
        for (uint32_t ch = 0; ch < channels; ++ch) sample[ch] = host[ch] != nullptr ? host[ch][f] : 0;
        // One host frame may make none, one or several device frames due, depending on the two
        // rates.
        uint32_t due = RenderResampler::AddHostFrame(pin.resampler, sample, channels, ring);
        for (uint32_t k = 0; k < due; ++k) {
            // Taken even when there is no room left to store it: the resampler must count the
            // frame as delivered, or its position would drift from the host's.
            RenderResampler::TakeDeviceFrame(pin.resampler, channels, ring, value);
            uint8_t* frame = written < limit ? out.Next() : nullptr;
            if (frame == nullptr) continue;
            for (uint32_t ch = 0; ch < channels; ++ch) RenderResampled(value[ch], bits, frame + ch * width);
            ++written;
        }
    }
    return written;
}

void WriteRenderPacket(Stream& s, Active& pin) {
    // Every slot is still with the device (it stopped taking packets): its buffer and overlapped
    // record are not ours to reuse, so this period is dropped for the pin.
    if (pin.inFlight >= kPacketsPerPin) return;
    // Only looks at the counter. SubmitPacket derives the same slot and then advances, so nothing
    // may be submitted between filling this buffer and that call.
    uint32_t slot = pin.packetCounter & 7;
    uint32_t frames = PacketFrames(s, pin);
    if (pin.stream->packets[slot] == nullptr) return;
    FrameRing out{pin.stream->packets[slot], PacketBufferBytes(pin.stream->blockAlign), 0, pin.stream->blockAlign};
    frames = RenderFrames(s, pin, out, frames, kPacketFramesMax);
    // The resampler may yield no frame for a short period; the packet then still goes out with one
    // frame.
    SubmitPacket(s, pin, std::max(frames, 1u));
}

// Writes the period into the cyclic buffer ahead of the data position, which moves past it.
void WriteRealtime(Stream& s, Active& pin) {
    uint32_t bytes = CyclicBytes(*pin.stream), align = pin.stream->blockAlign;
    if (bytes == 0 || pin.node->handle == win::INVALID_HANDLE_VALUE) return;
    // The lead is how far beyond the data position the copy starts, and is worked out anew for
    // each period from the device's current position.
    int64_t lead = CopyLead(true, *pin.node->bufferPosition, s.startOffset, pin.rate, align, bytes);
    FrameRing out{pin.stream->bufferStart, bytes, WrapOffset(pin.cursor.dataPosition, lead, bytes), align};
    RenderFrames(s, pin, out, s.frames, bytes / align);
    // The lead is taken off again so that the data position advances only by what was written.
    // From 1000 with a lead of 400, writing 480 bytes ends at 1880 and stores 1480.
    pin.cursor.dataPosition = WrapOffset(out.at, -lead, bytes);
}

// Fills the pin's host input buffers from `available` device frames of the ring.
void CaptureFrames(Stream& s, Active& pin, FrameRing& in, uint32_t available) {
    uint32_t bits = pin.stream->containerBits, width = bits / 8;
    uint32_t channels = std::min<uint32_t>(pin.channels, 64);
    int32_t* host[64];
    for (uint32_t ch = 0; ch < channels; ++ch) host[ch] = ChannelBuffer(pin, ch);
    if (pin.rate == s.rate) {
        for (uint32_t f = 0; f < s.frames; ++f) {
            const uint8_t* frame = f < available ? in.Next() : nullptr;
            for (uint32_t ch = 0; ch < channels; ++ch) {
                if (host[ch] != nullptr) host[ch][f] = frame != nullptr ? CaptureSample(frame + ch * width, bits) : 0;
            }
        }
    } else {
        int32_t* ring = pin.stream->history;
        int32_t device[64], value[64];
        uint32_t read = 0;
        for (uint32_t f = 0; f < s.frames; ++f) {
            uint32_t wanted = CaptureResampler::FramesWanted(pin.resampler);
            // read counts on past the available frames, and the missing ones enter the resampler
            // as zeros, so it still receives as many frames as it asked for.
            for (uint32_t k = 0; k < wanted; ++k, ++read) {
                const uint8_t* frame = read < available ? in.Next() : nullptr;
                for (uint32_t ch = 0; ch < channels; ++ch) device[ch] = frame != nullptr ? CaptureSample(frame + ch * width, bits) : 0;
                CaptureResampler::PutDeviceFrame(pin.resampler, channels, device, ring);
            }
            CaptureResampler::MakeHostFrame(pin.resampler, channels, ring, value);
            for (uint32_t ch = 0; ch < channels; ++ch) {
                if (host[ch] != nullptr) host[ch][f] = value[ch];
            }
        }
    }
}

void CopyInput(Stream& s, Active& pin) {
    if (pin.realtime) {
        // Reads the period behind the data position, which moves past it.
        uint32_t bytes = CyclicBytes(*pin.stream), align = pin.stream->blockAlign;
        if (bytes == 0) return;
        // The mirror image of WriteRealtime: the copy starts behind the data position by the lead,
        // which is added back afterwards.
        int64_t lead = CopyLead(false, *pin.node->bufferPosition, s.startOffset, pin.rate, align, bytes);
        FrameRing in{pin.stream->bufferStart, bytes, WrapOffset(pin.cursor.dataPosition, -lead, bytes), align};
        CaptureFrames(s, pin, in, bytes / align);
        pin.cursor.dataPosition = WrapOffset(in.at, lead, bytes);
    } else {
        uint8_t* packet = pin.stream->packets[pin.consumed & 7];
        const win::KSSTREAM_HEADER& header = pin.stream->headers[pin.consumed & 7];
        // Raised before the check for a missing buffer, since Completion compares this count with
        // completed to tell whether a packet is waiting.
        ++pin.consumed;
        if (packet == nullptr) return;
        // Keeps the division below from dividing by zero.
        uint32_t align = std::max(pin.stream->blockAlign, 1u);
        // What the device says it filled, never beyond the packet it was given.
        FrameRing in{packet, PacketBufferBytes(align), 0, align};
        CaptureFrames(s, pin, in, std::min({header.DataUsed, header.FrameExtent, in.bytes}) / align);
    }
    // An odd channel count leaves a host buffer without a partner, and it receives a copy of the
    // last channel. A mono input is thus heard on both channels of a pair.
    if (pin.channels % 2 == 1) {
        const int32_t* last = ChannelBuffer(pin, pin.channels - 1);
        int32_t* phantom = ChannelBuffer(pin, pin.channels);
        if (last != nullptr && phantom != nullptr) std::memcpy(phantom, last, s.frames * sizeof(int32_t));
    }
}

// Runs one period. The inputs must be copied before the host is called, and the flag must be
// raised before that too, because the host may hand over its output from within the callback.
void BufferSwitch(Stream& s) {
    DriverState& driver = Driver();
    for (Active& pin : s.pins) {
        if (!pin.render && pin.node->handle != win::INVALID_HANDLE_VALUE) CopyInput(s, pin);
    }
    driver.outputPending = true;
    if (s.periodsDone < s.warmUp) {
        // During warm-up the host is not called, and lowering the counter here cancels the
        // hand-over's increment, so the index the host sees first does not depend on the length of
        // the warm-up.
        --driver.switchCounter;  // the hand-over raises it again
    } else {
        driver.lastSwitchMs = win::timeGetTime();
        if (driver.callbacks.bufferSwitch != nullptr) {
            // The index is the counter's low bit, which alternates because each hand-over adds
            // one.
            driver.callbacks.bufferSwitch(static_cast<int32_t>(driver.switchCounter.load() & 1), 1);
        }
    }
    // Does nothing if the host has handed over already, as the flag is then clear.
    HandOverOutput();
}

void StopAll(Stream& s) {
    for (Active& pin : s.pins) {
        if (pin.node->handle != win::INVALID_HANDLE_VALUE) ReleasePin(pin.node);
    }
}

// Finds the fullest queue among the standard render pins, which Completion uses to judge whether
// capture is running late. It has to be repeated whenever an inFlight count changes.
void RecomputeLargestInFlight(Stream& s) {
    s.largestInFlight = 0;
    for (const Active& pin : s.pins) {
        if (pin.render && !pin.realtime) s.largestInFlight = std::max(s.largestInFlight, pin.inFlight);
    }
}

// One pin back to a fresh, paused stream; false when it could not be created.
bool RestartPin(Stream& s, Active& pin) {
    PinNode* node = pin.node;
    if (node->handle != win::INVALID_HANDLE_VALUE) {
        ReleasePin(node);
        win::Sleep(100);
    }
    if (!OpenFilter(node->interface)) {
        node->flags = (node->flags & ~kOpenSucceeded) | kOpenFailed;
        return false;
    }
    if (!pin.realtime) {
        // Signals left from the former stream would otherwise count as completions of the new one.
        for (win::HANDLE event : pin.stream->packetEvents) win::ResetEvent(event);
    }
    win::WAVEFORMATEX& wave = pin.stream->format.WaveFormatExt.Format;
    const OpenPinList& open = OpenPins();
    // The target may differ from the stream's rate, and then PacketFrames and the copy functions
    // take their resampling paths for this pin.
    uint32_t target = PinTargetRate(*node, s.rate, false, RateWindowFacts{open.windowLow, open.windowHigh, open.resampling});
    wave.nSamplesPerSec = target;
    // The byte rate must follow the sample rate, since both are part of the format the pin is
    // recreated with.
    wave.nAvgBytesPerSec = target * wave.nBlockAlign;
    win::DWORD result = RecreatePin(node);
    if (result != 0) {
        node->flags &= ~kOpenSucceeded;
        // Clearing kOpenFailed together with the availability bit makes the pin show as
        // unavailable and not as failed.
        if (result == kNoResources) node->flags &= ~(kOpenFailed | kInstanceAvailable);
        else node->flags |= kOpenFailed;
        return false;
    }
    node->flags = (node->flags & ~kOpenFailed) | kOpenSucceeded;
    pin.stream->rate = pin.rate = target;
    if (pin.realtime) {
        if (SetUpCyclicBuffer(node, s.frames) != 0) return false;
    } else {
        PrepareStandardPin(node);
    }
    SetStreamState(node, win::KSSTATE_PAUSE);
    if (pin.stream->history != nullptr) std::memset(pin.stream->history, 0, kHistoryFrames * node->channels * sizeof(int32_t));
    node->modeFlags &= ~0x1000000u;
    pin.packetCounter = pin.completed = pin.consumed = pin.inFlight = pin.lateCount = 0;
    pin.rateIndex = 0;
    pin.resampler = ResamplerState{};
    *node->positionOffset = 0;
    // The buffers are cleared because the first render packets are sent before the host has
    // delivered anything.
    for (uint8_t* packet : pin.stream->packets) {
        if (packet != nullptr) std::memset(packet, 0, PacketBufferBytes(pin.stream->blockAlign));
    }
    if (pin.realtime) {
        uint32_t frames = pin.rate == s.rate ? s.frames : s.rateTable[kRateTableEntries - 1];
        pin.cursor.Reset(StartDataPosition(pin.render, CyclicBytes(*pin.stream), frames, pin.stream->blockAlign));
    } else if (pin.render) {
        // Chosen so that the packets sent ahead use up the end of the table. With three kernel
        // buffers and N entries it starts at N - 2, the two packets take N - 1 and N, and the
        // first real period begins at entry 1.
        pin.rateIndex = kRateTableEntries + 1 - s.kernelBuffers;
        const QuirkEntry* quirk = node->device->quirk;
        if (quirk != nullptr && quirk->periodMode != 1) node->modeFlags |= kUnderrunTolerant;
        if (s.standardCapture == 0) {
            // Without capture pins nothing would trigger the first period, so a completion is
            // staged. Lowering completed from 0 wraps it round to a value whose low bits are 7,
            // which makes the loop wait on this event, and the extra inFlight balances the
            // decrement in Completion.
            win::SetEvent(pin.stream->packetEvents[7]);
            --pin.completed;
            ++pin.inFlight;
        }
        // One packet fewer than the kernel buffers, as the first period supplies the last one.
        for (uint32_t k = 1; k < s.kernelBuffers; ++k) SubmitPacket(s, pin, PacketFrames(s, pin));
    } else {
        bool windows7 = WindowsMajor() > 6 || (WindowsMajor() == 6 && WindowsMinor() >= 1);
        uint32_t first = FirstCapturePacketFrames(pin.rate, windows7);
        SubmitPacket(s, pin, std::min(first, kPacketFramesMax));
        // The first packet stands for the first period's entry: packet n then carries the device
        // frames that the resampler reads in period n.
        pin.rateIndex = 1;
        // All eight slots are handed to the device, so that capture can go on while earlier
        // packets are being processed.
        for (uint32_t k = 1; k < kPacketsPerPin; ++k) SubmitPacket(s, pin, PacketFrames(s, pin));
    }
    return true;
}

// Everything up to the loop; false when the stop event came while waiting to start.
bool StartStream(Stream& s, bool asked) {
    DriverState& driver = Driver();
    // Cleared first, so that a hand-over arriving from now on finds nothing to write.
    driver.outputPending = false;
    StopAll(s);
    // Only restarts that nobody asked for count as glitches, and they are booked under the cause
    // the loop recorded.
    if (!asked) {
        ++glitches;
        ++glitchesBy[static_cast<size_t>(s.cause)];
        NoteGlitchRestart();
        win::Sleep(10);
    }
    if (driver.hostBlock != nullptr) {
        std::memset(driver.hostBlock, 0, size_t{OutputCount() + InputCount()} * driver.hostBufferSize * sizeof(int32_t));
    }
    // Requested rate and size take effect only here, and stay fixed until the next start.
    s.rate = driver.currentRate = driver.requestedRate.load();
    s.frames = static_cast<uint32_t>(driver.currentBufferSize = driver.hostBufferSize.load());
    s.firstSwitchDone = false;
    s.periodsDone = s.queued = s.startOffset = s.largestInFlight = 0;
    s.clock.Reset();
    uint32_t cycle = BuildRateTable(s.frames, s.rateTable);
    bool resampling = s.rate == 44100 && OpenPins().resampling;
    // Without resampling the cycle is the number of periods in 8192 frames: 16 at 512 frames, and
    // 0 if the size is 0.
    if (!resampling) cycle = s.frames == 0 ? 0 : 8192 / s.frames;
    // Once there is a real-time pin the warm-up follows the cycle; standard pins alone need two
    // periods.
    s.warmUp = s.pins.size() > s.standardRender + s.standardCapture ? RealtimeWarmUp(cycle) : 2;
    for (Active& pin : s.pins) {
        bool ok = RestartPin(s, pin);
        // Another try is made only while the pin carries kOpenFailed; other failures leave it out
        // of this start.
        for (uint32_t tries = 0; !ok && tries < kRestartTries && (pin.node->flags & kOpenFailed) != 0; ++tries) {
            win::Sleep(256 + 128 * tries);
            ok = RestartPin(s, pin);
        }
    }
    // A count left from the stream before would end this one at its first capture packet.
    RecomputeLargestInFlight(s);
    // After a requested restart, and at the very first start, the stream waits here with its pins
    // paused. A glitch restart skips the wait and resumes by itself.
    if (s.restartRequested) {
        s.restartRequested = false;
        // Stop comes first because the lowest signalled index is the one reported, so it wins if
        // both are set.
        const win::HANDLE waits[2] = {Events().stop, Events().start};
        if (win::WaitForMultipleObjects(2, waits, win::FALSE, win::INFINITE) != win::WAIT_OBJECT_0 + 1) return false;
    }
    // Capture pins run before render pins, so that input is already arriving when output begins.
    for (Active& pin : s.pins) {
        if (!pin.render && pin.node->handle != win::INVALID_HANDLE_VALUE) SetStreamState(pin.node, win::KSSTATE_RUN);
    }
    for (Active& pin : s.pins) {
        const PinStream& stream = *pin.stream;
        // Gives the device up to the limit passed here to fill its FIFO before any render pin is
        // started.
        if (!pin.render && pin.realtime && pin.node->handle != win::INVALID_HANDLE_VALUE && stream.fifoFrames <= s.frames) {
            AwaitPosition(pin.node, stream.fifoBytes, 10);
        }
    }
    for (Active& pin : s.pins) {
        // Standard render pins stay paused if there is standard capture; Completion starts them at
        // the first switch, when the first input is complete.
        if (pin.render && (s.standardCapture == 0 || pin.realtime) && pin.node->handle != win::INVALID_HANDLE_VALUE) {
            SetStreamState(pin.node, win::KSSTATE_RUN);
        }
    }
    s.startTime = win::timeGetTime();
    // The stall check measures from this moment, so time spent opening pins is not held against
    // them.
    for (Active& pin : s.pins) pin.lastEvent = s.startTime;
    return true;
}

// At the stop, running render pins play the packets they hold (the host's last buffers) before
// they are closed, for at most kPlayOutMs in all.
void PlayOut(Stream& s) {
    uint32_t start = win::timeGetTime();
    for (Active& pin : s.pins) {
        if (!pin.render || pin.node->handle == win::INVALID_HANDLE_VALUE || pin.node->streamState != win::KSSTATE_RUN) continue;
        while (pin.inFlight > 0) {
            uint32_t waited = win::timeGetTime() - start;
            // The limit covers all pins together. Once it is used up, the function returns and
            // does not go on to the next pin.
            if (waited >= kPlayOutMs ||
                win::WaitForSingleObject(pin.stream->packetEvents[pin.completed & 7], kPlayOutMs - waited) != win::WAIT_OBJECT_0) {
                return;
            }
            --pin.inFlight;
            ++pin.completed;
        }
    }
}

// Says whether an event ran a period. The loop acts only on kRestart, while the other two merely
// tell the cases apart.
enum class Outcome { kWait, kSwitched, kRestart };

Outcome Restart(Stream& s, RestartCause cause) {
    s.cause = cause;
    return Outcome::kRestart;
}

// Books one finished packet and runs a period once every standard capture pin has data waiting.
Outcome Completion(Stream& s, uint32_t index) {
    Active& pin = s.pins[index];
    if (pin.render) {
        if (pin.inFlight > 0) --pin.inFlight;
        // An empty queue means the device has nothing left to play, which is an underrun unless
        // the pin tolerates it.
        if (pin.inFlight == 0 && (pin.node->modeFlags & kUnderrunTolerant) == 0) return Restart(s, RestartCause::kUnderrun);
        RecomputeLargestInFlight(s);
        ++pin.completed;
        // One render pin paces the host; every pin's completion switching would call it once per
        // pin and period.
        if (s.standardCapture == 0 && index != s.pacer) return Outcome::kWait;
    } else {
        if (s.queued < kCaptureQueueLimit) s.queue[s.queued++] = index;
        ++pin.completed;
        // Eight unread packets fill all the slots, so the next one would overwrite data the host
        // has not seen.
        if (pin.completed - pin.consumed >= kPacketsPerPin) return Restart(s, RestartCause::kOverrun);
        if (s.standardRender != 0) {
            // With two kernel buffers up to three render packets in flight are normal. More than
            // that at 64 completions in a row, or eight at any time, causes a restart.
            pin.lateCount = s.largestInFlight <= s.kernelBuffers + 1 ? 0 : pin.lateCount + 1;
            if (pin.lateCount >= kLateLimit || s.largestInFlight >= kPacketsPerPin) return Restart(s, RestartCause::kLateCapture);
        }
    }
    // An open capture pin without an unread packet holds the period back, so the slowest one sets
    // the pace.
    for (const Active& other : s.pins) {
        if (!other.render && !other.realtime && other.node->handle != win::INVALID_HANDLE_VALUE && other.completed == other.consumed) {
            return Outcome::kWait;
        }
    }
    if (!s.firstSwitchDone) {
        s.firstSwitchDone = true;
        uint32_t passed = win::timeGetTime() - s.startTime;
        // The time until the first period, in milliseconds, which the real-time copies pass to
        // CopyLead. A delay of 200 or more is ignored and leaves the offset at 0.
        if (passed < 200) s.startOffset = passed;
        for (Active& render : s.pins) {
            if (!render.render || render.realtime || render.node->handle == win::INVALID_HANDLE_VALUE || s.standardCapture == 0) {
                continue;
            }
            if (SetStreamState(render.node, win::KSSTATE_RUN) != 0) {
                win::Sleep(200);
                return Restart(s, RestartCause::kRunFailed);
            }
        }
    }
    BufferSwitch(s);
    ++s.periodsDone;
    return Outcome::kSwitched;
}

// With only real-time pins: the first real-time render pin, else the last pin.
Active* ChooseMaster(Stream& s) {
    if (s.pins.empty() || s.standardRender + s.standardCapture != 0) return nullptr;
    for (Active& pin : s.pins) {
        if (pin.render) return &pin;
    }
    return &s.pins.back();
}

// A time-out of the master's wait: a period runs once its device has played the periods done.
void PollMaster(Stream& s, uint32_t now) {
    Active& master = *s.master;
    uint64_t before = master.cursor.played;
    // The device reports a position within its cyclic buffer; the cursor turns successive readings
    // into a running total.
    uint64_t played = master.cursor.Advance(ReadPosition(master.node), CyclicBytes(*master.stream));
    if (played != before) master.lastEvent = now;  // a position that stands still is a stalled pin
    // Reads periodsDone by reference, so the second call below already takes the period just run
    // into account.
    auto behind = [&] { return MasterBehind(played, s.rate, master.stream->blockAlign, s.frames, s.periodsDone, master.rate); };
    if (behind()) {
        s.clock.Polled(false, true, now);
        return;
    }
    BufferSwitch(s);
    ++s.periodsDone;
    s.clock.Polled(true, behind(), now);
}

}  // namespace

// Uses the same bound and null test as RunPinStreams, so true means that function will find at
// least one pin.
bool PinStreamingPossible() {
    const OpenPinList& open = OpenPins();
    if (open.count == 0) return false;
    for (uint32_t i = 0; i < open.count && i < kMaxOpenPins; ++i) {
        if (open.pins[i] != nullptr) return true;
    }
    return false;
}

void HandOverOutput() {
    DriverState& driver = Driver();
    std::lock_guard<std::mutex> hold(handOverLock);
    // The exchange lets just one caller through per period, whether the host or BufferSwitch comes
    // first.
    if (!driver.outputPending.exchange(false)) return;
    // Taken after the flag: the flag is set only while the streaming thread's stream exists.
    Stream* s = current.load();
    if (s == nullptr) {
        // The counter moves on even without a stream, so the host's index still changes.
        ++driver.switchCounter;
        return;
    }
    for (Active& pin : s->pins) {
        if (pin.render && pin.realtime) WriteRealtime(*s, pin);
        else if (pin.render) WriteRenderPacket(*s, pin);
    }
    RecomputeLargestInFlight(*s);
    // Raised only after the output has been copied, since the host takes its next index from this
    // counter.
    ++driver.switchCounter;
}

uint32_t GlitchRestarts() { return glitches.load(); }

// A value outside the enumeration gives 0.
uint32_t GlitchRestarts(RestartCause cause) {
    size_t index = static_cast<size_t>(cause);
    return index < glitchesBy.size() ? glitchesBy[index].load() : 0;
}

// Runs until the stop event and returns with all pins released. Each round of the outer loop is
// one start of the stream, each round of the inner loop one wait.
void RunPinStreams() {
    Stream s;
    const OpenPinList& open = OpenPins();
    // At least two, so that RestartPin sends one or more packets ahead and the device does not
    // begin with an empty queue.
    s.kernelBuffers = std::max(open.largestKernelBuffers, 2u);
    for (uint32_t i = 0; i < open.count && i < kMaxOpenPins; ++i) {
        PinNode* node = open.pins[i];
        if (node == nullptr) continue;
        Active pin{};
        pin.node = node;
        pin.stream = &StreamOf(node);
        pin.render = node->dataFlow == kDataFlowRender;
        pin.channels = node->channels;
        pin.realtime = node->Realtime();
        if (!pin.realtime) {
            // The first standard render pin becomes the pacer; its index is the size of the list
            // before it is added.
            if (pin.render && s.standardRender == 0) s.pacer = static_cast<uint32_t>(s.pins.size());
            (pin.render ? s.standardRender : s.standardCapture) += 1;
        }
        s.pins.push_back(pin);
    }
    s.master = ChooseMaster(s);
    // Handles 0 and 1 are stop and restart, and pin i is handle i + 2. Putting the control events
    // first means that busy pins cannot hide them.
    std::vector<win::HANDLE> waits(2 + s.pins.size());
    current = &s;
    bool asked = true;
    for (;;) {
        if (!StartStream(s, asked)) break;
        asked = false;
        bool stop = false, restart = false;
        while (!stop && !restart) {
            for (uint32_t q = 0; q < s.queued; ++q) {
                Active& pin = s.pins[s.queue[q]];
                SubmitPacket(s, pin, PacketFrames(s, pin));
            }
            s.queued = 0;
            waits[0] = Events().stop;
            waits[1] = Events().restart;
            for (size_t i = 0; i < s.pins.size(); ++i) {
                const Active& pin = s.pins[i];
                // A real-time pin waits on the spare event, which is never signalled.
                waits[2 + i] = pin.realtime ? Events().spare : pin.stream->packetEvents[pin.completed & 7];
            }
            uint32_t waitMs = kSilenceMs;
            // The clock may shorten the wait when there is a master to poll, and a false answer
            // ends the stream's current run.
            if (!s.clock.NextWait(s.master != nullptr, win::timeGetTime(), waitMs)) {
                s.cause = RestartCause::kZeroTimeouts;
                restart = true;
                break;
            }
            Driver().outputPending = false;
            win::DWORD woken = win::WaitForMultipleObjects(static_cast<win::DWORD>(waits.size()), waits.data(), win::FALSE, waitMs);
            uint32_t now = win::timeGetTime();
            // A time-out after a shortened wait is the normal beat of real-time pins; one after
            // the full second means no pin has reported.
            bool polled = woken == win::WAIT_TIMEOUT && waitMs != kSilenceMs && s.master != nullptr;
            if ((woken == win::WAIT_TIMEOUT && !polled) || woken == win::WAIT_FAILED) {
                s.cause = RestartCause::kSilence;
                restart = true;
                break;
            }
            Driver().lastSwitchMs = now;
            if (woken == win::WAIT_OBJECT_0) {
                PlayOut(s);
                stop = true;
                break;
            }
            if (woken == win::WAIT_OBJECT_0 + 1) {
                s.restartRequested = true;
                asked = true;
                restart = true;
                break;
            }
            uint32_t index = woken - win::WAIT_OBJECT_0 - 2;
            // index has no meaning after a time-out, so it is used only when a handle was
            // signalled.
            if (!polled) s.pins[index].lastEvent = now;
            for (const Active& pin : s.pins) {
                // Other real-time pins never signal and would always look stalled. Standard pins
                // are watched only while running, as a paused one has nothing to complete.
                bool watched = &pin == s.master || (!pin.realtime && pin.node->streamState == win::KSSTATE_RUN);
                // The unsigned difference stays right when the millisecond timer wraps.
                if (watched && now - pin.lastEvent >= kStallMs) {
                    s.cause = RestartCause::kStall;
                    restart = true;
                }
            }
            // The heartbeat counts only while the watchdog flag is set.
            if (!restart && (GlobalFlags() & kFlagWatchdog) != 0 && now - WatchdogHeartbeat() > kHeartbeatLimitMs) {
                win::Sleep(100);
                s.cause = RestartCause::kWatchdog;
                restart = true;
            }
            if (restart) break;
            if (polled) PollMaster(s, now);
            else if (Completion(s, index) == Outcome::kRestart) restart = true;
        }
        if (stop) break;
    }
    StopAll(s);
    {
        // Waits for a hand-over that is still running on a host thread, because the stream it uses
        // ceases to exist when this function returns.
        std::lock_guard<std::mutex> hold(handOverLock);
        Driver().outputPending = false;
        current = nullptr;
    }
    win::Sleep(10);
}

}  // namespace dravik
