// The driver's configuration (CWasapiConfig): settings from HKCU\Software\ASIO\Ferrolin, the
// render and capture port lists with their probed formats, the selected endpoints, the rate,
// channel counts and buffer size reported to hosts, and the host buffers.
#ifndef FERROLIN_WASAPI_CONFIG_H
#define FERROLIN_WASAPI_CONFIG_H

#include <cstdint>
#include <mutex>
#include <string>

#include "ferrolin/audio_port.h"
#include "ferrolin/probe_progress.h"
#include "platform/asio/asio.h"

namespace ferrolin {

class CNotificationClient;
struct ConfigDialogModel;

constexpr uint32_t kExclusiveMode = 0x1;
constexpr uint32_t kPollMode = 0x2;
constexpr uint32_t kUserDefinedDuration = 0x4;

class CWasapiConfig {
public:
    // Reads the settings, builds and probes the port lists, selects and saves. `progress`, when
    // given, shows the probe.
    explicit CWasapiConfig(ProbeProgress* progress = nullptr);
    virtual ~CWasapiConfig();
    CWasapiConfig(const CWasapiConfig&) = delete;
    CWasapiConfig& operator=(const CWasapiConfig&) = delete;

    void EnumerateEndpoints(ProbeProgress* progress);
    static void ProbeFormats(CMMAudioPort* list, ProbeProgress* progress, bool exclusive);
    void SaveSettings();
    bool IsRateSupported(bool exclusive, uint32_t rate) const;
    bool FillChannelInfo(ASIOChannelInfo* info) const;
    bool CreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t size, const ASIOCallbacks* callbacks);
    void DisposeBuffers();
    // Runs the configuration dialog; asks the host for a reset when it ended with OK.
    int ControlPanel();
    // 0 after OK (the choices are written), -1/-2/-3 for a missing, unloadable or unlockable
    // dialog resource, -4 when cancelled.
    int ShowDialog(ConfigDialogModel& model);
    // asioMessage(kAsioResetRequest) when the host's callbacks are known.
    void RequestReset();

    win::IMMDeviceEnumerator* enumerator() const { return enumerator_; }
    bool exclusive() const { return (flags_ & kExclusiveMode) != 0; }
    bool poll() const { return (flags_ & kPollMode) != 0; }
    uint32_t flags() const { return flags_; }
    int32_t sampleRate() const { return sampleRate_; }
    void setSampleRate(int32_t rate) { sampleRate_ = rate; }
    uint32_t bufferDuration() const { return bufferDuration_; }
    int32_t bufferSize() const { return bufferSize_; }
    int32_t hostBufferSize() const { return hostBufferSize_; }
    int32_t inputChannels() const { return inputChannels_; }
    int32_t outputChannels() const { return outputChannels_; }
    CMMAudioPort* captureList() const { return captureList_; }
    CMMAudioPort* renderList() const { return renderList_; }
    CMMAudioPort* selectedCapture() const { return selectedCapture_; }
    CMMAudioPort* selectedRender() const { return selectedRender_; }
    bool haveCallbacks() const;

private:
    bool SelectEndpointById(CMMAudioPort* list, const std::u16string& id, bool capture);
    void SelectFirstUsableEndpoint(CMMAudioPort* list);
    static CMMAudioPort* FirstSelected(CMMAudioPort* list);
    int32_t ChannelsOf(CMMAudioPort* chain) const;
    BlockArray* ChannelBlock(bool input, int32_t channel) const;

    CNotificationClient* notifications_ = nullptr;
    win::IMMDeviceEnumerator* enumerator_ = nullptr;
    int32_t hostBufferSize_ = 0;
    int32_t bufferSize_ = 0;
    uint32_t bufferDuration_ = 10;
    int32_t sampleRate_ = 44100;
    int32_t inputChannels_ = 0;
    int32_t outputChannels_ = 0;
    int32_t portCount_ = 0;
    CMMAudioPort* captureList_ = nullptr;
    CMMAudioPort* renderList_ = nullptr;
    CMMAudioPort* selectedCapture_ = nullptr;
    CMMAudioPort* selectedRender_ = nullptr;
    std::u16string defaultCaptureId_;
    std::u16string defaultRenderId_;
    mutable std::mutex callbackLock_;  // the reset request may come from a notification thread
    ASIOCallbacks callbacks_{};
    bool haveCallbacks_ = false;
    uint32_t flags_ = kExclusiveMode;
};

}  // namespace ferrolin

#endif
