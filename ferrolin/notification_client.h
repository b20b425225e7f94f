// Device-change listeners: the engine's (CNotificationClient2) stops streaming on any device
// change; the configuration's (CNotificationClient) asks the host for a reset on a state change.
#ifndef FERROLIN_NOTIFICATION_CLIENT_H
#define FERROLIN_NOTIFICATION_CLIENT_H

#include "platform/com/ref_counted.h"
#include "platform/coreaudio/coreaudio.h"

namespace ferrolin {

// Forward declarations suffice because only pointers are stored here; the source file includes the
// full types.
class CWasapiEngine;
class CWasapiConfig;

// Answers every notification with S_OK; created with one reference.
class NotificationClientBase : public winplat::RefCounted<win::IMMNotificationClient> {
public:
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
        return winplat::AnswerQuery<win::IMMNotificationClient>(this, iid, win::IID_IMMNotificationClient, object);
    }
    // These defaults let a derived listener override only the events it acts on; the rest are
    // acknowledged without effect.
    win::HRESULT OnDeviceStateChanged(const char16_t*, win::DWORD) override { return win::S_OK; }
    win::HRESULT OnDeviceAdded(const char16_t*) override { return win::S_OK; }
    win::HRESULT OnDeviceRemoved(const char16_t*) override { return win::S_OK; }
    win::HRESULT OnDefaultDeviceChanged(win::EDataFlow, win::ERole, const char16_t*) override { return win::S_OK; }
    win::HRESULT OnPropertyValueChanged(const char16_t*, const win::PROPERTYKEY) override { return win::S_OK; }
};

// Overrides four of the five events; property changes stay with the base and do not stop the
// engine.
class CNotificationClient2 final : public NotificationClientBase {
public:
    explicit CNotificationClient2(CWasapiEngine* engine) : engine_(engine) {}
    win::HRESULT OnDeviceStateChanged(const char16_t*, win::DWORD) override;
    win::HRESULT OnDeviceAdded(const char16_t*) override;
    win::HRESULT OnDeviceRemoved(const char16_t*) override;
    win::HRESULT OnDefaultDeviceChanged(win::EDataFlow, win::ERole, const char16_t*) override;

private:
    // Plain pointer that takes no ownership, so the engine must outlive any notification that can
    // still arrive.
    CWasapiEngine* engine_;
};

// Reacts to state changes alone: added, removed and default-device events get the base's S_OK and
// request no reset.
class CNotificationClient final : public NotificationClientBase {
public:
    explicit CNotificationClient(CWasapiConfig* config) : config_(config) {}
    win::HRESULT OnDeviceStateChanged(const char16_t*, win::DWORD) override;

private:
    // Not owned either; the configuration must stay alive as long as this listener can be called.
    CWasapiConfig* config_;
};

}  // namespace ferrolin

#endif
