// The import pipe: reads the tracks of a loaded song into score tracks and assigns their roles.
#ifndef NOTARIX_SCORE_IN_SMF_MIDI_PIPE_H
#define NOTARIX_SCORE_IN_SMF_MIDI_PIPE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "midi/midi_data.h"

class CMidiTrack;
class CKScoreTrack;

class CKInMidiPipe {
public:
    virtual ~CKInMidiPipe() = default;
};

class CKInSmfMidiPipe : public CKInMidiPipe {
public:
    // Results of BuildTrack.
    static constexpr int kKept = 0;
    static constexpr int kFailed = -1;
    static constexpr int kExtensionDropped = -2;
    static constexpr int kEmptyDropped = -3;

    // Role classes and voice role bits.
    static constexpr uint32_t kOtherClass = 0x10000;
    static constexpr uint32_t kMelodyClass = 0x20000;
    static constexpr uint32_t kUpperVoiceClass = 0x80000;
    static constexpr uint32_t kLowerVoiceClass = 0x100000;
    static constexpr uint32_t kRoleMelodyShown = 0x04;
    static constexpr uint32_t kRoleUpper = 0x08;
    static constexpr uint32_t kRoleLower = 0x10;
    static constexpr uint32_t kRoleOther = 0x20;

    using TrackList = std::vector<std::unique_ptr<CKScoreTrack>>;
    // Makes each new track, tied to its owner.
    using TrackMaker = std::function<std::unique_ptr<CKScoreTrack>()>;

    CKInSmfMidiPipe(CKMidiData* data, TrackList* tracks, TrackMaker newTrack)
        : data(data), tracks(tracks), newTrack(std::move(newTrack)) {}
    ~CKInSmfMidiPipe() override = default;

    // Every track of the stream, then the roles.
    bool Run(const CMidiStream* stream);
    // The two host lists, list index as track number.
    bool Run(const MidiEventPtrList* lists);

    // Track number: the file track index, which finds its TrackInfo.
    int BuildTrack(const CMidiTrack* track, int index);
    int BuildTrackFromList(const MidiEventPtrList& list, int index);
    uint32_t ClassifyTrack(const CKScoreTrack* track) const;
    void AssignRoles();

    int32_t flag = 1;
    CKMidiData* data;
    TrackList* tracks;  // in creation order

private:
    TrackMaker newTrack;
    struct TrackReader;
    int FinishTrack(TrackReader& reader, int index);
};

// The import pipe over the stream's tracks (or the two host lists) into tracks, once the song's
// channel masks are copied into the loader; sets tracksRead on success. False without song data
// or when a track fails.
bool ReadSongTracks(CKMidiData* loader, const CMidiStream* stream, CKInSmfMidiPipe::TrackList* tracks,
                    const CKInSmfMidiPipe::TrackMaker& newTrack);
bool ReadSongTracks(CKMidiData* loader, const MidiEventPtrList* lists, CKInSmfMidiPipe::TrackList* tracks,
                    const CKInSmfMidiPipe::TrackMaker& newTrack);
// Song end and last-event ticks from the tracks' event ranges; 0 without song or tracks.
int UpdateSongLength(ScoreData* song, const CKInSmfMidiPipe::TrackList& tracks);
// Once the meter map has its measures: the song's last measure is the one that holds the last
// strike of a track performed by a person, when after it only the tail of notes held on sounds,
// for less than a bar (keys let go late); songEndTick keeps the whole sound. 1 when a measure
// was dropped.
int EndMeasuresAtWrittenEnd(ScoreData* song, const CKInSmfMidiPipe::TrackList& tracks);

#endif
