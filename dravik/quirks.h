// Per-driver corrections, found by the device's service name.
#ifndef DRAVIK_QUIRKS_H
#define DRAVIK_QUIRKS_H

#include <cstdint>

namespace dravik {

constexpr uint32_t kQuirkClampRates = 0x1;
constexpr uint32_t kQuirkReplaceFlags = 0x2;
constexpr uint32_t kQuirkKernelBuffers = 0x4;
constexpr uint32_t kQuirkNoChannelMaskFirst = 0x8;
constexpr uint32_t kQuirkDropDevice = 0x10;
constexpr uint32_t kQuirkTwoChannels = 0x20;
constexpr uint32_t kQuirkFourChannelCapture = 0x80;

struct QuirkEntry {
    const char* service;
    uint32_t inExtraMs;
    uint32_t outExtraMs;
    uint32_t reserved[2];
    uint32_t periodMode;  // 2: the driver works in 10 ms periods
    uint32_t flags;
    uint32_t defaultDeviceFlags;
    uint32_t minRate;
    uint32_t maxRate;
    uint32_t kernelBuffers;
};

// Row (counted from 1) the search starts at: 1 before Windows 6, 8 on 6.0, 9 from 6.1 on.
// A system before 6 counts as 6.0 once the multimedia-scheduling library loaded.
int QuirkStartRow(int major, int minor, bool mmcssLoaded);

// The first row from startRow on whose service equals `service` exactly, else the row for the
// enumerator word; an all-zero row when neither matches. Never null.
const QuirkEntry* LookupQuirk(const char* service, const char enumerator[4], int startRow);

}  // namespace dravik

#endif
