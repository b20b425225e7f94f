// The wave formats a pin is offered when it gives no format itself, in the order they are tried.
#ifndef DRAVIK_PIN_FORMATS_H
#define DRAVIK_PIN_FORMATS_H

#include <cstdint>
#include <vector>

#include "platform/ks/ks.h"

namespace dravik {

constexpr uint32_t kAttemptMask = 0x1;
constexpr uint32_t kAttemptForce16 = 0x2;
constexpr uint32_t kAttempt24BitContainer = 0x8;

struct FormatAttempt {
    bool extensible;
    uint32_t flags;
};

// The list for a pin of `largestBits`; m is 1 unless the device's quirk row asks for masks last.
std::vector<FormatAttempt> FormatAttempts(uint32_t largestBits, bool maskFirst);

struct FormatFacts {
    uint32_t channels;
    uint32_t largestBits;
    uint32_t rate;
    bool force16;  // the device's "Force WDM Driver To 16 Bit"
    win::GUID subFormat;
};

// The data format record (104 bytes; plain formats use the first 82) for one attempt.
win::KSDATAFORMAT_WAVEFORMATEXTENSIBLE BuildFormat(const FormatFacts& facts, const FormatAttempt& attempt,
                                                   uint32_t mask);
// 2^channels - 1, all bits from 32 channels on.
uint32_t ChannelMask(uint32_t channels);

}  // namespace dravik

#endif
