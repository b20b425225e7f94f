/*
 * Estimates the notation work from the tick lengths of the parsed tracks, without building a
 * score. A file that cannot be read counts as 0 and so stays within the bound.
 */
#include "tests/fuzz/fuzz_work_bound.h"

#include <algorithm>

#include "midi/midi_stream.h"

namespace {

constexpr uint16_t kSmpteDivision = 0x8000;

}  // namespace

int64_t FuzzSongWork(const uint8_t* data, size_t size) {
    MidiFileStream file;
    if (!file.OpenMemory(data, size)) return 0;
    CMidiStream stream;
    MidiArchive archive(&file, 1);
    if (stream.Serialize(&archive, true) != 0) return 0;
    const uint16_t division = stream.Header().division;
    // A zero division would divide by zero below, and the top bit marks SMPTE time code instead of
    // ticks per quarter.
    if (division == 0 || (division & kSmpteDivision) != 0) return 0;
    uint64_t lastTick = 0;
    int64_t tracks = 0;
    for (const CMidiTrack* track = stream.Tracks().FirstTrack(); track != nullptr; track = track->nextTrack) {
        ++tracks;
        uint64_t tick = 0;
        for (const CMidiEvent* event = track->FirstEvent(); event != nullptr; event = event->next)
            tick += event->deltaTicks;
        lastTick = std::max(lastTick, tick);
    }
    // The longest track counts for each track: 384,000 ticks at division 96 in 4 tracks give (4000
    // + 1) x 4 = 16,004.
    return static_cast<int64_t>(lastTick / division + 1) * tracks;
}

bool WithinFuzzWork(const uint8_t* data, size_t size) {
    return FuzzSongWork(data, size) <= kFuzzFreeWork + kFuzzWorkPerByte * static_cast<int64_t>(size);
}
