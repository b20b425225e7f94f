// MIDI layer: a Standard MIDI File in memory: header, tracks, tempo list and timed event lists.
#include "midi/midi_stream.h"

#include <cmath>

void CMidiStream::Clear() {
    header_.lengthToWrite = 0;
    trackList_.Clear();
    songLength_ = 0;
}

int CMidiStream::Serialize(MidiArchive* archive, bool includeRap) {
    if (archive == nullptr) return -1;
    bool ok = archive->IsReading() ? header_.Read(archive) : header_.Write(archive);
    if (!ok) return -1;
    trackList_.SetDivision(header_.division);
    uint32_t length = trackList_.ReadWriteTracks(archive, includeRap);
    // Writing leaves the model as it was.
    if (archive->IsReading()) songLength_ = length;
    return 0;
}

int32_t SamplesToMs(uint32_t samples) {
    return static_cast<int32_t>(std::trunc(samples * 1000.0 / CMidiTrackList::kSampleRate + 0.5));
}
