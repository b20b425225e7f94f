/*
 * Checks what the engine answers about time, measures, sections and note lists, using short MIDI
 * files built in code so that the expected numbers can be worked out by hand. A test writes a
 * file, loads it into the shared engine and compares the answers of the NX_ calls, or the engine's
 * staff itself. The queries speak of the song loaded last, so the load has to come first; one test
 * leaves it out to pin down the fail values. The second fixture covers the measure kind and must
 * rebuild the measure records after flagging a drum track.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "score/score_note.h"
#include "score/score_track.h"
#include "tests/support/fake_measurer.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

// Eight 4/4 measures at 480 ticks per quarter and 120 BPM: 2000 ms a measure.
std::string EightMeasures(const std::vector<std::pair<int, std::string>>& chords = {}) {
    SmfBuilder b;
    b.Division(480);
    auto& conductor = b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    int at = 0;
    // Chord ticks are absolute, while the file wants the distance from the event before. They must
    // ascend and stay within 15360, since a negative difference would wrap in the cast to
    // uint32_t. Chords at 1920 and 2880 give deltas of 1920 and 960.
    for (const auto& [tick, name] : chords) {
        conductor.Marker(static_cast<uint32_t>(tick - at), name);
        at = tick;
    }
    // Pads the conductor track to 8 * 1920 = 15360 ticks; after a last chord at 2880 that leaves
    // 12480.
    conductor.EndOfTrack(static_cast<uint32_t>(15360 - at));
    auto& melody = b.Track().Name("Melody");
    for (int m = 0; m < 8; ++m) melody.NoteOn(0, 0, 60 + m, 100).NoteOff(1920, 0, 60 + m);
    return b.WriteTempFile("eight_measures");
}

class EngineTimeQueriesTest : public StartedEngineTest {
protected:
    void Load(const std::string& path) { ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1); }

    testsupport::FakeMeasurer measurer_;
};

TEST_F(EngineTimeQueriesTest, MeasuresTimesAndClocksOfAPlainSong) {
    Load(EightMeasures());
    EXPECT_EQ(NX_GetPartCount(), 8);
    EXPECT_EQ(NX_GetTotalTime(), 16000);
    EXPECT_EQ(NX_ConvertClockToTime(960), 1000);
    EXPECT_EQ(NX_ConvertTimeToClock(1000), 960);
    EXPECT_EQ(NX_GetTimePosOfPart(3), 6000);
    // A move keeps the distance from the start of the measure: 3000 lies 1000 ms into measure 1,
    // which gives 4000 + 1000 forward and 0 + 1000 back.
    EXPECT_EQ(NX_GetMoveOnePart(3000, true), 5000);
    EXPECT_EQ(NX_GetMoveOnePart(3000, false), 1000);
    // Measures count from 0 and own their first millisecond, so 1999 is still measure 0 and 2000
    // is measure 1. A time past the end answers the last measure, 7.
    const struct {
        int time;
        int measure;
    } cases[] = {{0, 0}, {1999, 0}, {2000, 1}, {5000, 2}, {15999, 7}, {99999, 7}};
    for (const auto& c : cases) EXPECT_EQ(NX_TimeToPartNo(c.time), c.measure) << c.time;
}

TEST_F(EngineTimeQueriesTest, MeasuresFollowAChangeOfMeter) {
    // Two measures of 4/4 (2000 ms each), then 3/4 (1500 ms each).
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).TimeSignature(2 * 1920, 3, 2).EndOfTrack(4 * 1440);
    b.Track().Name("Melody").NoteOn(0, 0, 60, 100).NoteOff(2 * 1920 + 4 * 1440, 0, 60);
    Load(b.WriteTempFile("meter_change"));
    EXPECT_EQ(NX_GetPartCount(), 6);
    // The measures start at 0, 2000, 4000, 5500, 7000 and 8500 ms; the pairs 3999/4000, 5499/5500
    // and 8499/8500 stand on either side of a start.
    const struct {
        int time, measure;
    } cases[] = {{0, 0}, {3999, 1}, {4000, 2}, {5499, 2}, {5500, 3}, {8499, 4}, {8500, 5}, {50000, 5}};
    for (const auto& c : cases) EXPECT_EQ(NX_TimeToPartNo(c.time), c.measure) << c.time;
    EXPECT_EQ(NX_GetTimePosOfPart(3), 5500);
    EXPECT_EQ(NX_GetMoveOnePart(4100, false), 2100);
}

// At 107 beats a minute a 3/4 measure lasts 1682.24 ms: the truncated start of a measure would
// lie in the measure before it.
TEST_F(EngineTimeQueriesTest, MeasureStartsOfAnUnevenTempoLieInTheirMeasures) {
    // Both divisions give the same measure length but ticks of different size, about 2.92 ms at
    // 192 and 1.17 ms at 480, so rounding between ticks and milliseconds falls differently.
    for (int division : {192, 480}) {
        SCOPED_TRACE("division " + std::to_string(division));
        SmfBuilder b;
        b.Division(static_cast<uint16_t>(division));
        const int measure = 3 * division;
        b.Track().Name("Song").Tempo(0, 560747).TimeSignature(0, 3, 2).EndOfTrack(static_cast<uint32_t>(12 * measure));
        auto& melody = b.Track().Name("Melody");
        for (int m = 0; m < 12; ++m) melody.NoteOn(0, 0, 60 + m, 100).NoteOff(static_cast<uint32_t>(measure), 0, 60 + m);
        Load(b.WriteTempFile("uneven_tempo"));
        int t = 0;
        for (int m = 1; m < 12; ++m) {
            // Each jump starts from the answer of the one before, so a rounding error that grew
            // from jump to jump could show up as a wrong measure.
            t = NX_GetMoveOnePart(t, true);
            EXPECT_EQ(NX_TimeToPartNo(t), m) << "next bar to " << t;
            EXPECT_EQ(NX_TimeToPartNo(NX_GetTimePosOfPart(m)), m);
            // Together with the line above, this pins the answer to the first whole millisecond of
            // the measure: measure 1 begins at 1682.24 ms, so 1682 still belongs to measure 0 and
            // 1683 to measure 1.
            EXPECT_EQ(NX_TimeToPartNo(NX_GetTimePosOfPart(m) - 1), m - 1);
        }
        for (int m = 10; m >= 0; --m) {
            t = NX_GetMoveOnePart(t, false);
            EXPECT_EQ(NX_TimeToPartNo(t), m) << "bar back to " << t;
        }
    }
}

TEST_F(EngineTimeQueriesTest, ConversionsRoundTripOverTheSong) {
    Load(EightMeasures());
    // 240 ticks are exactly 250 ms, so no step is rounded and the way back must give the same
    // tick.
    for (int tick = 0; tick < 15360; tick += 240) {
        const int ms = NX_ConvertClockToTime(tick);
        EXPECT_EQ(NX_ConvertTimeToClock(ms), tick);
    }
    for (int m = 0; m < 8; ++m) EXPECT_EQ(NX_TimeToPartNo(NX_GetTimePosOfPart(m)), m);
}

// A song ending in the middle of its last measure: that measure still ends after it starts.
TEST_F(EngineTimeQueriesTest, TheLastMeasureEndsAfterTheSongsEnd) {
    SmfBuilder b;
    b.Division(480);
    // 2400 ticks are one measure and one beat, or 2500 ms; the second record still runs its full
    // 2000 ms, to 4000.
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(2400);
    b.Track().Name("Melody").NoteOn(0, 0, 60, 100).NoteOff(2400, 0, 60);
    Load(b.WriteTempFile("ends_mid_measure"));
    int count = -1;
    const ScorePartInfo* infos = NX_GetScorePartInfos(&count);
    ASSERT_NE(infos, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(infos[1].startTime, 2000);
    EXPECT_EQ(infos[1].endTime, 4000);
}

TEST_F(EngineTimeQueriesTest, MeasureRecordsOfAPlainSong) {
    Load(EightMeasures());
    int count = -1;
    const ScorePartInfo* infos = NX_GetScorePartInfos(&count);
    ASSERT_NE(infos, nullptr);
    ASSERT_EQ(count, 8);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(infos[i].lengthTicks, 1920);
        EXPECT_EQ(infos[i].beatsPerMeasure, 4);
        EXPECT_EQ(infos[i].beatUnit, 4);
        EXPECT_EQ(infos[i].startTime, 2000 * i);
        EXPECT_EQ(infos[i].endTime, 2000 * (i + 1));
        EXPECT_EQ(infos[i].kind, i == 7 ? 1 : 0);
        EXPECT_EQ(infos[i].startKey, 0);
        EXPECT_EQ(infos[i].startMajor, 1);
        EXPECT_EQ(infos[i].endKey, 0);
        EXPECT_EQ(infos[i].endMajor, 1);
    }
    EXPECT_EQ(infos[0].tempoCount, 1);
    ASSERT_NE(infos[0].tempoTickOffsets, nullptr);
    EXPECT_EQ(infos[0].tempoTickOffsets[0], 0);
    EXPECT_EQ(infos[0].tempoTimeOffsets[0], 0);
}

TEST_F(EngineTimeQueriesTest, MeasureKeysFollowTheChordsAndCarryOver) {
    // Measure 1: A minor, then F in its second half; measure 2 has no chord; measure 3: D at its
    // start and E minor before its middle.
    Load(EightMeasures({{1920, "Am"}, {1920 + 960, "F"}, {3 * 1920, "D"}, {3 * 1920 + 480, "Em"}}));
    int count = 0;
    const ScorePartInfo* infos = NX_GetScorePartInfos(&count);
    // count starts at 0, so a query that answers nothing stops the test here, before infos is
    // read.
    ASSERT_GE(count, 4);
    // Keys are semitones above C (D is 2, F 5, A 9), with 1 for major and 0 for minor. F at 1920 +
    // 960 sits exactly on the middle tick, which already counts as the second half.
    const struct {
        int measure, startKey, startMajor, endKey, endMajor;
    } cases[] = {
        {0, 0, 1, 0, 1},   // before any chord: C major
        {1, 9, 0, 5, 1},   // Am, then F at the middle
        {2, 5, 1, 5, 1},   // carries F
        {3, 2, 1, 2, 1},   // Em lies before the middle: the end key stays D
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measure);
        const ScorePartInfo& info = infos[c.measure];
        EXPECT_EQ(info.startKey, c.startKey);
        EXPECT_EQ(info.startMajor, c.startMajor);
        EXPECT_EQ(info.endKey, c.endKey);
        EXPECT_EQ(info.endMajor, c.endMajor);
    }
}

TEST_F(EngineTimeQueriesTest, LudeCodesBecomeTypesAndAnswerTheSectionQueries) {
    Load(EightMeasures());
    // The last two entries are out of time order; the types checked below come back in the order
    // of this list.
    const std::array<LudeInfo, 4> ludes = {{{0, 2000, 0}, {4000, 6000, 90}, {14000, 16000, 200}, {8000, 10000, 150}}};
    const LudeInfoList list{ludes.data(), ludes.data() + ludes.size(), ludes.data() + ludes.size()};
    ASSERT_EQ(NX_SetLudeInfo(&list), 0);

    std::vector<int> types;
    for (const auto& e : notarix::Engine()->Staff()->scoreData->ludes->entries) types.push_back(e->type);
    EXPECT_EQ(types, (std::vector<int>{1, 20, 150, 80}));

    int start = -1, end = -1;
    EXPECT_TRUE(NX_GetPostLudeTimePos(&start, &end));
    EXPECT_EQ(start, 14000);
    EXPECT_EQ(end, 16000);
    EXPECT_FALSE(NX_GetFirstMeasureTimePos(&start, &end));

    // An interlude owns its start but not its end: 4000 and 5999 jump to 6000, while 6000 itself
    // answers -1. So does 0, though it lies within a section, the one of type 1.
    const struct {
        int time, result;
    } skips[] = {{4000, 6000}, {5999, 6000}, {6000, -1}, {0, -1}, {3000, -1}};
    for (const auto& s : skips) EXPECT_EQ(NX_GetSkipInterludeTimePos(s.time), s.result) << s.time;
}

TEST_F(EngineTimeQueriesTest, BadLudeListsChangeNothing) {
    EXPECT_EQ(NX_SetLudeInfo(nullptr), -1);
    Load(EightMeasures());
    const std::array<LudeInfo, 1> one = {{{0, 2000, 0}}};
    const LudeInfoList good{one.data(), one.data() + 1, one.data() + 1};
    ASSERT_EQ(NX_SetLudeInfo(&good), 0);
    // Start and end are swapped, so the list would hold minus one entries. It is refused and the
    // good entry stays.
    const LudeInfoList reversed{one.data() + 1, one.data(), one.data()};
    EXPECT_EQ(NX_SetLudeInfo(&reversed), -1);
    EXPECT_EQ(NX_SetLudeInfo(nullptr), -1);
    EXPECT_EQ(notarix::Engine()->Staff()->scoreData->ludes->entries.size(), 1u);
}

TEST_F(EngineTimeQueriesTest, NoteListsOfHandAndRapTracks) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    // Keys 60 and 64 sound together from tick 0 to 480, then 67 alone. Three notes make two
    // entries in the list below, because a chord counts once.
    b.Track().Name("RAP1").NoteOn(0, 0, 60, 100).NoteOn(0, 0, 64, 100).NoteOff(480, 0, 60).NoteOff(0, 0, 64)
        .NoteOn(0, 0, 67, 100).NoteOff(480, 0, 67);
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("rap")).c_str(), 3, false, -1), 1);
    ASSERT_EQ(NX_HasRap1Track(), 1);
    int count = -1;
    const NoteTimeInfo* notes = NX_GetRap1Notes(&count);
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(notes[0].startTime, 0);
    EXPECT_EQ(notes[0].endTime, 500);
    EXPECT_EQ(notes[1].startTime, 500);
    EXPECT_EQ(notes[1].key, 67);
    EXPECT_EQ(NX_GetRapStartTime(), 0);

    for (int track : {-1, 2, 7}) {
        count = 99;
        EXPECT_EQ(NX_GetNormalTrackNotes(track, &count), nullptr) << track;
        EXPECT_EQ(count, 0) << track;
    }
}

TEST_F(EngineTimeQueriesTest, HandTrackNotesAreCopiedOneToOne) {
    // A melody alone: the right hand, one note a measure of 2000 ms; no left hand.
    Load(EightMeasures());
    CKMidiEditor& staff = *notarix::Engine()->Staff();
    int count = 99;
    EXPECT_EQ(NX_GetNormalTrackNotes(1, &count), nullptr);
    EXPECT_EQ(count, 0);
    const NoteTimeInfo* notes = NX_GetNormalTrackNotes(0, &count);
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(count, static_cast<int>(staff.VisibleTrack(0)->notes.size()));
    for (int i = 1; i < count; ++i) EXPECT_LE(notes[i - 1].startTime, notes[i].startTime);
    EXPECT_EQ(notes[0].endTime - notes[0].startTime, 2000);
}

TEST_F(EngineTimeQueriesTest, WithoutSongTheQueriesAnswerTheirFailValues) {
    EXPECT_EQ(NX_GetPartCount(), 0);
    EXPECT_EQ(NX_GetTimePosOfPart(0), -1);
    EXPECT_EQ(NX_GetMoveOnePart(0, true), -1);
    EXPECT_EQ(NX_ConvertClockToTime(0), -1);
    EXPECT_EQ(NX_TimeToPartNo(0), -1);
    // Without a song this query answers 0, unlike the -1 it gives for a time outside the
    // interludes of a loaded song.
    EXPECT_EQ(NX_GetSkipInterludeTimePos(0), 0);
    int count = 5;
    EXPECT_EQ(NX_GetScorePartInfos(&count), nullptr);
    // The count is left alone here, whereas NX_GetNormalTrackNotes sets it to 0 when it returns
    // null.
    EXPECT_EQ(count, 5);
}

}  // namespace

namespace {

class EngineMeasureKindTest : public StartedEngineTest {
protected:
    testsupport::FakeMeasurer measurer_;
};

// Four measures; the drum track plays `keys` at the start of measures 0 and 3.
std::string DrumSong(const std::vector<int>& keys) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(4 * 1920);
    b.Track().Name("Melody").NoteOn(0, 0, 60, 100).NoteOff(4 * 1920, 0, 60);
    auto& drums = b.Track().Name("Drums");
    for (int m : {0, 3}) {
        bool first = true;
        for (int key : keys) {
            // After the first key each one comes 240 ticks, an eighth note, after the one before;
            // the note-off has delta 0 and does not move the time on.
            drums.NoteOn(first ? (m == 0 ? 0 : 2 * 1920 - 240) : 240, 9, key, 100).NoteOff(0, 9, key);
            first = false;
        }
    }
    return b.WriteTempFile("drums");
}

TEST_F(EngineMeasureKindTest, TwoDifferentTomsMarkAFillMeasure) {
    // In General MIDI, keys 41, 45, 48 and 50 are toms, 36 a bass drum and 38 a snare. One tom
    // struck twice is not enough, and an added bass drum does no harm.
    const struct {
        std::vector<int> keys;
        bool fill;
    } cases[] = {{{41, 45}, true}, {{41, 41}, false}, {{36, 38}, false}, {{48, 50, 36}, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(NX_SetMidiFile(Utf8ToUtf16String(DrumSong(c.keys).c_str()).c_str(), 3, false, -1), 1);
        // The loader marks drum channels from its channel tables; mark the channel-9 track here.
        CNotarix* engine = notarix::Engine();
        for (auto& t : engine->Staff()->tracks)
            if (t->channel == 9) t->flags |= CKBaseTrack::kDrumKit;
        // The records made during the load know nothing of the flag set above, so they must be
        // built again before they are read.
        engine->BuildPartInfos();
        int count = 0;
        const ScorePartInfo* infos = NX_GetScorePartInfos(&count);
        ASSERT_EQ(count, 4);
        if (c.fill) {
            EXPECT_GE(infos[0].kind, 2);
            EXPECT_LE(infos[0].kind, 33);
        } else {
            EXPECT_EQ(infos[0].kind, 0);
        }
        EXPECT_EQ(infos[1].kind, 0);
        EXPECT_EQ(infos[3].kind, 1);  // the last measure, fill or not
    }
}

}  // namespace
