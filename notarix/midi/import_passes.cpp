// The import passes that read song-wide data from the meta events of a song.
#include <algorithm>

#include "midi/midi_data.h"

namespace {

constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaKeySignature = 0x59;
constexpr uint8_t kMetaMarker = 0x06;

}  // namespace

int32_t CKMidiData::BeginTrackScan(int32_t headerTrackCount, int32_t tracksHeld) {
    int32_t count;
    if (headerTrackCount < 3) {
        kmidiState = kKmidiOff;
        count = std::max(headerTrackCount, 1);
    } else {
        kmidiState = kKmidiWatching;
        count = headerTrackCount;
    }
    return std::clamp(count, 0, std::max(tracksHeld, 0));
}

void CKMidiData::DispatchMetaEvent(int32_t tick, uint8_t type, const uint8_t* data, int32_t length,
                                   int32_t trackIndex, ScoreData* song) {
    static_cast<void>(trackIndex);
    if (data == nullptr || song == nullptr || length <= 0) return;
    switch (type) {
    case kMetaTempo:
        song->AddTempoEvent(tick, data, length);
        break;
    case kMetaTimeSignature:
        song->AddTimeSignature(tick, data, length);
        break;
    case kMetaKeySignature:
        song->AddKeySignature(tick, data, length);
        break;
    case kMetaMarker:
        song->AddChordMarker(tick, data, length);
        break;
    default:
        break;
    }
}
