// IDriverConfig: the driver's private interface for configuration programs. It rescans the
// devices and reads or writes single 32-bit fields of the device, interface and pin nodes,
// loading and saving the node's stored settings around each access.
#ifndef DRAVIK_DRIVER_CONFIG_H
#define DRAVIK_DRIVER_CONFIG_H

#include <atomic>
#include <cstdint>

#include "platform/com/com.h"

namespace dravik {

constexpr uint32_t kConfigVersion = 0x00020001;
constexpr uint32_t kConfigOk = 0;
constexpr uint32_t kConfigRescanUnderWay = 0x5B6D0001;
constexpr uint32_t kConfigDriverBusy = 0x5B6D0002;
constexpr uint32_t kConfigNoSuchNode = 0x5B6D1001;
constexpr uint32_t kConfigBadArgument = 0x5B6D2001;

constexpr uint32_t kDeviceFieldCount = 14;
constexpr uint32_t kInterfaceFieldCount = 4;
constexpr uint32_t kPinFieldCount = 6;

// Called after each rescan pass with its user value; non-zero asks for another pass.
using ConfigNotifyCallback = uint32_t (*)(uint32_t user);

struct IDriverConfig : win::IUnknown {
    virtual uint32_t GetVersion() = 0;
    virtual uint32_t Rescan() = 0;
    // Returns the previous callback; null installs the built-in one that returns 0.
    virtual ConfigNotifyCallback SetNotifyCallback(ConfigNotifyCallback callback, uint32_t user) = 0;
    virtual uint32_t GetDeviceValue(uint32_t field, int32_t device, uint32_t* data, uint32_t size) = 0;
    virtual uint32_t SetDeviceValue(uint32_t field, int32_t device, const uint32_t* data, uint32_t size) = 0;
    virtual uint32_t GetInterfaceValue(uint32_t field, int32_t device, int32_t iface, uint32_t* data,
                                       uint32_t size) = 0;
    virtual uint32_t SetInterfaceValue(uint32_t field, int32_t device, int32_t iface, const uint32_t* data,
                                       uint32_t size) = 0;
    virtual uint32_t GetPinValue(uint32_t field, int32_t device, int32_t iface, int32_t pin, uint32_t* data,
                                 uint32_t size) = 0;
    virtual uint32_t SetPinValue(uint32_t field, int32_t device, int32_t iface, int32_t pin, const uint32_t* data,
                                 uint32_t size) = 0;
};

class DriverConfig final : public IDriverConfig {
public:
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override;
    win::ULONG Release() override;
    uint32_t GetVersion() override;
    uint32_t Rescan() override;
    ConfigNotifyCallback SetNotifyCallback(ConfigNotifyCallback callback, uint32_t user) override;
    uint32_t GetDeviceValue(uint32_t field, int32_t device, uint32_t* data, uint32_t size) override;
    uint32_t SetDeviceValue(uint32_t field, int32_t device, const uint32_t* data, uint32_t size) override;
    uint32_t GetInterfaceValue(uint32_t field, int32_t device, int32_t iface, uint32_t* data, uint32_t size) override;
    uint32_t SetInterfaceValue(uint32_t field, int32_t device, int32_t iface, const uint32_t* data,
                               uint32_t size) override;
    uint32_t GetPinValue(uint32_t field, int32_t device, int32_t iface, int32_t pin, uint32_t* data,
                         uint32_t size) override;
    uint32_t SetPinValue(uint32_t field, int32_t device, int32_t iface, int32_t pin, const uint32_t* data,
                         uint32_t size) override;

    win::ULONG References() const { return references_.load(); }

private:
    std::atomic<win::ULONG> references_{0};
};

DriverConfig& TheConfig();

}  // namespace dravik

#endif
