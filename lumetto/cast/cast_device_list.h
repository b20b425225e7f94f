// A list of casting devices: one record per address, at most a fixed number, each with the time
// it was last heard. Devices known from their announcements alone leave when they fall silent.
#ifndef LUMETTO_CAST_CAST_DEVICE_LIST_H
#define LUMETTO_CAST_CAST_DEVICE_LIST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cast/cast_discovery.h"

// Devices a list holds at most.
constexpr size_t kMaxCastDevices = 32;
// A device not heard for longer has stopped announcing (a host announces every period; one lost
// announcement is allowed): a newcomer may take its place, and word that it is gone removes it.
constexpr int64_t kCastDeviceQuietMs = 2 * kAnnouncePeriodMs;
// A device not heard for longer leaves a list that expires.
constexpr int64_t kCastDeviceExpiryMs = 3 * kAnnouncePeriodMs;

struct CastDeviceRecord {
    std::string name;
    std::string text2;
    std::string ip;
    std::string state;
    int64_t heardMs = 0;  // on the clock of the list's owner
    bool operator==(const CastDeviceRecord& o) const { return name == o.name && ip == o.ip && state == o.state; }
};

class CastDeviceList {
public:
    // expires: the devices leave when they fall silent, and a quiet one gives its place to a
    // newcomer; otherwise they leave only when removed.
    explicit CastDeviceList(bool expires) : expires_(expires) {}

    // The device at device.ip heard at nowMs: listed, or its time renewed (name and state kept).
    // True when it was added; false when it was listed already or found no place.
    bool hear(const CastDeviceRecord& device, int64_t nowMs);
    // True when a device at ip was listed.
    bool remove(const std::string& ip);
    // Removes the device at ip if it has been quiet at nowMs; true when it went.
    bool removeQuiet(const std::string& ip, int64_t nowMs);
    // Drops the devices not heard within the expiry, all but the one at keep; true when any went.
    bool expire(int64_t nowMs, const std::string& keep);

    const std::vector<CastDeviceRecord>& records() const { return records_; }
    void clear() { records_.clear(); }

private:
    const bool expires_;
    std::vector<CastDeviceRecord> records_;
};

#endif
