// MIDI layer: variable-length quantities of Standard MIDI Files.
#include "midi/var_len.h"

#include "midi/midi_archive.h"

// Converts between numbers and the variable-length form in a MidiArchive. Reading shifts in seven
// bits per byte until a byte has bit 7 clear: 81 48 gives 1 * 128 + 72 = 200. Writing takes its
// byte count from VarLenSize, so the two must stay in step.
int ReadVarLen(MidiArchive* archive, uint32_t* value, bool* complete) {
    uint32_t result = 0;
    int count = 0;
    bool ended = false;
    if (archive != nullptr && archive->IsReading()) {
        while (count < 4) {
            uint8_t byte = 0;
            if (!archive->ReadByte(&byte)) break;
            ++count;
            result = (result << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0) {
                ended = true;
                break;
            }
        }
    }
    if (complete != nullptr) *complete = ended;
    if (value != nullptr) *value = ended ? result : kVarLenFailed;
    return count;
}

void WriteVarLen(MidiArchive* archive, uint32_t value) {
    if (archive == nullptr) return;
    uint8_t groups[4];
    int n = VarLenSize(value);
    for (int i = 0; i < n; ++i) {
        // The highest group goes first; bit 7 is set on all but the last.
        uint8_t group = static_cast<uint8_t>((value >> (7 * (n - 1 - i))) & 0x7F);
        groups[i] = (i + 1 < n) ? static_cast<uint8_t>(group | 0x80) : group;
    }
    archive->Write(groups, n);
}

int VarLenSize(uint32_t value) {
    int n = 1;
    while (n < 4 && (value >> (7 * n)) != 0) ++n;
    return n;
}
