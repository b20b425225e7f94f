/*
 * Carries the ASIO calls of a host through the driver's states: init opens the selected pins and
 * reaches Initialised, createBuffers leads to Prepared, start to Running, and stop and
 * disposeBuffers lead back. The calls share the static DriverState, the global settings and the
 * open pin list, mostly under DriverLockGuard. init first finds a rate range common to the
 * selected pins, then rebuilds the list from which channel counts, latencies and accepted rates
 * are answered. The first reference starts the tray, and the last one stops streaming, saves the
 * clean shutdown and ends the tray.
 */
#include "dravik/driver_object.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dravik/com_server.h"
#include "dravik/device_tree.h"
#include "dravik/driver_state.h"
#include "dravik/pin_streaming.h"
#include "dravik/pins.h"
#include "dravik/process_state.h"
#include "dravik/quirks.h"
#include "dravik/settings.h"
#include "dravik/streaming_thread.h"
#include "dravik/tray_thread.h"
#include "dravik/control_panel.h"
#include "platform/win/debug_output.h"
#include "platform/win/sync_objects.h"
#include "platform/win/virtual_memory.h"
#include "platform/winreg/registry.h"

namespace dravik {
namespace {

constexpr int32_t kBufferGranularity = 8;
// Upper limit for the low end a pin may impose: one that starts at 96000 still leaves 44100 in the
// window.
constexpr uint32_t kHighestNativeMinimum = 44100;
constexpr size_t kPageSize = 4096;
constexpr uint64_t kNanosecondsPerMs = 1000000;

DriverState driverState;
DriverObject driverObject;

// Starts fully open and is narrowed by each selected pin; low above high means the pins share no
// rate.
struct RateWindow {
    uint32_t low = 0;
    uint32_t high = 0xFFFFFFFFu;
    bool resampling = false;
};

// Despite its name it narrows the window, to the highest low end and the lowest high end. Pins of
// 48000 to 96000 and 8000 to 48000 give 44100 to 48000, since the first low end is capped at
// 44100.
int WidenToSelectedPin(DeviceNode* device, InterfaceNode* iface, PinNode* pin, void* user) {
    // The bit survives the AND only if device, interface and pin are all selected.
    if ((device->flags & iface->flags & pin->flags & kSelected) == 0) return 0;
    auto* window = static_cast<RateWindow*>(user);
    uint32_t low = pin->lowRate > kHighestNativeMinimum ? kHighestNativeMinimum : pin->lowRate;
    if (low > window->low) window->low = low;
    if (pin->highRate < window->high) window->high = pin->highRate;
    return 0;
}

// A side without device channels is presented as stereo. getChannels, getChannelInfo and
// createBuffers all count this way and must agree, or a channel offered to the host would be
// refused or have no room in the block.
int32_t CountOrTwo(uint32_t count) { return count == 0 ? 2 : static_cast<int32_t>(count); }

// Cuts the text to size - 1 characters and terminates it; the "%s" keeps percent signs in the text
// from being read as formats.
void CopyText(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

void FlushUserSettings() { win::RegFlushKey(win::HKEY_CURRENT_USER); }

// The rate truncated to a whole number; rates below 1 and beyond 31 bits are refused (0 would
// later divide the device-less period, negative rates would pass the unsigned window test).
bool WholeRate(ASIOSampleRate rate, uint32_t* whole) {
    // NaN needs the isfinite test, as it would pass both comparisons. The range is checked before
    // the cast because converting a value that does not fit is undefined.
    if (!std::isfinite(rate) || rate < 1 || rate > 2147483647.0) return false;
    *whole = static_cast<uint32_t>(rate);
    return true;
}

// Runs once per process, from the first init. A null node addresses the global settings.
void FirstInit(DriverState& driver) {
    LoadNodeSettings(nullptr);
    GlobalValues& globals = Globals();
    if (globals.sampleRate == 0) globals.sampleRate = kDefaultSampleRate;
    driver.requestedRate = driver.currentRate = globals.sampleRate;
    if ((globals.flags & kFlagCrashRecovery) != 0) {
        // A marker still set here means that the previous session never reached CleanShutdownSave,
        // which clears it. The test must come before the marker is set again for this session.
        if ((globals.flags & kFlagCrashMarker) != 0) {
            driver.audioDisabled = true;
            win::OutputDebugStringA(kCrashText);
        }
        globals.flags |= kFlagCrashMarker;
        SaveNodeSettings(nullptr);
        // Forces the marker to disk before init goes on to open pins, so that it outlasts a crash
        // there.
        FlushUserSettings();
    }
    CreateStreamEvents();
}

void LaterInit() {
    // Stops a running stream and frees the host block before the pins under it are released.
    TheDriver().disposeBuffers();
    {
        DriverLockGuard hold;
        ReleaseAllPins();
    }
    if (TakePendingDefaults()) {
        // The suppression covers just this rescan and has to be lifted again before later settings
        // access.
        SetReadSuppressed(true);
        RescanDevices();
        SetReadSuppressed(false);
        DriverState& driver = Driver();
        PostToPanel(kPanelRefreshMessage, driver.currentRate, driver.hostBufferSize);
    }
}

constexpr int64_t kResamplerDelayFrames = 33;

// Frames between the host's buffer and the device for one open pin.
int64_t PinLatency(const PinNode& pin, const OpenPinList& open, int64_t rate, int64_t frames) {
    static const QuirkEntry kNoQuirk{};
    const DeviceNode& device = *pin.device;
    const QuirkEntry& quirk = device.quirk != nullptr ? *device.quirk : kNoQuirk;
    bool render = pin.dataFlow == kDataFlowRender;
    int64_t latency = 0;
    if (pin.Realtime()) {
        const PinStream* stream = FindStream(&pin);
        // With a bufferPosition of 10 ms at 48000, an empty FIFO and 256 frames this gives 480 + 0
        // + 256 = 736.
        latency = int64_t{device.bufferPosition} * rate / 1000 + (stream != nullptr ? stream->fifoFrames : 0) + frames;
    } else {
        int64_t extra = 0;
        // What a 10 ms period exceeds the host buffer by: at 48000 with 256 frames 480 - 256 =
        // 224, of which half, 112, is added. A host buffer longer than the period adds nothing.
        int64_t periodSlack = rate * 10 / 1000 - frames;
        if (quirk.periodMode == 2 && periodSlack >= 0) extra = periodSlack / 2;
        if (rate == 44100 && open.resampling) extra += kResamplerDelayFrames;
        // Raising the count to at least 2 keeps the render term below from going negative; 3
        // buffers of 256 frames add 256.
        int64_t kernelBuffers = open.largestKernelBuffers < 2 ? 2 : open.largestKernelBuffers;
        latency = render ? (kernelBuffers - 2) * frames + int64_t{quirk.outExtraMs} * rate / 1000 + extra
                         : int64_t{quirk.inExtraMs} * rate / 1000 + extra;
    }
    return latency + (render ? device.ltcyOut : device.ltcyIn);
}

int32_t AsLatency(int64_t frames) { return frames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frames); }

// A bound of 0 sets no limit. The reference changes the stored rate itself, so 96000 against a
// window of 44100 to 48000 becomes 48000 both there and in requestedRate.
void ClampIntoOpenWindow(DriverState& driver) {
    OpenPinList& open = OpenPins();
    uint32_t& stored = StoredSampleRate();
    if (open.windowHigh != 0 && stored > open.windowHigh) stored = open.windowHigh;
    if (open.windowLow != 0 && stored < open.windowLow) stored = open.windowLow;
    driver.requestedRate = stored;
}

}  // namespace

DriverState& Driver() { return driverState; }
DriverObject& TheDriver() { return driverObject; }

win::HRESULT DriverObject::QueryInterface(win::REFIID iid, void** object) { return LookupInterface(iid, object); }

win::ULONG DriverObject::AddRef() {
    win::ULONG count = ++references_;
    if (count == 1) StartTray();
    return count;
}

win::ULONG DriverObject::Release() {
    win::ULONG left = LowerCount(references_);
    // stop comes first because CleanShutdownSave frees the block that streaming uses, and the tray
    // goes last because that save still reports the state to it.
    if (left == 0) {
        stop();
        CleanShutdownSave();
        StopTray();
    }
    return left;
}

// Returns 1 even when no pin could be opened; the host then sees two channels per side and the
// preferred size for running without a device.
ASIOBool DriverObject::init(void* systemHandle) {
    DriverState& driver = Driver();
    // The pins and buffers stay as they are while a stuck streaming thread may still use them.
    if (StreamingThreadStuck()) return 0;
    SetSystemHandle(systemHandle);
    if (driver.state == kStateLoaded) RequestTrayIcon();
    // The exchange lets exactly one call take the first-time path, even if two arrive together.
    if (!driver.firstInitDone.exchange(true)) FirstInit(driver);
    else LaterInit();
    driver.inputsActive.reset();
    driver.outputsActive.reset();
    driver.outputPending = false;
    {
        DriverLockGuard hold;
        RateWindow window;
        WalkTree(&WidenToSelectedPin, &window);
        // A crossed window, such as one pin ending at 22050 and another needing 44100, opens no
        // pins at all.
        if (window.low <= window.high) {
            uint32_t rate = 0;
            if (driver.currentRate > window.high) rate = window.high;
            else if (driver.currentRate < window.low) rate = window.low;
            // Moves all three copies of the rate together, to the nearer edge of the window.
            if (rate != 0) driver.requestedRate = StoredSampleRate() = driver.currentRate = rate;
            RateWindowFacts facts{window.low, window.high, window.resampling};
            // The walk moves the rate while trying pins; others only see the settled value.
            uint32_t openRate = driver.currentRate;
            OpenSelectedPins(openRate, facts, driver.audioDisabled);
            driver.currentRate = openRate;
        }
        OpenPinList& open = OpenPins();
        // NumberChannels appends to the list, so without this reset pins from an earlier init
        // would remain in it.
        open.Reset();
        NumberChannels((GlobalFlags() & kFlagInputsDisabled) != 0);
        ClampIntoOpenWindow(driver);
        driver.state = kStateInitialised;
    }
    driver.switchCounter = 0;
    OpenPinList& open = OpenPins();
    if (open.inputChannels == 0 && open.outputChannels == 0) open.preferredBufferSize = kNoDeviceBufferSize;
    ReportStateToTray();
    PostToPanel(kPanelStateMessage, static_cast<win::WPARAM>(driver.state.load()), 0);
    return 1;
}

ASIOError DriverObject::getDriverName(char* name) {
    if (name == nullptr) return ASE_InvalidParameter;
    CopyText(name, kAsioNameSize, kDriverName);
    return ASE_OK;
}

int32_t DriverObject::getDriverVersion() { return kDriverVersion; }

ASIOError DriverObject::getErrorMessage(char* text) {
    if (text == nullptr) return ASE_InvalidParameter;
    CopyText(text, kAsioErrorTextSize, kErrorText);
    return ASE_OK;
}

// Needs createBuffers first. Called while running, it stops the stream and starts it afresh; if
// the streaming thread cannot start, the state stays Prepared.
ASIOError DriverObject::start() {
    DriverState& driver = Driver();
    if (driver.state < kStatePrepared) return ASE_NotPresent;
    DriverLockGuard hold;
    if (driver.state == kStateRunning) {
        StopLongThread();
        driver.state = kStatePrepared;
    }
    driver.switchCounter = 0;
    StartMiniThread();
    if (!StartStreamingThread()) return ASE_NotPresent;
    win::SetEvent(Events().start);
    driver.state = kStateRunning;
    ReportStateToTray();
    ArmTrayTimer();
    return ASE_OK;
}

// Leaves the buffers and pins in place, so start may follow directly. When nothing runs it does
// nothing and still succeeds.
ASIOError DriverObject::stop() {
    DriverState& driver = Driver();
    DriverLockGuard hold;
    if (driver.state == kStateRunning) {
        StopLongThread();
        driver.state = kStatePrepared;
        driver.switchCounter = 0;
        StopMiniThread();
        ReportStateToTray();
    }
    return ASE_OK;
}

ASIOError DriverObject::getChannels(int32_t* inputs, int32_t* outputs) {
    if (inputs == nullptr || outputs == nullptr) return ASE_InvalidParameter;
    DriverLockGuard hold;
    *inputs = CountOrTwo(OpenPins().inputChannels);
    *outputs = CountOrTwo(OpenPins().outputChannels);
    return ASE_OK;
}

// Reports the largest latency among the open pins of each side; a side without pins gives 0,
// unless no pin is open at all.
ASIOError DriverObject::getLatencies(int32_t* inputLatency, int32_t* outputLatency) {
    if (inputLatency == nullptr || outputLatency == nullptr) return ASE_InvalidParameter;
    DriverLockGuard hold;
    const OpenPinList& open = OpenPins();
    if (open.count == 0) {
        *inputLatency = *outputLatency = kNoDeviceBufferSize;
        return ASE_OK;
    }
    const DriverState& driver = Driver();
    int64_t input = 0, output = 0;
    for (uint32_t i = 0; i < open.count && i < kMaxOpenPins; ++i) {
        const PinNode* pin = open.pins[i];
        if (pin == nullptr || pin->device == nullptr) continue;
        int64_t latency = PinLatency(*pin, open, driver.requestedRate, driver.hostBufferSize);
        int64_t& side = pin->dataFlow == kDataFlowRender ? output : input;
        if (latency > side) side = latency;
    }
    *inputLatency = AsLatency(input);
    *outputLatency = AsLatency(output);
    return ASE_OK;
}

ASIOError DriverObject::getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) {
    if (minimum == nullptr || maximum == nullptr || preferred == nullptr || granularity == nullptr) {
        return ASE_InvalidParameter;
    }
    DriverLockGuard hold;
    *minimum = kMinBufferSize;
    *maximum = kMaxBufferSize;
    *preferred = static_cast<int32_t>(OpenPins().preferredBufferSize);
    *granularity = kBufferGranularity;
    return ASE_OK;
}

ASIOError DriverObject::canSampleRate(ASIOSampleRate rate) {
    uint32_t r = 0;
    if (!WholeRate(rate, &r)) return ASE_NoClock;
    DriverLockGuard hold;
    // Below 44100 multiples of 8000 and 11025 count, such as 32000 and 22050; from there on only
    // multiples of 44100 and 48000, so 88200 passes and 64000 does not.
    bool family = (r < 44100 && (r % 8000 == 0 || r % 11025 == 0)) || r % 44100 == 0 || r % 48000 == 0;
    const OpenPinList& open = OpenPins();
    return family && r >= open.windowLow && r <= open.windowHigh ? ASE_OK : ASE_NoClock;
}

ASIOError DriverObject::getSampleRate(ASIOSampleRate* rate) {
    if (rate == nullptr) return ASE_InvalidParameter;
    DriverLockGuard hold;
    *rate = Driver().requestedRate;
    return ASE_OK;
}

ASIOError DriverObject::setSampleRate(ASIOSampleRate rate) {
    // canSampleRate takes the lock again on this thread, as disposeBuffers does inside
    // createBuffers, so the lock must allow nested holds.
    DriverLockGuard hold;
    ASIOError accepted = canSampleRate(rate);
    if (accepted != ASE_OK) return accepted;
    DriverState& driver = Driver();
    uint32_t& stored = StoredSampleRate();
    stored = static_cast<uint32_t>(rate);
    AccessSettingsKey(nullptr, nullptr, nullptr, "SampleRate", &stored, SettingsAccess::Write);
    driver.requestedRate = stored;
    // currentRate is left alone here; a running stream is signalled to restart instead.
    // getSampleRate already answers with the new rate.
    if (stored != driver.currentRate && driver.state == kStateRunning) {
        win::SetEvent(Events().restart);
        win::SetEvent(Events().start);
    }
    return ASE_OK;
}

// Offers a single clock, marked as current. The count is set to 1 even when the call is refused
// for lack of room, so the host learns how many entries to provide.
ASIOError DriverObject::getClockSources(ASIOClockSource* clocks, int32_t* count) {
    if (count == nullptr) return ASE_InvalidParameter;
    // The host's count is the room it gave; no room, no entry written.
    bool room = *count >= 1;
    *count = 1;
    if (clocks == nullptr || !room) return ASE_InvalidParameter;
    clocks[0] = ASIOClockSource{0, 0, 0, 1, {}};
    CopyText(clocks[0].name, kAsioNameSize, kClockName);
    return ASE_OK;
}

ASIOError DriverObject::setClockSource(int32_t index) { return index == 0 ? ASE_OK : ASE_NoClock; }

// Derives the position from completed switches: 100 switches of 256 frames give 25600. The time is
// that of the last switch, scaled from milliseconds, so 5 ms becomes 5000000. A negative counter
// reads as 0.
ASIOError DriverObject::getSamplePosition(ASIOSamples* position, ASIOTimeStamp* timeStamp) {
    if (position == nullptr || timeStamp == nullptr) return ASE_InvalidParameter;
    DriverState& driver = Driver();
    int64_t counter = driver.switchCounter.load();
    if (counter < 0) counter = 0;
    *position = AsioSamplesOf(static_cast<uint64_t>(counter) * static_cast<uint64_t>(driver.currentBufferSize));
    *timeStamp = AsioSamplesOf(uint64_t{driver.lastSwitchMs.load()} * kNanosecondsPerMs);
    return ASE_OK;
}

ASIOError DriverObject::getChannelInfo(ASIOChannelInfo* info) {
    if (info == nullptr) return ASE_InvalidParameter;
    DriverLockGuard hold;
    DriverState& driver = Driver();
    bool input = info->isInput == 1;
    const OpenPinList& open = OpenPins();
    int32_t limit = CountOrTwo(input ? open.inputChannels : open.outputChannels);
    if (info->channel < 0 || info->channel >= limit) return ASE_NotPresent;
    const auto& bitmap = input ? driver.inputsActive : driver.outputsActive;
    size_t channel = static_cast<size_t>(info->channel);
    info->type = ASIOSTInt32LSB;
    // The size is compared before the bit is tested, so a channel beyond the bitmap counts as
    // inactive.
    info->isActive = channel < bitmap.size() && bitmap.test(channel) ? 1 : 0;
    info->channelGroup = ChannelName(info->channel, input, info->name, sizeof info->name);
    return ASE_OK;
}

ASIOError DriverObject::createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames, ASIOCallbacks* callbacks) {
    // Packet buffers hold at most 2230 frames, and larger sizes could overflow the block size.
    if (frames < kMinBufferSize || frames > kMaxBufferSize) return ASE_InvalidParameter;
    if (callbacks == nullptr || (count > 0 && infos == nullptr)) return ASE_InvalidParameter;
    DriverLockGuard hold;
    DriverState& driver = Driver();
    // Drops the previous block and channel bits first; while a stuck thread holds that block, no
    // new one is made.
    if (disposeBuffers() != ASE_OK) return ASE_NotPresent;
    driver.callbacks = *callbacks;
    const OpenPinList& open = OpenPins();
    int32_t outputs = CountOrTwo(open.outputChannels);
    int32_t inputs = CountOrTwo(open.inputChannels);
    driver.hostBufferSize = frames;
    size_t frameBytes = static_cast<size_t>(frames) * sizeof(int32_t);
    // Rounds up to whole pages: 2 outputs and 2 inputs of 304 frames need 4864 bytes and get 8192.
    size_t blockBytes = (static_cast<size_t>(outputs + inputs) * frameBytes + kPageSize - 1) / kPageSize * kPageSize;
    driver.hostBlock = win::VirtualAlloc(nullptr, blockBytes, win::MEM_COMMIT | win::MEM_RESERVE, win::PAGE_READWRITE);
    if (driver.hostBlock == nullptr) return ASE_NoMemory;
    driver.inputBuffers = false;
    auto* block = static_cast<unsigned char*>(driver.hostBlock);
    for (int32_t i = 0; i < count; ++i) {
        ASIOBufferInfo& entry = infos[i];
        int32_t channel = entry.channelNum;
        bool input = entry.isInput != 0;
        // Outputs fill the front of the block and inputs follow, so with 2 outputs input channel 1
        // takes slot 3.
        int32_t index = input ? outputs + channel : channel;
        int32_t limit = input ? outputs + inputs : outputs;
        // Leaves the state at Initialised with the block still held; the next createBuffers or
        // disposeBuffers frees it and clears the bits set so far.
        if (channel < 0 || index >= limit || static_cast<size_t>(channel) >= kChannelBitmapBits) return ASE_InvalidMode;
        (input ? driver.inputsActive : driver.outputsActive).set(static_cast<size_t>(channel));
        if (input) driver.inputBuffers = true;
        // Both halves of the host's double buffer share one address, so either index leads to the
        // same memory.
        entry.buffers[0] = entry.buffers[1] = block + static_cast<size_t>(index) * frameBytes;
    }
    driver.state = kStatePrepared;
    ReportStateToTray();
    return ASE_OK;
}

ASIOError DriverObject::disposeBuffers() {
    DriverLockGuard hold;
    DriverState& driver = Driver();
    if (driver.state == kStateRunning) {
        StopLongThread();
        driver.state = kStatePrepared;
        ReportStateToTray();
    }
    // A stuck streaming thread may still write into the block: it stays until the thread ends.
    if (StreamingThreadStuck()) return ASE_NotPresent;
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    if (driver.hostBlock != nullptr) win::VirtualFree(driver.hostBlock, 0, win::MEM_RELEASE);
    driver.hostBlock = nullptr;
    driver.inputsActive.reset();
    driver.outputsActive.reset();
    driver.state = kStateInitialised;
    ReportStateToTray();
    return ASE_OK;
}

ASIOError DriverObject::controlPanel() {
    // An open panel holds the tree's nodes: it is only raised, so no rescan under it.
    if (!PanelInUse() && !RescanUnderWay() && Driver().state <= kStateInitialised) {
        // The nodes the open pins hang on go with the old tree.
        if (!InitProcessState()) {
            ReleaseAllPins();
            RescanDevices();
        }
    }
    // In this mode the panel is shown directly from this call; otherwise it is opened through the
    // tray.
    if (ConfigOnly()) {
        ShowControlPanel(reinterpret_cast<win::HWND>(kConfigOnlyHandle));
        return ASE_OK;
    }
    OpenPanelOnTray();
    return ASE_OK;
}

ASIOError DriverObject::future(int32_t, void*) { return ASE_NotPresent; }

ASIOError DriverObject::outputReady() {
    // The handover takes place whatever the answer; ASE_NotPresent tells an ASIO host that it need
    // not make this call.
    HandOverOutput();
    return ASE_NotPresent;
}

// Counterpart of FirstInit: clears the marker and flushes it, so the next session does not take
// this one for a crash. A second call returns at once because the state is already Loaded.
// Streaming must have stopped before, since the host block is freed here.
void CleanShutdownSave() {
    DriverState& driver = Driver();
    if (driver.state == kStateLoaded) return;
    if (driver.hostBlock != nullptr) win::VirtualFree(driver.hostBlock, 0, win::MEM_RELEASE);
    driver.hostBlock = nullptr;
    GlobalValues& globals = Globals();
    if ((globals.flags & kFlagCrashRecovery) != 0) {
        globals.flags &= ~kFlagCrashMarker;
        SaveNodeSettings(nullptr);
        FlushUserSettings();
    }
    driver.state = kStateLoaded;
    ReportStateToTray();
}

}  // namespace dravik
