// MIDI layer: a Standard MIDI File in memory: header, tracks, tempo list and timed event lists.
#include "midi/midi_stream.h"

#include <cmath>

void CMidiStream::Clear() {
    header_.lengthToWrite = 0;
    trackList_.Clear();
    songLength_ = 0;
    headerRead_ = true;
}

int CMidiStream::Serialize(MidiArchive* archive, bool includeRap) {
    if (archive == nullptr) return -1;
    bool ok = archive->IsReading() ? header_.Read(archive) : header_.Write(archive);
    if (archive->IsReading()) headerRead_ = ok;
    if (!ok) return -1;
    trackList_.SetDivision(header_.division);
    uint32_t length = trackList_.ReadWriteTracks(archive, includeRap);
    // Writing leaves the model as it was. A read may have scaled the ticks to another division.
    if (archive->IsReading()) {
        songLength_ = length;
        header_.division = trackList_.Division();
    }
    return 0;
}

LoadProblem CMidiStream::ReadProblem() const {
    // A file that begins as a MIDI file and ends inside its header chunk was cut short.
    if (!headerRead_) return LoadProblem::Of(header_.kind == CMidiChunk::kHeader && header_.cut ? NX_LOAD_DAMAGED_CHUNK : NX_LOAD_NOT_MIDI);
    return trackList_.ReadProblem();
}

LoadDamage CMidiStream::ReadDamage() const {
    LoadDamage damage;
    damage.tracksRead = trackList_.TrackCount();
    damage.tracksNamed = header_.trackCount;
    damage.damaged = trackList_.DamagedTrack() != 0 || trackList_.ChunkHeaderCut() ||
                     damage.tracksRead < damage.tracksNamed;
    if (damage.damaged) damage.track = trackList_.DamagedTrack() != 0 ? trackList_.DamagedTrack() : damage.tracksRead + 1;
    return damage;
}

int32_t SamplesToMs(uint32_t samples) {
    return static_cast<int32_t>(std::trunc(samples * 1000.0 / CMidiTrackList::kSampleRate + 0.5));
}
