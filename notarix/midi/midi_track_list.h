// The tracks of one file with their shared tempo list, and the time pass that gives every
// event its absolute tick and its time in samples.
#ifndef NOTARIX_MIDI_MIDI_TRACK_LIST_H
#define NOTARIX_MIDI_MIDI_TRACK_LIST_H

#include <cstdint>
#include <set>
#include <vector>

#include "midi/load_problem.h"
#include "midi/midi_track.h"
#include "midi/tempo_list.h"

// Events in time order; the lists point to events owned by their tracks.
using MidiEventPtrList = std::vector<CMidiEvent*>;

class CMidiTrackList : public CMidiObject {
public:
    static constexpr int32_t kSampleRate = 44100;

    CMidiTrackList() = default;
    ~CMidiTrackList() override;
    CMidiTrackList(const CMidiTrackList&) = delete;
    CMidiTrackList& operator=(const CMidiTrackList&) = delete;

    // Reading: reads tracks until one is not a whole "MTrk" chunk, then runs the time pass
    // and returns the song length in samples; a file past the track or note limit keeps no
    // tracks and gives its ReadProblem. Writing: writes every track, returns 0.
    uint32_t ReadWriteTracks(MidiArchive* archive, bool includeRap);
    // The time pass; returns the song length in samples (0 when the time overflows).
    uint32_t ComputeTimes(bool includeRap);
    // Inserts the event after every element whose time is not greater, starting at hint,
    // and sets the hint to it: events arriving in time order are inserted without a search
    // from the front.
    static void AddSorted(MidiEventPtrList& list, MidiEventPtrList::iterator& hint, CMidiEvent* event,
                          uint32_t time, int32_t trackNumber, uint8_t port);
    void Clear();
    void ClearTempos() { tempos_.Clear(); }

    // Links a track built in memory after the last track; the list owns it from now on.
    void AppendTrack(CMidiTrack* track);
    CMidiTrack* FirstTrack() const { return head_.nextTrack; }
    // Track by 1-based number in chain order; null when out of range.
    CMidiTrack* TrackAt(int32_t number) const;
    int32_t TrackCount() const { return trackCount_; }
    TempoList& Tempos() { return tempos_; }
    const TempoList& Tempos() const { return tempos_; }
    uint16_t Division() const { return division_; }
    void SetDivision(uint16_t division) { division_ = division; }
    int32_t SampleRate() const { return sampleRate_; }
    const MidiEventPtrList& TimeSorted() const { return timeSorted_; }
    const MidiEventPtrList& ProgramList() const { return programList_; }
    const std::set<uint8_t>& Ports() const { return ports_; }
    // Why the last read kept no tracks (too many tracks or notes); NX_LOAD_OK otherwise.
    const LoadProblem& ReadProblem() const { return readProblem_; }
    // Number of the first track whose chunk ended inside an event; 0 when none did.
    int32_t DamagedTrack() const { return damagedTrack_; }
    // The data ended inside the chunk header after the last track read.
    bool ChunkHeaderCut() const { return chunkHeaderCut_; }

private:
    CMidiTrack* LastTrack() const;
    void ReadTracks(MidiArchive* archive);
    // Moves every tick to a division in which the note values of the notation (down to 32nds
    // and triplet eighths) are whole ticks; the times of the events stay.
    void ScaleToWholeValues();

    CMidiTrack head_{0, nullptr};
    CMidiTrack* cursor_ = nullptr;
    int32_t trackCount_ = 0;
    TempoList tempos_;
    uint16_t division_ = 0;
    int32_t sampleRate_ = kSampleRate;
    int64_t currentTime_ = 0;
    double samplesPerTick_ = 0;
    MidiEventPtrList timeSorted_;
    MidiEventPtrList programList_;
    std::set<uint8_t> ports_;
    LoadProblem readProblem_;
    int32_t damagedTrack_ = 0;
    bool chunkHeaderCut_ = false;
};

// True for the events the program list takes besides program changes: bank selects and
// the GS sysex that assigns a part to rhythm use.
bool IsProgramListEvent(const CMidiEvent* event);

#endif
