/*
 * Builds songs from MIDI files made in memory and checks the tempo, meter, key and chord data that
 * come out. Build follows a fixed order: initialise the loader, load the bytes into a stream,
 * build the score from it, set the end tick, then prepare the score. The cases run from ordinary
 * files through headers with a wrong track count to damaged values and ticks beyond 32 bits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/midi_core.h"
#include "midi/midi_stream.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::Bytes;
using testsupport::SmfBuilder;

// Members are destroyed in reverse order, so the song goes first, then the loader, and the stream
// they were built from goes last.
struct Built {
    std::unique_ptr<CMidiStream> stream = std::make_unique<CMidiStream>();
    CKMidiCore loader;
    std::unique_ptr<ScoreData> song;
};

// Returns the holder even when no song was built, so callers test the song pointer before reading
// it.
std::unique_ptr<Built> Build(const Bytes& bytes) {
    auto built = std::make_unique<Built>();
    built->loader.Initialize(1u);
    EXPECT_EQ(testsupport::LoadStream(bytes, built->stream.get()), 0);
    built->song = built->loader.BuildScoreDataFromStream(built->stream.get(), 3);
    if (built->song) {
        // The end tick is taken from the stream and must be in place before the score is prepared.
        built->song->songEndTick = GreatestNoteTrackTick(built->stream.get());
        built->song->PrepareAfterLoad();
    }
    return built;
}

TEST(SongBuild, HeaderValuesAndSongEnd) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 3, 2).KeySignature(0, -3, true).Marker(0, "Cm7");
    b.Track().NoteOn(0, 0, 60, 90).NoteOff(1440, 0, 60).Control(480, 0, 7, 100);
    b.Track().Program(5000, 1, 3);  // no note-on: does not set the song end
    auto built = Build(b.Build());
    ASSERT_TRUE(built->song);
    const ScoreData& song = *built->song;
    EXPECT_EQ(song.buildMode, 3);
    EXPECT_EQ(song.trackCount, 3);
    EXPECT_EQ(song.ticksPerQuarter, 480);
    EXPECT_EQ(song.format, 1);
    // The second track ends at 1440 + 480 = 1920; the control change counts because the track has
    // a note-on. That is 4 quarters of 500 ms, or 2000 ms. A 3/4 measure has 1440 ticks, so 1920
    // ticks reach into a second measure.
    EXPECT_EQ(song.songEndTick, 1920);
    EXPECT_EQ(song.songEndTime, 2000);
    EXPECT_EQ(song.meterMap->entries[0]->measureCount, 2);
    EXPECT_EQ(song.GetBalanceKeyAt(0), -3);
    EXPECT_STREQ(song.chords->GetAt(0)->root, "Cm");
    EXPECT_EQ(built->loader.kmidiState, kKmidiWatching);
}

TEST(SongBuild, TwoTrackFilesReadTheSecondTrack) {
    SmfBuilder b;
    b.Division(120);
    // This track holds nothing but a name, so the tempo, meter and key below can come only from
    // the second one.
    b.Track().Name("Title");
    b.Track().Tempo(0, 400000).TimeSignature(0, 6, 3).KeySignature(0, 2).NoteOn(0, 0, 60, 90).NoteOff(720, 0, 60);
    auto built = Build(b.Build());
    ASSERT_TRUE(built->song);
    EXPECT_EQ(built->loader.kmidiState, kKmidiOff);
    EXPECT_EQ(built->song->tempoMap->entries[0]->usPerQuarter, 400000);
    EXPECT_EQ(built->song->meterMap->entries[0]->numerator, 6);
    EXPECT_EQ(built->song->GetBalanceKeyAt(0), 2);
}

TEST(SongBuild, WalkStopsAtTheHeaderCountAndTheLastTrackHeld) {
    SmfBuilder b;
    b.Division(480).DeclaredTrackCount(3);
    b.Track().Tempo(0, 500000);
    b.Track().NoteOn(0, 0, 60, 90).NoteOff(1920, 0, 60);
    b.Track().Tempo(960, 250000);
    b.Track().Tempo(480, 300000);  // beyond the header's count
    auto built = Build(b.Build());
    ASSERT_TRUE(built->song);
    // Three tracks are read although the file has four. The entries are at 0 and 960, and the
    // fourth track's tempo at 480 is absent.
    ASSERT_EQ(built->song->tempoMap->entries.size(), 2u);
    EXPECT_EQ(built->song->tempoMap->entries[1]->startTick, 960);

    SmfBuilder more;
    more.Division(480).DeclaredTrackCount(9);
    more.Track().Tempo(0, 500000).NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60);
    more.Track().Tempo(240, 250000);
    more.Track().Tempo(360, 300000);
    built = Build(more.Build());
    ASSERT_TRUE(built->song);
    // The count from the header is kept as it stands, while the walk ends at the third track, the
    // last one held, with tempos at 0, 240 and 360.
    EXPECT_EQ(built->song->trackCount, 9);
    EXPECT_EQ(built->song->tempoMap->entries.size(), 3u);
}

TEST(SongBuild, TempoChangesFromSeveralTracksStayInTickOrder) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Tempo(0, 500000).Tempo(1920, 250000).NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60);
    b.Track().Tempo(0, 500000).Tempo(960, 400000);
    b.Track().NoteOn(2400, 0, 62, 90);
    auto built = Build(b.Build());
    ASSERT_TRUE(built->song);
    const auto& entries = built->song->tempoMap->entries;
    ASSERT_EQ(entries.size(), 3u);
    const int32_t ticks[] = {0, 960, 1920};
    // Four tempo events make three entries, since the two at tick 0 are merged. The first 960
    // ticks are 2 quarters of 500 ms, giving 1000; the next 960 are 2 quarters of 400 ms, giving
    // 1800.
    const int32_t times[] = {0, 1000, 1800};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i]->startTick, ticks[i]);
        EXPECT_EQ(entries[i]->startTime, times[i]);
    }
}

// The metas are raw type and data pairs written at tick 0 of the first track, so their lengths and
// values may break the standard. The last field says whether a song is expected at all.
struct HostileCase {
    const char* name;
    uint16_t division;
    std::vector<std::pair<uint8_t, Bytes>> metas;
    bool builds;
};

TEST(SongBuild, HostileValues) {
    const HostileCase cases[] = {
        {"division 0", 0, {}, false},
        {"SMPTE division", 0xE728, {}, false},
        {"largest division", 0x7FFF, {{0x51, {0xFF, 0xFF, 0xFF}}}, true},
        {"tempo 0", 480, {{0x51, {0, 0, 0}}}, true},
        {"tempo of five bytes", 480, {{0x51, {0, 7, 0xA1, 0x20, 0}}}, true},
        {"numerator 0", 480, {{0x58, {0, 2, 24, 8}}}, true},
        {"exponent 40", 480, {{0x58, {4, 40, 24, 8}}}, true},
        {"short time signature", 480, {{0x58, {7}}}, true},
        {"100-byte marker", 480, {{0x06, Bytes(100, 'S')}}, true},
        {"marker of one byte", 480, {{0x06, {'/'}}}, true},
        {"key of one byte", 480, {{0x59, {0x80}}}, true},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        SmfBuilder b;
        b.Division(c.division);
        auto& track = b.Track();
        for (const auto& [type, data] : c.metas) track.Meta(0, type, data);
        track.NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60);
        // Ticks that run past the int32 range.
        auto& late = b.Track();
        // 1100 steps of 2097151 ticks come to 2306866100, past the int32 limit of 2147483647. The
        // end tick must then stop at INT32_MAX instead of wrapping to a negative value.
        for (int i = 0; i < 1100; ++i) late.Control(0x1FFFFF, 0, 7, 100);
        late.Tempo(0, 1).TimeSignature(0, 2, 2).KeySignature(0, 1).Marker(0, "G").NoteOn(0, 0, 60, 90);
        // A track without events has to pass through the build as well.
        b.Track();
        auto built = Build(b.Build());
        ASSERT_EQ(static_cast<bool>(built->song), c.builds);
        if (!built->song) continue;
        const ScoreData& song = *built->song;
        EXPECT_GE(song.tempoMap->entries[0]->usPerQuarter, 1);
        EXPECT_GE(song.meterMap->entries[0]->ticksPerMeasure, 1);
        EXPECT_EQ(song.songEndTick, INT32_MAX);
        EXPECT_GE(song.songEndTime, 0);
        // The outputs start at -1, so a call that left the measure unset would fail the check
        // below.
        int32_t m = -1, beat = -1, k = -1;
        song.TimeToMeasure(INT32_MAX, &m, &beat, &k);
        // Only returning from the largest arguments matters here; the result is not compared.
        song.MeasureToTime(INT32_MAX, INT32_MAX, INT32_MAX);
        EXPECT_GE(m, 0);
    }
}

}  // namespace
