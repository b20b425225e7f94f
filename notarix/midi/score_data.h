// The song-wide record: credits, division, song length, note-value ticks, track records and the
// song managers. Every tick, millisecond and measure conversion of the engine goes through it.
#ifndef NOTARIX_MIDI_SCORE_DATA_H
#define NOTARIX_MIDI_SCORE_DATA_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/mng_balance.h"
#include "midi/mng_code.h"
#include "midi/mng_lude.h"
#include "midi/mng_lyric.h"
#include "midi/mng_meter.h"
#include "midi/mng_tempo.h"

class CKMidiData;

// One table of channel masks: one bit per channel, indexed by port.
using ChannelMaskTable = std::array<uint16_t, 128>;

// Flags of a TrackInfo.
constexpr uint32_t kTrackInfoNoChannel = 0x2;
constexpr uint32_t kTrackInfoHasChannel = 0x10000;
constexpr uint32_t kTrackInfoExtension = 0x1000000;

struct TrackInfo {
    uint16_t index = 0;
    uint16_t port = 0;
    uint16_t channel = 0;
    std::optional<std::string> name;  // UTF-8, upper-cased
    uint32_t flags = 0;
};

// Note-value codes 0..12: 32nd, 16th, dotted 16th, 8th, dotted 8th, double-dotted 8th, quarter,
// dotted quarter, double-dotted quarter, half, dotted half, whole, dotted whole.
constexpr int kNoteValueCount = 13;
constexpr int kWholeNoteCode = 11;
// Length of each note value in quarters.
inline constexpr double kNoteValueQuarters[kNoteValueCount] = {0.125, 0.25, 0.375, 0.5, 0.75, 0.875, 1.0,
                                                              1.5,   1.75, 2.0,   3.0, 4.0,  6.0};
// The six plain values, in quarters.
inline constexpr double kPlainValueQuarters[6] = {0.125, 0.25, 0.5, 1.0, 2.0, 4.0};

class ScoreData {
public:
    ScoreData();
    ~ScoreData();
    ScoreData(const ScoreData&) = delete;
    ScoreData& operator=(const ScoreData&) = delete;

    // Maps given defaults, note values, measures, times and key lengths, then songEndTime.
    // Needs songEndTick.
    void PrepareAfterLoad();

    void EnsureTempoMap();
    void EnsureMeterMap();
    void EnsureBalanceMap();
    bool AddTempoEvent(int32_t tick, const uint8_t* data, int32_t length);
    // Missing bytes of a short event count as 0.
    bool AddTimeSignature(int32_t tick, const uint8_t* data, int32_t length);
    bool AddKeySignature(int32_t tick, const uint8_t* data, int32_t length);
    // EUC-KR marker text; a negative tick or length is ignored.
    void AddChordMarker(int32_t tick, const uint8_t* data, int32_t length);
    // EUC-KR lyric text of a track's lyric group; creates the lyric manager when missing.
    void AddLyricEvent(int32_t tick, const uint8_t* data, int32_t length, int32_t groupId, uint32_t flags);
    bool AddLude(int32_t start, int32_t end, uint8_t type, const char* text);

    const BalanceEntry* GetBalanceAt(int32_t tick) const;
    // keyCount at the tick; 0 before the first entry, -100 without a key map.
    int32_t GetBalanceKeyAt(int32_t tick) const;
    // minorFlag at the tick, with the same 0 and -100 answers.
    int32_t GetBalanceModeAt(int32_t tick) const;

    // ms of the tick; -1 without a tempo entry holding it.
    int32_t TickToTime(int32_t tick) const;
    // Like TickToTime, but a tick past the song's end keeps the last tempo.
    int32_t TickToTimePastEnd(int32_t tick) const;
    // Measure, beat and tick in beat at ms; zeros without a meter entry for the time.
    void TimeToMeasure(int32_t ms, int32_t* measure, int32_t* beat, int32_t* tickInBeat) const;
    int32_t MeasureToTime(int32_t measure, int32_t beat, int32_t tickInBeat) const;
    int32_t TicksPerBaseUnit() const;

    void ComputeNoteLengths();
    // Largest note value not longer than length; code 0 with ticks and rest 0 when none fits.
    int32_t FindNoteValue(int32_t length, int32_t* outTicks, int32_t* outRest) const;
    bool IsNoteValue(int32_t length) const;
    // Note-value code of a length starting at a tick, with the value's length in outTicks: 11
    // for a whole-measure rest or a rest filling its measure, else the largest value not longer.
    int32_t NoteValueAt(int32_t tick, int32_t duration, bool rest, bool measureRest, int32_t* outTicks) const;

    // Host credit setters: a text holding "OB MODIFY :" (in any case) changes nothing.
    void SetComposerName(const char* text);
    void SetMakerName(const char* text);
    void SetSingerName(const char* text);

    // The import's setters, from EUC-KR event data; an empty result leaves the field null.
    void SetTitle(const uint8_t* data, int32_t length);
    void SetSubTitle(const uint8_t* data, int32_t length);
    void SetFirstTrackName(const uint8_t* data, int32_t length);
    void SetComposerFromText(const uint8_t* data, int32_t length);
    void SetMakerFromText(const uint8_t* data, int32_t length);
    // "maker/composer/singer", split at the first and the last slash; else all to singer.
    void SetCreditsFromText(const uint8_t* data, int32_t length);
    void SetTempoText(const uint8_t* data, int32_t length);

    int ClearTrackInfos();
    void ClearContents();

    int32_t buildMode = 0;
    int32_t loadFlags = 1;
    int32_t tracksRead = 0;
    std::optional<std::string> title;
    std::optional<std::string> subTitle;
    std::optional<std::string> firstTrackName;
    std::optional<std::string> maker;
    std::optional<std::string> composer;
    std::optional<std::string> singer;
    std::optional<std::string> tempoText;
    // The title state: 0 or 1 for ordinary song files (1 after creation); 2 and above when the
    // title comes from a special title text, and then no title is shown.
    uint16_t format = 0xFFFF;
    // False for a file the import passes recognised no song-file convention in ("@KMIDI",
    // RAP or port-2 voice tracks, extension tracks, a tempo text, controller-50 lyric marks).
    bool songConventions = true;
    // Whether velocities 126 and 127 mark second-voice and marker notes: in song files, and in a
    // practice run saved from one (a run of a plain song is a song file by its RAP names alone).
    bool velocityMarks = true;
    uint16_t trackCount = 0xFFFF;
    int32_t ticksPerQuarter = -1;
    uint16_t lyricTrackCount = 0;
    // Channel-mask tables taken from the loader (its tables 1, 2, 5, 6).
    std::array<ChannelMaskTable, 4> channelMasks{};
    CKMidiData* owner = nullptr;
    int32_t songEndTime = 0;
    int32_t songEndTick = 0;
    int32_t minLastEventTick = 0;
    int32_t maxLastEventTick = 0;
    // Track indexes of the roles the import pipe assigns; -1 for none.
    int16_t melodyTrack = -1;
    int16_t upperVoiceTrack = -1;
    int16_t lowerVoiceTrack = -1;
    int16_t fourthVoiceTrack = -1;
    int32_t maxPartCount = 0;
    int32_t maxPartEndTime = 0;
    int32_t maxPartEndTick = 0;
    int32_t thirtySecondTicks = 0;
    int32_t sixteenthTicks = 0;
    int32_t dottedSixteenthTicks = 0;
    int32_t noteValueTicks[kNoteValueCount] = {};
    int32_t plainValueTicks[kNoteValueCount] = {};
    int32_t tripletValueTicks[kNoteValueCount] = {};
    std::unique_ptr<CKMngMeter> meterMap;
    std::unique_ptr<CKMngTempo> tempoMap;
    std::unique_ptr<CKMngBalance> keyMap;
    std::unique_ptr<CKMngCode> chords;
    std::unique_ptr<CKMngLude> ludes;
    std::unique_ptr<CKMngLyric> lyrics;
    std::vector<std::unique_ptr<TrackInfo>> trackInfos;
    int32_t songKind = 0;
    int32_t baseDenominator = 32;
    int32_t extendOverRests = 1;
};

#endif
