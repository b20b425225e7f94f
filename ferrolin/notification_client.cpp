#include "ferrolin/notification_client.h"

#include "ferrolin/wasapi_config.h"
#include "ferrolin/wasapi_engine.h"

namespace ferrolin {

using namespace win;

HRESULT NotificationClientBase::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMMNotificationClient) {
        *object = static_cast<IMMNotificationClient*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG NotificationClientBase::AddRef() { return static_cast<ULONG>(++references_); }

ULONG NotificationClientBase::Release() {
    int32_t left = --references_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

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

HRESULT CNotificationClient::OnDeviceStateChanged(const char16_t*, DWORD) {
    config_->RequestReset();
    return S_OK;
}

}  // namespace ferrolin
