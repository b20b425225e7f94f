// The ASIO driver object (CAsio): the IASIO operations over the configuration and the engine.
#ifndef FERROLIN_ASIO_DRIVER_H
#define FERROLIN_ASIO_DRIVER_H

#include <memory>

#include "ferrolin/com_server.h"
#include "ferrolin/wasapi_config.h"
#include "ferrolin/wasapi_engine.h"
#include "platform/asio/asio.h"

namespace ferrolin {

// Names the class and doubles as the interface id under which NonDelegatingQueryInterface hands
// out the IASIO pointer.
constexpr win::CLSID CLSID_Ferrolin = {0x52EBAE30, 0x47E4, 0x483F, {0xB8, 0x7B, 0x77, 0x03, 0x14, 0x30, 0x60, 0x05}};
constexpr int32_t kDriverVersion = 1;

// One object is the COM unknown, the IASIO interface and the configuration at once, so the ASIO
// methods read the settings straight from a base class.
class CAsio final : public IASIO, public CUnknown, public CWasapiConfig {
public:
    // Allocates without throwing, so the result can be null.
    static CUnknown* CreateInstance(win::IUnknown* outer, win::HRESULT* result);
    // `progress`, when given, shows the endpoint probe.
    explicit CAsio(win::IUnknown* outer, ProbeProgress* progress = nullptr);
    ~CAsio() override;

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override;
    win::ULONG Release() override;
    // Answers to the class id and to IID_IUnknown; any other id gives E_NOINTERFACE and a null
    // pointer.
    win::HRESULT NonDelegatingQueryInterface(win::REFIID iid, void** object) override;

    ASIOBool init(void* systemHandle) override;
    ASIOError getDriverName(char* name) override;
    int32_t getDriverVersion() override;
    ASIOError getErrorMessage(char* text) override;
    ASIOError start() override;
    ASIOError stop() override;
    ASIOError getChannels(int32_t* inputs, int32_t* outputs) override;
    ASIOError getLatencies(int32_t* inputLatency, int32_t* outputLatency) override;
    ASIOError getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) override;
    ASIOError canSampleRate(ASIOSampleRate rate) override;
    ASIOError getSampleRate(ASIOSampleRate* rate) override;
    // Takes rates from 1 to 768000 Hz that the configuration supports in its current share mode; a
    // changed rate is saved and followed by a reset request.
    ASIOError setSampleRate(ASIOSampleRate rate) override;
    ASIOError getClockSources(ASIOClockSource* clocks, int32_t* count) override;
    ASIOError setClockSource(int32_t index) override;
    ASIOError getSamplePosition(ASIOSamples* position, ASIOTimeStamp* timeStamp) override;
    ASIOError getChannelInfo(ASIOChannelInfo* info) override;
    // Needs at least one entry and one frame; when it fails, what it had made is disposed of
    // before it returns.
    ASIOError createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames, ASIOCallbacks* callbacks) override;
    ASIOError disposeBuffers() override;
    ASIOError controlPanel() override;
    ASIOError future(int32_t selector, void* parameter) override;
    ASIOError outputReady() override;

    // The driver keeps ownership; null when the engine could not be allocated.
    CWasapiEngine* engine() const { return engine_.get(); }

private:
    // The animation setting to restore on destruction; 0 when nothing was changed.
    int32_t savedAnimation_ = 0;
    // Made in the constructor and kept across createBuffers and disposeBuffers.
    std::unique_ptr<CWasapiEngine> engine_;
};

// True when the simulated Windows is older than Vista (major version 5 or less).
bool BeforeVista();

}  // namespace ferrolin

#endif
