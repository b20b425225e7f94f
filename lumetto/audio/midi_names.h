// Names of MIDI message kinds and controllers, as the MIDI log writes them.
#ifndef LUMETTO_AUDIO_MIDI_NAMES_H
#define LUMETTO_AUDIO_MIDI_NAMES_H

// 0 note off .. 6 pitch bend for status bytes 0x80..0xEF; 7 for everything else.
int messageKind(int status);
// "Note off", "Note on", ..., "_UNKNOWN_" for the kind of the status byte's low 8 bits.
const char* messageKindName(int status);
// The name of controller (number AND 0x7F).
const char* controllerName(int controller);

#endif
