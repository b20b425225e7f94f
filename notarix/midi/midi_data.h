// Owner of one song's data record; runs the import passes that fill it.
#ifndef NOTARIX_MIDI_MIDI_DATA_H
#define NOTARIX_MIDI_MIDI_DATA_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/load_problem.h"
#include "midi/score_data.h"

class CMidiEvent;
class CMidiStream;
using MidiEventPtrList = std::vector<CMidiEvent*>;

// A host-given song: its division (ticks per quarter) and two event lists in tick order.
struct MidiEventLists {
    const int32_t* division = nullptr;
    const MidiEventPtrList* lists = nullptr;  // lists[0] and lists[1]
};

// Values of kmidiState.
constexpr int32_t kKmidiOff = -1;
constexpr int32_t kKmidiWatching = 0;
constexpr int32_t kKmidiNamed = 1;
constexpr int32_t kKmidiSubtitles = 2;

class CKMidiData {
public:
    CKMidiData();
    virtual ~CKMidiData();
    CKMidiData(const CKMidiData&) = delete;
    CKMidiData& operator=(const CKMidiData&) = delete;

    // A fresh record with the creation values and this loader's mask tables.
    std::unique_ptr<ScoreData> NewScoreData() const;

    // Song data of a loaded stream: meta events, track records, then lyrics, whose
    // romanization runs last. Null, with loadProblem saying why, for a stream whose read
    // failed, a division that is not ticks per quarter (0, or SMPTE with bit 15 set) and when
    // a pass fails.
    std::unique_ptr<ScoreData> BuildScoreDataFromStream(const CMidiStream* stream, int32_t mode);
    // Hands every meta event of the scanned tracks, in order, to DispatchMetaEvent.
    bool ScanMetaEvents(const CMidiStream* stream, ScoreData* song);

    // Number of tracks the stream passes walk, given the header's count and the tracks held;
    // sets kmidiState for the pass. Files of fewer than 3 tracks are scanned whole, unrecognised.
    int32_t BeginTrackScan(int32_t headerTrackCount, int32_t tracksHeld);

    // The meta-event rules of the import for one event.
    void DispatchMetaEvent(int32_t tick, uint8_t type, const uint8_t* data, int32_t length, int32_t trackIndex,
                           ScoreData* song);

    // The same from two host event lists (lists[0], lists[1]); null without lists.
    std::unique_ptr<ScoreData> BuildScoreDataFromEventList(const int32_t* division, int32_t mode,
                                                           const MidiEventPtrList* lists);
    // One TrackInfo per scanned track and the song kind; fails on a track name of 1000 bytes or more.
    bool ScanTracks(const CMidiStream* stream, ScoreData* song);
    bool ScanLyricEvents(const CMidiStream* stream, ScoreData* song);
    bool ScanListMetaEvents(const MidiEventPtrList* lists, ScoreData* song);
    // One TrackInfo per host list, as ScanTracks makes them, without the extension check.
    bool ScanListTracks(const MidiEventPtrList* lists, ScoreData* song);
    bool ScanListEvents(const MidiEventPtrList* lists, ScoreData* song);
    // True when the event (after an extension track's name) is the "PMKF_EXTM" text at a delta
    // that is a multiple of 100; then records the event after it as that extension's start.
    bool CheckExtensionMarker(int which, const CMidiEvent* event);
    // Lyric group of a RAP track (2 to 6) or of a port-2 channel 14/15 track (2, 3); found by
    // the file track index of its TrackInfo.
    static bool GetRapLyricGroup(const ScoreData* song, int32_t trackIndex, int32_t* group);

    std::unique_ptr<ScoreData> scoreData;
    std::vector<int> auxList;  // indices of the shown tracks
    int32_t loadFlags = 1;
    int32_t languageId = 1042;
    // Mask-table seeds: bit numbers plus one for the first table (zero-terminated), then the fifth.
    std::array<int32_t, 3> maskSeeds{};
    int32_t kmidiState = kKmidiOff;
    int32_t hasSubtitle = 0;
    // Eight tables of channel masks (tables 1 to 8).
    std::array<ChannelMaskTable, 8> channelMasks{};
    bool keepGoing = true;
    int32_t extensionFound = 0;
    const CMidiEvent* extensionStart[2] = {nullptr, nullptr};
    bool randomSeedPending = true;
    // Copyright notices and first-track texts in file order, for the credit rule of plain files.
    struct CreditEvent {
        bool copyright = false;
        std::vector<uint8_t> data;
    };
    std::vector<CreditEvent> creditEvents;
    // A controller-50 lyric mark was read by the last lyric pass.
    bool lyricMarksFound = false;
    // The one rule for a song file, after the passes: an "@KMIDI" second track, a track-record
    // convention (FollowsTrackConventions) or a lyric mark. Any other file is a plain file. A
    // practice file names its reference tracks RAP itself: those names tell nothing of its song.
    bool FoundSongConventions(const ScoreData& song, bool kmidiNamed, bool practiceFile = false) const;
    // Why the last song build failed; NX_LOAD_OK after one that succeeded.
    LoadProblem loadProblem;

private:
    // Credits and title of a file that follows none of the song-file conventions: only a text
    // split at two slashes or more is a credit, and the first track's name is the title only
    // when firstTrackNameIsTitle.
    void ApplyPlainFileTexts(bool firstTrackNameIsTitle, ScoreData* song) const;
    void DispatchText(const uint8_t* data, int32_t length, int32_t trackIndex, ScoreData* song);
    void DispatchTrackName(const uint8_t* data, int32_t length, int32_t trackIndex, ScoreData* song);
};

// Greatest tick of a channel message in a track that has a note-on: the song end until the
// track builds give it.
int32_t GreatestNoteTrackTick(const CMidiStream* stream);

// True when the file is a saved practice run: it has played ("ETUDE") tracks.
bool HoldsPracticeTracks(const CMidiStream* stream);

// True when the first track's name is the song's name: in a format-0 file, or when that track
// holds no note-on with a velocity above 0 (a conductor track, not an instrument).
bool FirstTrackNameIsTitle(const CMidiStream* stream);

// True when a track record shows a song-file convention: a song kind other than plain (RAP
// names, port-2 voice channels), a recognised extension track, or a tempo text.
bool FollowsTrackConventions(const ScoreData& song, bool rapNamesCount = true);

// Division of a Standard MIDI File header usable as ticks per quarter: 1..0x7FFF.
bool IsTicksPerQuarterDivision(uint32_t division);

#endif
