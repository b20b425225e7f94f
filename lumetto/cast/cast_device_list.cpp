/*
 * Keeps a bounded list with one record per address. Hearing a device renews its time or adds it;
 * when the list is full, a newcomer gets in only if devices may expire and the longest-silent one
 * is quiet. Nothing here locks or reads a clock, so the owner must guard the calls and pass times
 * from one clock.
 */
#include "cast/cast_device_list.h"

#include <algorithm>

#include "cast/cast_drops.h"

namespace {
// A device's name as listed, at most (a hardware address text is 17 bytes).
constexpr size_t kMaxDeviceName = 64;
}  // namespace

bool CastDeviceList::hear(const CastDeviceRecord& device, int64_t nowMs) {
    const auto same = std::find_if(records_.begin(), records_.end(),
                                   [&](const CastDeviceRecord& r) { return r.ip == device.ip; });
    if (same != records_.end()) {
        // An older time arriving late does not move the record back.
        same->heardMs = std::max(same->heardMs, nowMs);
        return false;
    }
    if (records_.size() >= kMaxCastDevices) {
        // Devices heard lately keep their places against strangers; a quiet one gives way.
        const auto oldest = std::min_element(
            records_.begin(), records_.end(),
            [](const CastDeviceRecord& a, const CastDeviceRecord& b) { return a.heardMs < b.heardMs; });
        // Only the longest-silent device needs checking: if it is not yet quiet, none is. Lists
        // that do not expire refuse newcomers when full.
        if (!expires_ || nowMs - oldest->heardMs <= kCastDeviceQuietMs) {
            countDroppedCastMessage("a device past the length of the device list");
            return false;
        }
        records_.erase(oldest);
    }
    CastDeviceRecord record = device;
    record.name.resize(std::min(record.name.size(), kMaxDeviceName));
    record.text2.clear();
    // The caller's nowMs counts, not the heardMs that came with the record.
    record.heardMs = nowMs;
    records_.push_back(std::move(record));
    return true;
}

bool CastDeviceList::remove(const std::string& ip) {
    const auto same = std::find_if(records_.begin(), records_.end(), [&](const CastDeviceRecord& r) { return r.ip == ip; });
    if (same == records_.end()) return false;
    records_.erase(same);
    return true;
}

bool CastDeviceList::removeQuiet(const std::string& ip, int64_t nowMs) {
    const auto same = std::find_if(records_.begin(), records_.end(), [&](const CastDeviceRecord& r) { return r.ip == ip; });
    // Silence of exactly kCastDeviceQuietMs does not count as quiet yet.
    if (same == records_.end() || nowMs - same->heardMs <= kCastDeviceQuietMs) return false;
    records_.erase(same);
    return true;
}

bool CastDeviceList::expire(int64_t nowMs, const std::string& keep) {
    if (!expires_) return false;
    const auto before = records_.size();
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                                  [&](const CastDeviceRecord& r) {
                                      // Between two and three announce periods of silence a device
                                      // is still listed but can be replaced; past three it goes.
                                      return r.ip != keep && nowMs - r.heardMs > kCastDeviceExpiryMs;
                                  }),
                   records_.end());
    return records_.size() != before;
}
