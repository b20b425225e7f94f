/*
 * Checks the song record ScoreData and the two classes that hand one out. Most tests follow the
 * same path: set the resolution and the song end, add tempo or meter events, run
 * ComputeNoteLengths or PrepareAfterLoad, then ask for note values, times or measures. The order
 * matters because the tables and the song's end time are derived from what is set before those
 * calls. Each test builds its own record, so nothing carries over except the C library's random
 * state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "midi/midi_core.h"
#include "midi/score_data.h"
#include "score/score_note_line.h"

namespace {

TEST(ScoreData, NewRecord) {
    CKMidiData loader;
    std::unique_ptr<ScoreData> song = loader.NewScoreData();
    EXPECT_EQ(song->ticksPerQuarter, 120);
    EXPECT_EQ(song->format, 1);
    EXPECT_EQ(song->trackCount, 0);
    EXPECT_EQ(song->baseDenominator, 32);
    EXPECT_EQ(song->extendOverRests, 1);
    EXPECT_EQ(song->loadFlags, 1);
    // The maps start out absent, so every conversion has to cope with a missing map;
    // ConversionsWithoutMaps below pins down what it then returns.
    EXPECT_FALSE(song->tempoMap || song->meterMap || song->keyMap || song->chords || song->ludes);
    EXPECT_FALSE(song->title.has_value());
}

// One resolution with its expected tables. values is indexed by note value code and needs
// kNoteValueCount entries, while plain and triplet hold only six.
struct NoteValueCase {
    int32_t q;
    std::vector<int32_t> values, plain, triplet;
    int32_t thirtySecond, sixteenth, dottedSixteenth;
};

TEST(ScoreData, NoteValueTables) {
    // The resolution of 100 shows that each value is cut to an integer from the quarter itself,
    // not doubled from a smaller entry: 100/8 gives 12, yet the next plain value is 25, not 24.
    // Likewise the triplets run 16, 33, 66.
    const NoteValueCase cases[] = {
        {120,
         {15, 30, 45, 60, 90, 105, 120, 180, 210, 240, 360, 480, 720},
         {15, 30, 60, 120, 240, 480},
         {10, 20, 40, 80, 160, 320},
         15, 30, 45},
        {96,
         {12, 24, 36, 48, 72, 84, 96, 144, 168, 192, 288, 384, 576},
         {12, 24, 48, 96, 192, 384},
         {8, 16, 32, 64, 128, 256},
         12, 24, 36},
        {100,
         {12, 25, 37, 50, 75, 87, 100, 150, 175, 200, 300, 400, 600},
         {12, 25, 50, 100, 200, 400},
         {8, 16, 33, 66, 133, 266},
         12, 24, 37},
    };
    for (const NoteValueCase& c : cases) {
        ScoreData song;
        song.ticksPerQuarter = c.q;
        song.ComputeNoteLengths();
        for (int i = 0; i < kNoteValueCount; ++i) {
            EXPECT_EQ(song.noteValueTicks[i], c.values[i]) << c.q << " code " << i;
            // Past the sixth entry the table must hold 0; the test on i also keeps the shorter
            // expected vector from being read out of range.
            EXPECT_EQ(song.plainValueTicks[i], i < 6 ? c.plain[i] : 0) << c.q << " plain " << i;
            EXPECT_EQ(song.tripletValueTicks[i], i < 6 ? c.triplet[i] : 0) << c.q << " triplet " << i;
        }
        EXPECT_EQ(song.thirtySecondTicks, c.thirtySecond);
        EXPECT_EQ(song.sixteenthTicks, c.sixteenth);
        EXPECT_EQ(song.dottedSixteenthTicks, c.dottedSixteenth);
    }
}

TEST(ScoreData, TicksPerBaseUnit) {
    // The unit is four quarters divided by the base denominator: 96 * 4 / 32 = 12. A resolution of
    // 1 would give 0 and is raised to 1, and a denominator of 0 or below counts as 32.
    const int32_t cases[][3] = {{96, 32, 12}, {96, 16, 24}, {1, 32, 1}, {96, 0, 12}, {96, -4, 12}, {480, 1, 1920}};
    for (const auto& c : cases) {
        ScoreData song;
        song.ticksPerQuarter = c[0];
        song.baseDenominator = c[1];
        EXPECT_EQ(song.TicksPerBaseUnit(), c[2]) << c[0] << "/" << c[1];
    }
}

TEST(ScoreData, FindNoteValue) {
    ScoreData song;
    song.ticksPerQuarter = 120;
    song.ComputeNoteLengths();
    // Columns are input, code, ticks and rest. The largest value not above the input wins, so 100
    // gives code 4 with 90 ticks and 10 left over. Inputs below the smallest value also give code
    // 0, but with 0 ticks, which sets 10 apart from a true match at 15.
    const int32_t cases[][4] = {{100, 4, 90, 10}, {10, 0, 0, 0}, {15, 0, 15, 0}, {720, 12, 720, 0},
                                {5000, 12, 720, 4280}, {-5, 0, 0, 0}};
    for (const auto& c : cases) {
        // Starting at -1 shows that a zero result was really written.
        int32_t ticks = -1, rest = -1;
        EXPECT_EQ(song.FindNoteValue(c[0], &ticks, &rest), c[1]) << c[0];
        EXPECT_EQ(ticks, c[2]) << c[0];
        EXPECT_EQ(rest, c[3]) << c[0];
    }
    EXPECT_EQ(song.FindNoteValue(100, nullptr, nullptr), 4);
    EXPECT_TRUE(song.IsNoteValue(90));
    EXPECT_FALSE(song.IsNoteValue(100));
    EXPECT_TRUE(song.IsNoteValue(15));
    // FindNoteValue leaves no rest for 10 either, so a zero rest alone does not prove an exact
    // note value.
    EXPECT_FALSE(song.IsNoteValue(10));
}

void SetLine(CKScoreNoteLine& line, int32_t tick, int32_t duration, uint32_t kind, uint32_t flags) {
    line.tick = tick;
    line.duration = duration;
    line.kind = kind;
    line.flags = flags;
}

// The code is both returned and stored in the line, and the ticks come back through the pointer.
// The two case lists differ in whether a meter entry exists, so the time signature has to be added
// between them.
TEST(ScoreData, AssignNoteValue) {
    ScoreData song;
    song.ticksPerQuarter = 120;
    song.songEndTick = 1440;
    song.ComputeNoteLengths();
    struct Case {
        int32_t tick, duration;
        uint32_t kind, flags;
        int32_t code, ticks;
    };
    // Before any meter entry only the whole-note flag makes a whole note.
    const Case before[] = {{0, 360, kNoteLineKindRest, 0, 10, 360}, {0, 50, 0, kNoteLineFlagWhole, 11, 480}};
    for (const Case& c : before) {
        int32_t ticks = -1;
        CKScoreNoteLine line;
        SetLine(line, c.tick, c.duration, c.kind, c.flags);
        EXPECT_EQ(AssignNoteValue(song, &line, &ticks), c.code);
        EXPECT_EQ(line.valueCode, c.code);
        EXPECT_EQ(ticks, c.ticks);
    }
    // The second byte is a power of two, so this is 3/4, and a measure lasts 3 * 120 = 360 ticks.
    const uint8_t threeFour[4] = {3, 2, 24, 8};
    song.AddTimeSignature(0, threeFour, 4);
    // The 360-tick rest that got code 10 above now fills a measure and becomes a whole rest, while
    // a note of that length stays at 10 and a 350-tick rest drops to 240. A duration of 5 is
    // raised to the smallest value, 15, where FindNoteValue would report 0 ticks.
    const Case cases[] = {
        {360, 360, kNoteLineKindRest, 0, 11, 480},  // whole-measure rest in 3/4
        {360, 360, 0, 0, 10, 360},
        {360, 350, kNoteLineKindRest, 0, 9, 240},
        {0, 50, 0, kNoteLineFlagWhole, 11, 480},
        {0, 5, 0, 0, 0, 15},
    };
    for (const Case& c : cases) {
        int32_t ticks = -1;
        CKScoreNoteLine line;
        SetLine(line, c.tick, c.duration, c.kind, c.flags);
        EXPECT_EQ(AssignNoteValue(song, &line, &ticks), c.code) << c.duration;
        EXPECT_EQ(line.valueCode, c.code) << c.duration;
        EXPECT_EQ(ticks, c.ticks) << c.duration;
    }
}

TEST(ScoreData, MeasureAndTimeConversions) {
    ScoreData song;
    song.ticksPerQuarter = 480;
    song.songEndTick = 1920 * 8;
    // Three bytes, high byte first: 500000 microseconds, so a quarter lasts 500 ms and a measure
    // of four quarters 2000 ms.
    const uint8_t tempo[3] = {0x07, 0xA1, 0x20};
    song.AddTempoEvent(0, tempo, 3);
    // Must follow the song end and the tempo event, since songEndTime comes from both: eight
    // measures of 2000 ms.
    song.PrepareAfterLoad();
    EXPECT_EQ(song.songEndTime, 16000);
    struct Case {
        int32_t m, b, k, ms;
    };
    // Beat 9 is held to beat 3, giving 2 * 2000 + 3 * 500 = 5500, and tick 999 is held to 480. A
    // negative beat falls back to the start of the measure and drops the tick; a negative measure
    // gives 0, and one past the end gives -1.
    const Case toTime[] = {{2, 9, 0, 5500}, {2, 3, 0, 5500}, {2, 0, 999, 4500}, {2, 0, 480, 4500},
                           {-1, 3, 3, 0},   {1, -1, 5, 2000}, {1, 1, -5, 2500}, {9, 0, 0, -1}};
    for (const Case& c : toTime) EXPECT_EQ(song.MeasureToTime(c.m, c.b, c.k), c.ms) << c.m << "," << c.b << "," << c.k;

    // Ticks are cut, not rounded: 3999 lies 499 ms into its beat, and 499 * 480 / 500 is 479.04.
    const Case toMeasure[] = {{2, 1, 0, 4500}, {0, 0, 0, 0}, {1, 3, 479, 3999}};
    for (const Case& c : toMeasure) {
        int32_t m = -1, b = -1, k = -1;
        song.TimeToMeasure(c.ms, &m, &b, &k);
        EXPECT_EQ(m, c.m) << c.ms;
        EXPECT_EQ(b, c.b) << c.ms;
        EXPECT_EQ(k, c.k) << c.ms;
    }
    // A negative time or one null pointer makes the call return without writing, so m keeps its 7.
    int32_t m = 7, b = 7, k = 7;
    song.TimeToMeasure(-1, &m, &b, &k);
    EXPECT_EQ(m, 7);
    song.TimeToMeasure(100, &m, nullptr, &k);
    EXPECT_EQ(m, 7);
}

TEST(ScoreData, ConversionsWithoutMaps) {
    ScoreData song;
    song.ticksPerQuarter = 480;
    EXPECT_EQ(song.TickToTime(0), -1);
    // Without a meter map the answer is 0; at the end of this test, with a meter map but no tempo
    // map, the same call gives -1.
    EXPECT_EQ(song.MeasureToTime(1, 0, 0), 0);
    int32_t m = 7, b = 7, k = 7;
    song.TimeToMeasure(100, &m, &b, &k);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(k, 0);
    // A meter map but no tempo map: the time has no tick, so the answer stays at zeros.
    song.EnsureMeterMap();
    m = b = k = 7;
    song.TimeToMeasure(100, &m, &b, &k);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(song.MeasureToTime(1, 0, 0), -1);
}

TEST(ScoreData, PreparationUsesSongEnd) {
    ScoreData song;
    song.ticksPerQuarter = 120;
    song.songEndTick = 960;
    const uint8_t fastLater[3] = {0x03, 0xD0, 0x90};  // 250000 at tick 480
    song.AddTempoEvent(480, fastLater, 3);
    song.PrepareAfterLoad();
    // Only one tempo event was added, at tick 480, yet the map ends up with two entries.
    EXPECT_EQ(song.tempoMap->entries.size(), 2u);
    // 960 ticks are eight quarters, and 2000 ms means 250 ms for each, so the stretch before tick
    // 480 also runs at the later event's tempo. At 500 ms per quarter up to there, the total would
    // be 3000.
    EXPECT_EQ(song.songEndTime, 2000);
    // No meter or key was added, so preparation supplies one entry of each, stretched to the song
    // end: 960 / 480 = 2 measures.
    ASSERT_EQ(song.meterMap->entries.size(), 1u);
    EXPECT_EQ(song.meterMap->entries[0]->measureCount, 2);
    EXPECT_EQ(song.meterMap->entries[0]->durationTime, 2000);
    ASSERT_EQ(song.keyMap->entries.size(), 1u);
    EXPECT_EQ(song.keyMap->entries[0]->lengthTicks, 960);
    EXPECT_EQ(song.noteValueTicks[6], 120);
}

TEST(ScoreData, CreditSetters) {
    ScoreData song;
    song.SetComposerName("Kim");
    // This text is refused and the stored name survives. An empty name is kept as a present value,
    // while null clears the field.
    song.SetComposerName("x ob modify : y");
    EXPECT_EQ(song.composer.value_or("?"), "Kim");
    song.SetMakerName("");
    EXPECT_EQ(song.maker.value_or("?"), "");
    song.SetSingerName("Lee");
    song.SetSingerName(nullptr);
    EXPECT_FALSE(song.singer.has_value());
}

TEST(ScoreData, ClearTrackInfos) {
    ScoreData song;
    song.trackInfos.push_back(std::make_unique<TrackInfo>());
    song.songKind = 2;
    EXPECT_EQ(song.ClearTrackInfos(), 1);
    EXPECT_TRUE(song.trackInfos.empty());
    EXPECT_EQ(song.songKind, 0);
}

TEST(MidiCore, InitializeMarksDefaultVoiceChannels) {
    CKMidiCore core;
    core.Initialize(7u);
    EXPECT_FALSE(core.randomSeedPending);
    EXPECT_EQ(core.maskSeeds[0], 10);
    for (int port = 0; port < 128; ++port) {
        EXPECT_EQ(core.channelMasks[0][port], 0x200);
        EXPECT_EQ(core.channelMasks[4][port], 0x0002);
        EXPECT_EQ(core.channelMasks[1][port], 0);
    }
    // Distinct bits tell the rows apart: the record takes the core's rows 0, 1, 4 and 5 as its
    // rows 0 to 3. They are set before NewScoreData because the record is filled when it is
    // created.
    core.channelMasks[1][3] = 0x8000;
    core.channelMasks[5][3] = 0x4000;
    std::unique_ptr<ScoreData> song = core.NewScoreData();
    EXPECT_EQ(song->channelMasks[0][0], 0x200);
    EXPECT_EQ(song->channelMasks[1][3], 0x8000);
    EXPECT_EQ(song->channelMasks[2][0], 0x0002);
    EXPECT_EQ(song->channelMasks[3][3], 0x4000);
}

TEST(MidiCore, FixedSeedRepeatsTheSequence) {
    CKMidiCore first;
    first.Initialize(42u);
    // std::rand has one state for the whole process, so no other draw may come between Initialize
    // and this read.
    int a = std::rand();
    CKMidiCore second;
    second.Initialize(42u);
    EXPECT_EQ(std::rand(), a);
}

}  // namespace
