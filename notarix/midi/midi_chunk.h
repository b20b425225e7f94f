// Chunk headers of a Standard MIDI File and the "MThd" header chunk.
#ifndef NOTARIX_MIDI_MIDI_CHUNK_H
#define NOTARIX_MIDI_MIDI_CHUNK_H

#include <cstdint>

#include "midi/midi_event.h"

class MidiArchive;

class CMidiChunk : public CMidiObject {
public:
    enum ChunkKind : int32_t { kUnknown = 0, kHeader = 1, kTrack = 2 };

    // Reads the tag and, for "MThd" and "MTrk", the big-endian length.
    bool ReadHeader(MidiArchive* archive);
    // Writes the tag and the length to write.
    bool WriteHeader(MidiArchive* archive);
    // Skips what is left of the chunk, stopping at the end of the data.
    void SkipRest(MidiArchive* archive);
    void SetTag(const char tag[4]);

    int32_t kind = kUnknown;
    char tag[4] = {0, 0, 0, 0};
    uint32_t length = 0;         // as read from the file
    uint32_t consumed = 0;       // bytes of the body read so far
    uint32_t lengthToWrite = 0;  // body length that a write gives
    bool cut = false;            // the data ended inside the tag or the length
};

class CMidiHeader : public CMidiChunk {
public:
    CMidiHeader() { SetTag("MThd"); }

    bool Read(MidiArchive* archive);
    bool Write(MidiArchive* archive);

    uint16_t format = 0;
    uint16_t trackCount = 0;
    uint16_t division = 0;
};

#endif
