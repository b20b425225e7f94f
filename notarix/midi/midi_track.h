// One "MTrk" chunk: its events in a doubly linked list and the song-file name flags.
#ifndef NOTARIX_MIDI_MIDI_TRACK_H
#define NOTARIX_MIDI_MIDI_TRACK_H

#include <cstdint>
#include <deque>
#include <string>

#include "midi/midi_chunk.h"
#include "midi/midi_event.h"
#include "midi/tempo_list.h"

// A practice run's played track: its name begins with "ETUDE", in any case.
bool IsPlayedTrackName(const std::string& name);

// A kept run of one hand keeps the other hand's reference under one of these names: the right
// hand's or the left's. Neither is a reference to score nor a played track.
constexpr const char kOtherRightHandName[] = "PARTNER1";
constexpr const char kOtherLeftHandName[] = "PARTNER2";

class CMidiTrack : public CMidiChunk {
public:
    // The first track over an empty tempo list puts the standard {0, 500000} (120 BPM) into it.
    CMidiTrack(int32_t number, TempoList* tempoList);
    ~CMidiTrack() override;
    CMidiTrack(const CMidiTrack&) = delete;
    CMidiTrack& operator=(const CMidiTrack&) = delete;

    // Reads the chunk header and its events; false for a chunk that is not an "MTrk". A chunk
    // that ends inside an event keeps the events before it and is marked damaged. Tempo events
    // are read as SetTempoValue reads them. Stops after noteRoom note-ons with a velocity.
    bool ReadEvents(MidiArchive* archive);
    void AddTempo(uint32_t tick, uint32_t usPerQuarter);

    CMidiEvent* FirstEvent() const { return events.next; }
    // Walks to the end of the list.
    CMidiEvent* LastEvent();
    // Links the event (made by new, owned by the track from now on) after the last event.
    void AppendEvent(CMidiEvent* event);
    // Sets the name flags from one track name.
    void ApplyTrackName(const std::string& name);
    // Sum of the events' write sizes.
    uint32_t EventBytes() const;

    int32_t number = 0;
    uint8_t port = 0;
    bool rap = false;
    bool rap1 = false;
    bool exTrack = false;
    bool etude = false;
    bool linked = false;
    CMidiEventList events;
    CMidiTrack* prevTrack = nullptr;
    CMidiTrack* nextTrack = nullptr;
    TempoList* tempoList = nullptr;
    uint8_t timeSigNumerator = 0;
    uint8_t timeSigDenominator = 0;  // as a note value: 4 for quarters
    int32_t keySignature = -100;     // sharps positive, flats negative; -100 when none
    int64_t noteOns = 0;             // note-ons with a velocity read
    int64_t noteRoom = INT64_MAX;    // note-ons the read may take before it stops
    bool damaged = false;            // the chunk or the data ended inside an event

private:
    // A new unlinked event of the class the status byte asks for, in the blocks below.
    CMidiEvent* MakeEvent(uint32_t delta, uint8_t status);
    // Drops the newest event MakeEvent made for the status, before it is linked.
    void DropNewest(uint8_t status);

    // The events read from the file, in blocks, so that reading makes no heap block per event.
    std::deque<CMidiMessageEvent> messages_;
    std::deque<CMidiMetaEvent> metas_;
    std::deque<CMidiSysexEvent> sysexes_;
};

#endif
