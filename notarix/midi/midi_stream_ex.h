// The song file as the engine loads it: the MIDI stream plus what a load mode derives from it
// (named event lists, first note-on channels, lyric lines and the time offset).
#ifndef NOTARIX_MIDI_MIDI_STREAM_EX_H
#define NOTARIX_MIDI_MIDI_STREAM_EX_H

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notarix.h"
#include "midi/lyric_line_writer.h"
#include "midi/midi_stream.h"

class CMidiStreamEx : public CMidiStream {
public:
    static constexpr int kMaxMode = 4;
    static constexpr int kListCount = 4;
    static constexpr int kLyricSetCount = 2;
    // The file model's tempo when the song gives none: the standard 120 BPM.
    static constexpr uint32_t kDefaultTempo = 500000;

    CMidiStreamEx() = default;
    ~CMidiStreamEx() override;

    // Also empties the named lists, the lyric records and the channel map.
    void Clear() override;
    const std::vector<std::string>* ListNames() const override;
    const MidiEventPtrList* PrimaryList(const char* name) const override;
    const MidiEventPtrList* SecondaryList(const char* name) const override;

    // Reads the file and derives what the mode asks for; 0, or -1 for a mode outside 0 to 4.
    virtual int Load(MidiArchive* archive, int mode);
    // The records of lyric set 0 or 1 (null entries for lines without text); null when none.
    virtual LyricLineInfo** LyricLines(int set, int* count);
    // "PIANO": the four piano channels (tracks 2 to 5); "MELODY": the melody channel (track 6).
    virtual const int32_t* Channels(const char* name, int* count) const;

    int32_t Mode() const { return mode_; }
    // Result of the read inside the last load; none when that load read nothing.
    std::optional<int> SerializeResult() const { return serializeResult_; }
    // Track number -> channel of its first note-on (modes 1 and 2).
    const std::map<int32_t, int32_t>& TrackChannels() const { return trackChannels_; }
    int32_t Verse() const { return verse_; }

private:
    int ListIndex(std::string_view name) const;
    void ClearDerived();
    void BuildNamedLists();
    void CutFontLines();
    void CutRapLines();
    void CutEventLines();
    void TimeLines();
    void ComputeTimeOffset();

    int32_t mode_ = 0;
    std::optional<int> serializeResult_;
    std::vector<std::string> names_;
    std::array<MidiEventPtrList, kListCount> primary_;
    std::array<MidiEventPtrList, kListCount> secondary_;
    std::map<int32_t, int32_t> trackChannels_;
    std::array<LyricLineSet, kLyricSetCount> lyricSets_;
    int32_t verse_ = 0;
};

#endif
