// Loading and writing the engine's MIDI model from and to bytes in memory.
#ifndef TESTS_SUPPORT_MIDI_LOAD_H
#define TESTS_SUPPORT_MIDI_LOAD_H

#include <cstdint>
#include <vector>

#include "midi/midi_stream.h"

namespace testsupport {

// CMidiStream::Serialize over a mode-2 memory stream of the bytes; -1 for no bytes.
int LoadStream(const std::vector<uint8_t>& bytes, CMidiStream* stream, bool includeRap = false);
// The bytes that CMidiStream::Serialize writes.
std::vector<uint8_t> WriteStream(CMidiStream* stream);
// The events of a track in list order.
std::vector<CMidiEvent*> TrackEvents(const CMidiTrack* track);

}  // namespace testsupport

#endif
