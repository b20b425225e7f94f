// A Standard MIDI File in memory: header, tracks, tempo list and timed event lists.
#ifndef NOTARIX_MIDI_MIDI_STREAM_H
#define NOTARIX_MIDI_MIDI_STREAM_H

#include <cstdint>
#include <string>
#include <vector>

#include "midi/midi_archive.h"
#include "midi/midi_chunk.h"
#include "midi/midi_track_list.h"

class CMidiStream : public CMidiObject {
public:
    CMidiStream() = default;
    ~CMidiStream() override = default;
    CMidiStream(const CMidiStream&) = delete;
    CMidiStream& operator=(const CMidiStream&) = delete;

    // Empties the stream; the time offset stays.
    virtual void Clear();
    // Reads (reading archive) or writes (writing archive) the whole file. 0, or -1 when
    // the header could not be read or written.
    virtual int Serialize(MidiArchive* archive, bool includeRap);
    // Milliseconds, set by the song-file stream.
    virtual int32_t TimeOffset() const { return timeOffset_; }
    // Named event lists of the song-file stream; none here.
    virtual const std::vector<std::string>* ListNames() const { return nullptr; }
    virtual const MidiEventPtrList* PrimaryList(const char* /*name*/) const { return nullptr; }
    virtual const MidiEventPtrList* SecondaryList(const char* /*name*/) const { return nullptr; }

    CMidiHeader& Header() { return header_; }
    const CMidiHeader& Header() const { return header_; }
    CMidiTrackList& Tracks() { return trackList_; }
    const CMidiTrackList& Tracks() const { return trackList_; }
    // Why the last read gave no song: no header chunk, too many tracks or notes; NX_LOAD_OK
    // otherwise (a damaged chunk alone is not a failure: see Tracks().DamagedTrack()).
    LoadProblem ReadProblem() const;
    // What the last read kept when the file was damaged.
    LoadDamage ReadDamage() const;
    // Greatest event time in samples of the last time pass.
    uint32_t SongLength() const { return songLength_; }
    // Runs the time pass again (e.g. with another include-RAP choice).
    uint32_t Retime(bool includeRap) { return songLength_ = trackList_.ComputeTimes(includeRap); }

protected:
    int32_t timeOffset_ = 0;
    CMidiHeader header_;
    CMidiTrackList trackList_;
    uint32_t songLength_ = 0;
    bool headerRead_ = true;
};

// Milliseconds of a time in samples: trunc(samples x 1000 / 44100 + 0.5).
int32_t SamplesToMs(uint32_t samples);

#endif
