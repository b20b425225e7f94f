// What a Set Tempo event's data give: one reading for the file's time pass and the tempo map.
#ifndef NOTARIX_MIDI_TEMPO_VALUE_H
#define NOTARIX_MIDI_TEMPO_VALUE_H

#include <cstddef>
#include <cstdint>
#include <optional>

// The standard 120 BPM: a file without a tempo, or with a tempo of 0, plays at it.
constexpr uint32_t kStandardTempo = 500000;

// Microseconds per quarter: the big-endian number of the data bytes, 0 taken as the standard
// tempo. None for fewer than three bytes, or for a number past what three bytes hold (slower
// than 4 BPM, it would show as 0 beats a minute).
std::optional<uint32_t> SetTempoValue(const uint8_t* data, size_t length);

#endif
