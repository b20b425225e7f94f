/*
 * Shifts the notes of a MIDI file by semitones and overwrites its key signatures, editing the
 * events in place in the loaded stream before writing it again.
 */
#include "tests/support/smf_transpose.h"

#include <algorithm>

#include "midi/midi_event.h"
#include "midi/midi_stream.h"
#include "midi/midi_track.h"
#include "tests/support/midi_load.h"

namespace testsupport {

bool TransposeSmf(const std::vector<uint8_t>& in, int shift, int sharps, std::vector<uint8_t>* out) {
    constexpr int kDrumChannel = 9;
    constexpr uint8_t kKeySignature = 0x59;
    CMidiStream stream;
    if (LoadStream(in, &stream) != 0) return false;
    for (CMidiTrack* track = stream.Tracks().FirstTrack(); track != nullptr; track = track->nextTrack) {
        for (CMidiEvent* event : TrackEvents(track)) {
            CMidiMetaEvent* meta = event->AsMeta();
            // Flats become a two's complement byte, so -3 is stored as 0xFD.
            if (meta != nullptr && meta->metaType == kKeySignature && !meta->data.empty())
                meta->data[0] = static_cast<uint8_t>(static_cast<int8_t>(sharps));
            CMidiMessageEvent* message = event->AsMessage();
            const int kind = event->status & 0xF0;
            // Note-offs have to move with their note-ons, or the shifted notes would not end. Keys
            // stop at the range's edge: 120 moved up 12 gives 127.
            if (message != nullptr && (kind == 0x80 || kind == 0x90) && message->Channel() != kDrumChannel)
                message->data1 = static_cast<uint8_t>(std::clamp(message->data1 + shift, 0, 127));
        }
    }
    *out = WriteStream(&stream);
    return !out->empty();
}

}  // namespace testsupport
