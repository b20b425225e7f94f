// MIDI layer: the tempo a Set Tempo event's data give.
#include "midi/tempo_value.h"

std::optional<uint32_t> SetTempoValue(const uint8_t* data, size_t length) {
    constexpr uint32_t kLargestTempo = 0xFFFFFF;
    if (data == nullptr || length < 3) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        value = value << 8 | data[i];
        if (value > kLargestTempo) return std::nullopt;
    }
    return value != 0 ? value : kStandardTempo;
}
