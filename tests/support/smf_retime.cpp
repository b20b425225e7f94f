/*
 * Scales a MIDI file's delta times to another division and can drop the tracks after the first
 * few. Times are scaled from each event's absolute tick, not from its delta, so rounding does not
 * add up along a track. Dropping tracks takes two steps that must agree: the header's track count
 * is lowered before writing, and the surplus chunks are cut from the bytes afterwards.
 */
#include "tests/support/smf_retime.h"

#include "midi/midi_stream.h"
#include "midi/midi_track.h"
#include "tests/support/midi_load.h"

namespace testsupport {
namespace {

constexpr size_t kHeaderBytes = 14;
constexpr size_t kChunkHeadBytes = 8;

uint32_t ReadBigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Keeps the header and the first track chunks of written bytes.
void KeepFirstChunks(std::vector<uint8_t>* bytes, int count) {
    size_t at = kHeaderBytes;
    for (int i = 0; i < count && at + kChunkHeadBytes <= bytes->size(); ++i)
        at += kChunkHeadBytes + ReadBigEndian32(*bytes, at + 4);
    if (at < bytes->size()) bytes->resize(at);
}

}  // namespace

bool RetimeSmf(const std::vector<uint8_t>& in, uint16_t division, int keepTracks, std::vector<uint8_t>* out) {
    CMidiStream stream;
    if (LoadStream(in, &stream) != 0) return false;
    const uint16_t old = stream.Header().division;
    // A set top bit marks a time-code division, which has no ticks per quarter to scale.
    if (old == 0 || (old & 0x8000) != 0 || division == 0 || (division & 0x8000) != 0) return false;
    for (CMidiTrack* track = stream.Tracks().FirstTrack(); track != nullptr; track = track->nextTrack) {
        uint64_t tick = 0;
        uint64_t written = 0;
        for (CMidiEvent* event : TrackEvents(track)) {
            tick += event->deltaTicks;
            // Adding old - 1 rounds up: from 480 to 120, tick 481 gives (57720 + 479) / 480 = 121.
            const uint64_t moved = (tick * division + old - 1) / old;
            event->deltaTicks = static_cast<uint32_t>(moved - written);
            written = moved;
        }
    }
    stream.Header().division = division;
    const int tracks = stream.Tracks().TrackCount();
    if (keepTracks > 0 && keepTracks < tracks) stream.Header().trackCount = static_cast<uint16_t>(keepTracks);
    *out = WriteStream(&stream);
    if (keepTracks > 0 && keepTracks < tracks) KeepFirstChunks(out, keepTracks);
    return !out->empty();
}

}  // namespace testsupport
