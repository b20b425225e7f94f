// Open simulated pins behind handles: their stream state, packets and real-time buffer.
#ifndef PLATFORM_KS_PIN_INSTANCE_H
#define PLATFORM_KS_PIN_INSTANCE_H

#include <memory>
#include <string>

#include "platform/ks/device_set.h"
#include "platform/ks/pin_media.h"
#include "platform/win/win_types.h"

namespace winplat {

win::HANDLE OpenKsPinInstance(std::shared_ptr<const KsDeviceSet> set, const KsInterface& interface, uint32_t pinId,
                              const KsSampleFormat& format, bool realtime);
// True once a pin's "removeAfter" fault has pulled the interface.
bool KsInterfaceRemoved(const KsDeviceSet& set, const std::string& path);

}  // namespace winplat

#endif
