// The key and the channel of General MIDI that the notation reasons with.
#ifndef NOTARIX_MIDI_MIDI_KEYS_H
#define NOTARIX_MIDI_MIDI_KEYS_H

// The key between the two hands of a piano part.
inline constexpr int kMiddleC = 60;
// Channel 10 as users count channels: percussion.
inline constexpr int kDrumChannel = 9;

#endif
