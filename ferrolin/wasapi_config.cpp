/*
 * Loads the stored settings, finds the audio endpoints and settles on the ports, rate and buffer
 * size the driver will use. The constructor runs it all in order: settings, port lists, format
 * probes, selection, and then writing the outcome back, where each step builds on the one before.
 * Later calls map a host's channel numbers to the selected ports and hand out their buffers. The
 * ports sit in two linked lists, one for each direction, and the selected ones carry a further
 * reference. The host's callbacks are kept under their own lock. The dialog changes just the
 * registry and then asks the host for a reset.
 */
#include "ferrolin/wasapi_config.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "ferrolin/com_server.h"
#include "ferrolin/config_dialog.h"
#include "ferrolin/dialog_resources.h"
#include "ferrolin/notification_client.h"
#include "ferrolin/progress_window.h"
#include "ferrolin/settings_key.h"
#include "platform/com/com.h"
#include "platform/win/debug_output.h"
#include "platform/win/os_version.h"
#include "platform/win/resources.h"
#include "platform/win/ui/dialog_box.h"
#include "platform/win/utf.h"

namespace ferrolin {

using namespace win;

namespace {

// The order counts: when SaveSettings has to replace the rate, it takes the first one here that is
// supported.
constexpr uint32_t kProbeRates[] = {44100, 48000, 96000};
constexpr uint32_t kProbeChannels[][2] = {{2, 0x3}};  // {channels, channel mask}
constexpr uint32_t kProbeBits[] = {16};
// Stored values above these limits, like a stored 0, are replaced by the default rather than
// clamped.
constexpr uint32_t kMaxDurationMs = 1000;
constexpr uint32_t kMaxRate = 768000;

// Cuts UTF-8 text to fit `size` bytes with its terminator, at a character boundary.
void CopyCut(char* out, size_t size, const std::string& text) {
    // `size` must be at least 1, or the subtraction wraps. With size 5 and "abc" followed by a
    // two-byte character, the length starts at 4, which would split the character, and drops to 3,
    // leaving "abc".
    size_t length = std::min(text.size(), size - 1);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(out, text.data(), length);
    out[length] = 0;
}

// Appends through `next`; returns the new tail.
void Append(CMMAudioPort*& head, CMMAudioPort* port) {
    // Points at the link to be filled instead of at a port, so an empty list needs no case of its
    // own. The list takes over the caller's reference.
    CMMAudioPort** link = &head;
    while (*link != nullptr) link = &(*link)->next;
    *link = port;
}

}  // namespace

CWasapiConfig::CWasapiConfig(ProbeProgress* progress) {
    RegistryKey key = OpenSettingsKey();
    uint32_t poll = ReadDword(key.get(), "PollMode", 0);
    uint32_t exclusive = ReadDword(key.get(), "ExclusiveMode", 1);
    uint32_t userDefined = ReadDword(key.get(), "UserDefinedBufferSize", 0);
    bufferDuration_ = ReadDword(key.get(), "BufferDuration", 10);
    // 0 would give an empty period. The default is stored at once, so the registry no longer holds
    // the rejected value even if enumeration stops early.
    if (bufferDuration_ == 0 || bufferDuration_ > kMaxDurationMs) {
        bufferDuration_ = 10;
        WriteDword(key.get(), "BufferDuration", bufferDuration_);
    }
    uint32_t rate = ReadDword(key.get(), "SampleRate", 44100);
    if (rate == 0 || rate > kMaxRate) {
        rate = 44100;
        WriteDword(key.get(), "SampleRate", rate);
    }
    sampleRate_ = static_cast<int32_t>(rate);
    // Any value other than 0 counts as on.
    flags_ = (exclusive != 0 ? kExclusiveMode : 0) | (userDefined != 0 ? kUserDefinedDuration : 0);
    (void)poll;
    flags_ |= kPollMode;  // streams are always polled
    // Has to come last: probing, selection and opening use the flags, rate and duration set above.
    EnumerateEndpoints(progress);
}

// The notification client holds a pointer to this object, so it is unregistered before the ports
// go. The enumerator is needed for that and is released last.
CWasapiConfig::~CWasapiConfig() {
    if (notifications_ != nullptr) {
        if (enumerator_ != nullptr) enumerator_->UnregisterEndpointNotificationCallback(notifications_);
        notifications_->Release();
    }
    ReleasePortList(captureList_);
    ReleasePortList(renderList_);
    // Gives back the extra reference SaveSettings took; the list's own reference went with the
    // list.
    if (selectedCapture_ != nullptr) selectedCapture_->Release();
    if (selectedRender_ != nullptr) selectedRender_->Release();
    if (enumerator_ != nullptr) enumerator_->Release();
}

// Fills both port lists, notes the default endpoints, probes and then selects. If the enumerator
// cannot be created it returns early: the lists stay empty and SaveSettings does not run.
void CWasapiConfig::EnumerateEndpoints(ProbeProgress* progress) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    void* enumerator = nullptr;
    if (FAILED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator, &enumerator)) ||
        enumerator == nullptr) {
        return;
    }
    enumerator_ = static_cast<IMMDeviceEnumerator*>(enumerator);
    // Registered before the endpoints are listed, so a change during the slow probing is reported
    // too.
    notifications_ = new CNotificationClient(this);
    enumerator_->RegisterEndpointNotificationCallback(notifications_);
    for (EDataFlow flow : {eRender, eCapture}) {
        // A reference to the member itself, so that Append can set the head of the right list.
        CMMAudioPort*& list = flow == eRender ? renderList_ : captureList_;
        IMMDeviceCollection* devices = nullptr;
        if (SUCCEEDED(enumerator_->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, &devices)) && devices != nullptr) {
            UINT count = 0;
            devices->GetCount(&count);
            for (UINT i = 0; i < count; ++i) {
                IMMDevice* device = nullptr;
                // An endpoint that cannot be fetched is passed over; the rest are still listed.
                if (FAILED(devices->Item(i, &device)) || device == nullptr) continue;
                Append(list, CMMAudioPort::Create(flow, device, false));
                device->Release();
                ++portCount_;
            }
            devices->Release();
        }
        // A direction without endpoints gets one simulated port, so the lists are not empty when
        // selection begins.
        if (list == nullptr) {
            Append(list, CMMAudioPort::Create(flow, nullptr, true));
            ++portCount_;
        }
        IMMDevice* device = nullptr;
        if (SUCCEEDED(enumerator_->GetDefaultAudioEndpoint(flow, eMultimedia, &device)) && device != nullptr) {
            // A short-lived port, made just to get the default's id in the form the listed ports
            // use, since SelectEndpointById compares the two as text.
            CMMAudioPort* temporary = CMMAudioPort::Create(flow, device, false);
            (flow == eRender ? defaultRenderId_ : defaultCaptureId_) = temporary->id();
            temporary->Release();
            device->Release();
        }
    }
    ProbeProgress own;
    // Never null from here on, so probing reports somewhere even when the caller passed nothing.
    ProbeProgress* shown = progress != nullptr ? progress : &own;
    std::unique_ptr<ProgressWindow> window = ProgressWindow::Open(ServerModule());
    if (window != nullptr) shown->ShowIn(&window->dialog().Model());
    // Exclusive mode for both directions first, then shared. Selection relies on the results, so
    // all four passes come before SaveSettings.
    ProbeFormats(renderList_, shown, true);
    ProbeFormats(captureList_, shown, true);
    ProbeFormats(renderList_, shown, false);
    ProbeFormats(captureList_, shown, false);
    // The caller's progress object may outlive the window, so it must let go of the window's model
    // before that is destroyed.
    shown->ShowIn(nullptr);
    window.reset();
    SaveSettings();
}

void CWasapiConfig::ProbeFormats(CMMAudioPort* list, ProbeProgress* progress, bool exclusive) {
    for (CMMAudioPort* port = list; port != nullptr; port = port->next) {
        // A port that cannot be activated is left unprobed and adds no steps to the progress.
        if (!port->Activate()) continue;
        if (progress != nullptr) progress->SetName(DisplayName(*port, kMaxNameChars));
        for (const auto& channels : kProbeChannels) {
            for (uint32_t rate : kProbeRates) {
                for (uint32_t bits : kProbeBits) {
                    port->ProbeFormat(exclusive, channels[0], channels[1], rate, bits);
                    if (progress == nullptr) continue;
                    // Enough for the longest text: 34 fixed characters, three numbers of up to 10
                    // digits and the terminator make 65.
                    char text[96];
                    std::snprintf(text, sizeof text, "Checking %u Channels, %u SPS, %u BPS ...", channels[0], rate, bits);
                    progress->SetText(text);
                    progress->Step();
                }
            }
        }
        // The client serves all probes of a port and is released before the next port is
        // activated.
        port->ReleaseClient();
    }
}

// Sets or clears the mark on each port in the list, so an earlier selection does not survive. A
// port matches only if it is active and supports the current rate in the current mode; a stored id
// can therefore be turned down although its endpoint exists.
bool CWasapiConfig::SelectEndpointById(CMMAudioPort* list, const std::u16string& id, bool capture) {
    // Choosing no input is a valid choice. Returning true keeps the caller from falling back to
    // the default endpoint.
    if (capture && id == kNoSelection) {
        for (CMMAudioPort* port = list; port != nullptr; port = port->next) port->setSelected(false);
        return true;
    }
    bool selected = false;
    for (CMMAudioPort* port = list; port != nullptr; port = port->next) {
        // A port without an id is compared under a fixed text, so an empty `id` does not match it.
        // The conditional yields a temporary copy, which lives as long as the reference.
        const std::u16string& own = port->id().empty() ? std::u16string(u"0-??~0") : port->id();
        bool match = own == id && port->IsActive() && port->Supports(exclusive(), static_cast<uint32_t>(sampleRate_));
        port->setSelected(match);
        selected = selected || match;
    }
    return selected;
}

// Marks one port and leaves the other marks alone; SaveSettings calls it only when no active port
// is selected. If none is usable, nothing is marked.
void CWasapiConfig::SelectFirstUsableEndpoint(CMMAudioPort* list) {
    for (CMMAudioPort* port = list; port != nullptr; port = port->next) {
        if (port->IsActive() && port->Supports(exclusive(), static_cast<uint32_t>(sampleRate_))) {
            port->setSelected(true);
            return;
        }
    }
}

CMMAudioPort* CWasapiConfig::FirstSelected(CMMAudioPort* list) {
    for (CMMAudioPort* port = list; port != nullptr; port = port->next) {
        if (port->selected() && port->IsActive()) return port;
    }
    return nullptr;
}

// Starts at the given port, not at the head of the list, and adds up the selected ports from there
// on.
int32_t CWasapiConfig::ChannelsOf(CMMAudioPort* chain) const {
    int32_t sum = 0;
    for (CMMAudioPort* port = chain; port != nullptr; port = port->next) {
        if (port->selected() && port->IsActive()) sum += static_cast<int32_t>(port->channels(exclusive()));
    }
    return sum;
}

// Picks a port for each direction in three tries: the stored id, the system's default, then the
// first usable one. It then fixes the formats, channel counts and buffer size and stores the
// result.
void CWasapiConfig::SaveSettings() {
    RegistryKey key = OpenSettingsKey();
    std::u16string output = ReadIdText(key.get(), "Output", u"?Out?");
    if (!SelectEndpointById(renderList_, output, false) && !defaultRenderId_.empty()) {
        SelectEndpointById(renderList_, defaultRenderId_, false);
    }
    if (FirstSelected(renderList_) == nullptr) SelectFirstUsableEndpoint(renderList_);
    std::u16string input = ReadIdText(key.get(), "Input", u"?In?");
    // Kept apart because a chosen "no input" and a failed search both end with no selected port;
    // without it the last fallback would switch an input on.
    bool noInput = input == kNoSelection;
    if (!SelectEndpointById(captureList_, input, true) && !defaultCaptureId_.empty()) {
        SelectEndpointById(captureList_, defaultCaptureId_, true);
    }
    if (!noInput && FirstSelected(captureList_) == nullptr) SelectFirstUsableEndpoint(captureList_);

    selectedRender_ = FirstSelected(renderList_);
    // A reference besides the list's, given back in the destructor.
    if (selectedRender_ != nullptr) selectedRender_->AddRef();
    selectedCapture_ = FirstSelected(captureList_);
    if (selectedCapture_ != nullptr) selectedCapture_->AddRef();

    if (!IsRateSupported(exclusive(), static_cast<uint32_t>(sampleRate_))) {
        for (uint32_t rate : kProbeRates) {
            if (IsRateSupported(exclusive(), rate)) {
                sampleRate_ = static_cast<int32_t>(rate);
                break;
            }
        }
    }
    for (CMMAudioPort* port : {selectedRender_, selectedCapture_}) {
        if (port != nullptr && port->IsActive()) port->ChooseFormat(exclusive(), static_cast<uint32_t>(sampleRate_));
    }
    outputChannels_ = ChannelsOf(selectedRender_);
    inputChannels_ = ChannelsOf(selectedCapture_);

    for (CMMAudioPort* chain : {selectedRender_, selectedCapture_}) {
        for (CMMAudioPort* port = chain; port != nullptr; port = port->next) {
            if (!port->selected()) continue;
            // Opened just to learn the transfer period and closed again right away, so the
            // endpoint is not held until streaming starts.
            if (port->Open(exclusive(), static_cast<uint32_t>(sampleRate_), bufferDuration_, poll())) {
                int32_t period = static_cast<int32_t>(port->transferPeriod());
                // The longest period wins: with 441 and 480 the buffer size becomes 480. A period
                // of 0 is ignored.
                if (period != 0 && (bufferSize_ == 0 || period >= bufferSize_)) bufferSize_ = period;
            }
            port->Close();
        }
    }

    // Without a selected port the stored id stays as it is, which is how "No Selection" lasts from
    // one start to the next.
    if (selectedCapture_ != nullptr) WriteIdText(key.get(), "Input", selectedCapture_->id());
    if (selectedRender_ != nullptr) WriteIdText(key.get(), "Output", selectedRender_->id());
    // The values in force are stored, not those read, so defaults and replaced values show up in
    // the registry.
    WriteDword(key.get(), "PollMode", poll() ? 1 : 0);
    WriteDword(key.get(), "ExclusiveMode", exclusive() ? 1 : 0);
    WriteDword(key.get(), "UserDefinedBufferSize", (flags_ & kUserDefinedDuration) != 0 ? 1 : 0);
    WriteDword(key.get(), "BufferDuration", bufferDuration_);
    WriteDword(key.get(), "SampleRate", static_cast<uint32_t>(sampleRate_));
}

// The rate has to suit the selected ports of both directions. With nothing selected the answer is
// true.
bool CWasapiConfig::IsRateSupported(bool exclusiveMode, uint32_t rate) const {
    for (CMMAudioPort* chain : {selectedCapture_, selectedRender_}) {
        for (CMMAudioPort* port = chain; port != nullptr; port = port->next) {
            if (port->selected() && !port->Supports(exclusiveMode, rate)) return false;
        }
    }
    return true;
}

// Channels are numbered straight through the selected ports of a direction. `info` is written only
// on success; a null pointer, a channel out of range or an unknown sample size returns false and
// leaves it alone.
bool CWasapiConfig::FillChannelInfo(ASIOChannelInfo* info) const {
    if (info == nullptr || info->channel < 0) return false;
    int32_t sum = 0;
    for (CMMAudioPort* port = info->isInput ? selectedCapture_ : selectedRender_; port != nullptr; port = port->next) {
        if (!port->selected()) continue;
        sum += static_cast<int32_t>(port->channels(exclusive()));
        // `sum` counts the channels up to and including this port, so the first port to bring it
        // above the number owns the channel.
        if (info->channel >= sum) continue;
        uint32_t bits = port->bits(exclusive());
        // Turns the sample size into the ASIO type code for little-endian integers; that 16 bits
        // also has code 16 is chance.
        int32_t type = bits == 16 ? 16 : bits == 24 ? 17 : bits == 32 ? 18 : -1;
        if (type < 0) return false;
        // Shown counting from 1, so channel 0 becomes "Speakers (Sim) 1". CopyCut shortens
        // whatever does not fit the field.
        CopyCut(info->name, kAsioNameSize, DisplayName(*port, 28) + " " + std::to_string(info->channel + 1));
        info->isActive = 1;
        info->channelGroup = 0;
        info->type = type;
        return true;
    }
    return false;
}

// Finds the port that owns a channel and passes on the number within that port. With two selected
// ports of 2 channels, channel 3 goes to the second as 3 - 2 = 1. Returns null for a channel out
// of range.
BlockArray* CWasapiConfig::ChannelBlock(bool input, int32_t channel) const {
    if (channel < 0) return nullptr;
    int32_t first = 0;
    for (CMMAudioPort* port = input ? selectedCapture_ : selectedRender_; port != nullptr; port = port->next) {
        if (!port->selected()) continue;
        int32_t count = static_cast<int32_t>(port->channels(exclusive()));
        if (channel < first + count) return port->hostBlock(static_cast<uint32_t>(channel - first));
        first += count;
    }
    return nullptr;
}

// Works in two rounds: first each selected port makes its buffers, then each entry gets the
// pointers for its channel. `ok` stops both at the first failure, and then all buffers are
// disposed of, those of an earlier successful call included.
bool CWasapiConfig::CreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t size, const ASIOCallbacks* callbacks) {
    hostBufferSize_ = size;
    bool ok = infos != nullptr && count > 0 && size > 0;
    for (CMMAudioPort* chain : {selectedRender_, selectedCapture_}) {
        for (CMMAudioPort* port = chain; ok && port != nullptr; port = port->next) {
            if (port->selected()) ok = port->CreateBuffers(exclusive(), static_cast<uint32_t>(size));
        }
    }
    for (int32_t i = 0; ok && i < count; ++i) {
        BlockArray* blocks = ChannelBlock(infos[i].isInput != 0, infos[i].channelNum);
        ok = blocks != nullptr;
        if (ok) {
            // Pointers into the port's blocks, not copies: the host and the port work on the same
            // memory.
            infos[i].buffers[0] = blocks->block(0);
            infos[i].buffers[1] = blocks->block(1);
        }
    }
    if (!ok) {
        DisposeBuffers();
        return false;
    }
    std::lock_guard<std::mutex> hold(callbackLock_);
    // The structure is copied, so the host's own need not stay around. A null pointer is accepted
    // and means there is nobody to call.
    haveCallbacks_ = callbacks != nullptr;
    if (callbacks != nullptr) callbacks_ = *callbacks;
    return true;
}

// Also forgets the callbacks, so a reset request after this does nothing. It may run when no
// buffers were made, as after a failed CreateBuffers.
void CWasapiConfig::DisposeBuffers() {
    for (CMMAudioPort* chain : {selectedRender_, selectedCapture_}) {
        for (CMMAudioPort* port = chain; port != nullptr; port = port->next) {
            if (port->selected()) port->DisposeBuffers();
        }
    }
    std::lock_guard<std::mutex> hold(callbackLock_);
    haveCallbacks_ = false;
    callbacks_ = ASIOCallbacks{};
}

bool CWasapiConfig::haveCallbacks() const {
    std::lock_guard<std::mutex> hold(callbackLock_);
    return haveCallbacks_;
}

// Copies the function pointer under the lock and calls it after letting go. A host may answer by
// disposing of its buffers, which takes the same lock and would hang if it were still held.
void CWasapiConfig::RequestReset() {
    int32_t (*message)(int32_t, int32_t, void*, double*) = nullptr;
    {
        std::lock_guard<std::mutex> hold(callbackLock_);
        if (haveCallbacks_) message = callbacks_.asioMessage;
    }
    if (message != nullptr) message(kAsioResetRequest, 0, nullptr, nullptr);
}

int CWasapiConfig::ControlPanel() {
    ConfigDialogModel model = BuildDialogModel(*this);
    int result = ShowDialog(model);
    // ShowDialog returns 0 once the settings are stored and -4 when the dialog is not accepted, so
    // a cancelled dialog causes no reset.
    if (result >= 0) RequestReset();
    return result;
}

// Lets the user edit `model` and, if accepted, stores it in the registry. This object's own fields
// stay as they are; the new values count when a driver is next created.
int CWasapiConfig::ShowDialog(ConfigDialogModel& model) {
    HMODULE module = ServerModule();
    LoadedTemplate loaded;
    if (int found = LoadDialogTemplate(module, kConfigDialogId, DialogLanguage(GetUserDefaultLCID()), &loaded)) {
        return found;
    }
    ConfigDialog dialog(loaded.dialog, module);
    // Modal, so `dialog` and `model` outlive the window, and the edits are in `model` when the
    // call returns.
    INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(kConfigDialogId), GetDesktopWindow(), &dialog,
                                     reinterpret_cast<LPARAM>(&model));
    // A dialog that could not be shown gives 0 or -1, so those cases end here together with a
    // cancelled one.
    if (result < 1) return -4;
    RegistryKey key = OpenSettingsKey();
    WriteIdText(key.get(), "Input", model.selectedInput);
    WriteIdText(key.get(), "Output", model.selectedOutput);
    WriteDword(key.get(), "PollMode", (model.flags & kPollMode) != 0 ? 1 : 0);
    WriteDword(key.get(), "ExclusiveMode", (model.flags & kExclusiveMode) != 0 ? 1 : 0);
    WriteDword(key.get(), "BufferDuration", model.bufferDuration);
    WriteDword(key.get(), "SampleRate", static_cast<uint32_t>(model.sampleRate));
    WriteDword(key.get(), "UserDefinedBufferSize", (model.flags & kUserDefinedDuration) != 0 ? 1 : 0);
    // The channel and bit choices belong to an endpoint, so they go under its own key, for each
    // one in the dialog and not just the selected pair.
    for (std::vector<DialogEntry>* entries : {&model.captureEntries, &model.renderEntries}) {
        for (DialogEntry& entry : *entries) {
            RegistryKey endpoint = OpenEndpointKey(entry.port->flow(), entry.port->id());
            WriteDword(endpoint.get(), "ExclusiveModeChannels", entry.exclusiveChannels);
            WriteDword(endpoint.get(), "ExclusiveModeBitsPerSample", entry.exclusiveBits);
            WriteDword(endpoint.get(), "SharedModeChannels", entry.sharedChannels);
            WriteDword(endpoint.get(), "SharedModeBitsPerSample", entry.sharedBits);
        }
    }
    return 0;
}

}  // namespace ferrolin
