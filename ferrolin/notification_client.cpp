/*
 * Turns audio device notifications into a call on the owner: the engine's listener stops it, the
 * configuration's listener requests a reset. Which device changed is not examined, and every
 * handler answers S_OK.
 */
#include "ferrolin/notification_client.h"

#include "ferrolin/wasapi_config.h"
#include "ferrolin/wasapi_engine.h"

namespace ferrolin {

using namespace win;

HRESULT CNotificationClient2::OnDeviceStateChanged(const char16_t*, DWORD) {
    engine_->Stop();
    return S_OK;
}

HRESULT CNotificationClient2::OnDeviceAdded(const char16_t*) {
    engine_->Stop();
    return S_OK;
}

HRESULT CNotificationClient2::OnDeviceRemoved(const char16_t*) {
    engine_->Stop();
    return S_OK;
}

HRESULT CNotificationClient2::OnDefaultDeviceChanged(EDataFlow, ERole, const char16_t*) {
    engine_->Stop();
    return S_OK;
}

// Unlike the engine's listener, this one leaves streaming alone and only passes the request on.
HRESULT CNotificationClient::OnDeviceStateChanged(const char16_t*, DWORD) {
    config_->RequestReset();
    return S_OK;
}

}  // namespace ferrolin
