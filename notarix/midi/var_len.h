// Variable-length quantities of Standard MIDI Files: 7 bits a byte, most significant first.
#ifndef NOTARIX_MIDI_VAR_LEN_H
#define NOTARIX_MIDI_VAR_LEN_H

#include <cstdint>

class MidiArchive;

// The value a failed read leaves in its out parameter.
constexpr uint32_t kVarLenFailed = 0xFFFF;

// Reads a quantity of up to 4 bytes (28 bits). Returns the bytes consumed. *complete is
// false when the data ended or the fourth byte still had bit 7 set; the value is then
// kVarLenFailed.
int ReadVarLen(MidiArchive* archive, uint32_t* value, bool* complete);

// Writes value in 1 to 4 bytes; groups above the fourth are dropped.
void WriteVarLen(MidiArchive* archive, uint32_t value);

// Bytes that WriteVarLen writes for value.
int VarLenSize(uint32_t value);

#endif
