/*
 * Wraps byte vectors in memory streams and archives so that one Serialize call reads or writes a
 * whole MIDI stream.
 */
#include "tests/support/midi_load.h"

namespace testsupport {

int LoadStream(const std::vector<uint8_t>& bytes, CMidiStream* stream, bool includeRap) {
    MidiFileStream file;
    if (!file.OpenMemory(bytes.data(), bytes.size())) return -1;
    MidiArchive archive(&file, 1);
    return stream->Serialize(&archive, includeRap);
}

std::vector<uint8_t> WriteStream(CMidiStream* stream) {
    MidiFileStream file;
    file.OpenMemoryWrite();
    {
        // The block ends the archive's life before the buffer is read, so anything its destructor
        // does comes first.
        MidiArchive archive(&file, 0);
        stream->Serialize(&archive, false);
    }
    return file.Buffer();
}

std::vector<CMidiEvent*> TrackEvents(const CMidiTrack* track) {
    std::vector<CMidiEvent*> events;
    // A null track gives an empty list.
    for (CMidiEvent* e = track ? track->FirstEvent() : nullptr; e != nullptr; e = e->next) events.push_back(e);
    return events;
}

}  // namespace testsupport
