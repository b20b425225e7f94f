// The import passes that read song-wide data from the meta events of a song.
#include <algorithm>

#include "midi/midi_data.h"

namespace {

constexpr uint8_t kMetaTypeTempo = 0x51;
constexpr uint8_t kMetaTypeTimeSignature = 0x58;
constexpr uint8_t kMetaTypeKeySignature = 0x59;
constexpr uint8_t kMetaTypeMarker = 0x06;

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
    case kMetaTypeTempo:
        song->AddTempoEvent(tick, data, length);
        break;
    case kMetaTypeTimeSignature:
        song->AddTimeSignature(tick, data, length);
        break;
    case kMetaTypeKeySignature:
        song->AddKeySignature(tick, data, length);
        break;
    case kMetaTypeMarker:
        song->AddChordMarker(tick, data, length);
        break;
    default:
        break;
    }
}
