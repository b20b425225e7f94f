/*
 * Checks how ScoreData turns raw tempo, time signature and key events into maps ordered by tick,
 * and how ticks, times and measures are looked up in them. Tests create an empty song with a
 * division and an end tick, feed it event bytes, then call the Ensure or Compute steps that fill
 * in derived fields such as start times, lengths and measure counts. Those fields depend on the
 * song end, so it has to be set before these steps run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "midi/score_data.h"

namespace {

struct Tempo {
    int32_t tick;
    uint32_t us;
};
// exponent is the power of two that gives the denominator, as in a MIDI time signature: {0, 3, 2}
// is 3/4 at tick 0.
struct Meter {
    int32_t tick;
    uint8_t numerator, exponent;
};

// Splits the tempo into the three big-endian bytes of a MIDI tempo event: 500000 gives 0x07, 0xA1,
// 0x20. Bits above the low 24 are dropped.
std::vector<uint8_t> TempoBytes(uint32_t us) {
    return {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
}

std::unique_ptr<ScoreData> MakeSong(int32_t q, int32_t songEnd) {
    auto song = std::make_unique<ScoreData>();
    song->ticksPerQuarter = q;
    song->songEndTick = songEnd;
    return song;
}

void AddTempos(ScoreData& song, const std::vector<Tempo>& tempos) {
    for (const Tempo& t : tempos) {
        std::vector<uint8_t> bytes = TempoBytes(t.us);
        song.AddTempoEvent(t.tick, bytes.data(), 3);
    }
}

void AddMeters(ScoreData& song, const std::vector<Meter>& meters) {
    for (const Meter& m : meters) {
        const uint8_t bytes[4] = {m.numerator, m.exponent, 24, 8};
        song.AddTimeSignature(m.tick, bytes, 4);
    }
}

TEST(TempoMap, DefaultTempoWithoutEvents) {
    auto holder = MakeSong(120, 960);
        ScoreData& song = *holder;
    song.EnsureTempoMap();
    ASSERT_EQ(song.tempoMap->entries.size(), 1u);
    const CKMngTempo::TempoEntry& e = *song.tempoMap->entries[0];
    EXPECT_EQ(e.startTick, 0);
    EXPECT_EQ(e.usPerQuarter, 500000);
    EXPECT_EQ(e.bpm, 120);
    EXPECT_EQ(e.inserted, 0);
    EXPECT_EQ(e.lengthTicks, 960);
    // With no tempo event 500000 us per quarter applies: 480 / 120 = 4 quarters of 500 ms.
    EXPECT_EQ(song.TickToTime(480), 2000);
}

TEST(TempoMap, TwoTempos) {
    auto holder = MakeSong(480, 3000);
        ScoreData& song = *holder;
    AddTempos(song, {{0, 500000}, {960, 250000}});
    song.EnsureTempoMap();
    const auto& entries = song.tempoMap->entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NEAR(entries[0]->msPerTick, 1.0416, 1e-4);
    EXPECT_NEAR(entries[1]->msPerTick, 0.5208, 1e-4);
    EXPECT_EQ(entries[0]->bpm, 120);
    EXPECT_EQ(entries[1]->bpm, 240);
    // 960 ticks are two quarters of 500 ms. The entry then runs to the song end: 3000 - 960 =
    // 2040.
    EXPECT_EQ(entries[1]->startTime, 1000);
    EXPECT_EQ(entries[1]->lengthTicks, 2040);
    // 501 ms into the second tempo, at 0.5208 ms a tick, is 961.9 ticks; the fraction is cut, so
    // 960 + 961 = 1921.
    EXPECT_EQ(song.tempoMap->TimeToTick(1501), 1921);
    EXPECT_EQ(song.tempoMap->TimeToTick(-5), 0);
    EXPECT_EQ(song.TickToTime(960 + 96), 1050);
}

TEST(TempoMap, FirstTempoLateGetsInsertedStart) {
    auto holder = MakeSong(480, 960);
        ScoreData& song = *holder;
    AddTempos(song, {{480, 400000}});
    song.EnsureTempoMap();
    const auto& entries = song.tempoMap->entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->startTick, 0);
    // The inserted start borrows the first real tempo, not the 120 BPM default, so tick 480 falls
    // at 400 ms.
    EXPECT_EQ(entries[0]->usPerQuarter, 400000);
    EXPECT_EQ(entries[0]->inserted, 1);
    EXPECT_EQ(entries[1]->inserted, 0);
    EXPECT_EQ(entries[1]->startTime, 400);
}

TEST(TempoMap, TickZeroRestatements) {
    auto holder = MakeSong(480, 960);
        ScoreData& song = *holder;
    AddTempos(song, {{0, 500000}, {0, 600000}});
    // Both are still stored here; once the map is built, a lookup at 0 yields the later one.
    // Another tempo at 0 after that leaves a single entry.
    ASSERT_EQ(song.tempoMap->entries.size(), 2u);
    song.EnsureTempoMap();
    EXPECT_EQ(song.tempoMap->FindEntry(0)->usPerQuarter, 600000);
    AddTempos(song, {{0, 700000}});
    ASSERT_EQ(song.tempoMap->entries.size(), 1u);
    EXPECT_EQ(song.tempoMap->entries[0]->usPerQuarter, 700000);
}

TEST(TempoMap, FindEntryEndsAtSongEnd) {
    auto holder = MakeSong(480, 960);
        ScoreData& song = *holder;
    AddTempos(song, {{0, 500000}, {480, 250000}});
    song.EnsureTempoMap();
    ASSERT_NE(song.tempoMap->FindEntry(960), nullptr);
    EXPECT_EQ(song.tempoMap->FindEntry(960)->startTick, 480);
    // Tick 960, the song end itself, still belongs to the last entry; one tick more has none, and
    // TickToTime reports that as -1.
    EXPECT_EQ(song.tempoMap->FindEntry(961), nullptr);
    EXPECT_EQ(song.TickToTime(961), -1);
    EXPECT_EQ(song.tempoMap->FindEntry(-10)->startTick, 0);
}

TEST(TempoMap, TracksInterleaveInTickOrder) {
    auto holder = MakeSong(480, 2400);
        ScoreData& song = *holder;
    AddTempos(song, {{0, 500000}, {1920, 250000}});  // first track
    // These ticks arrive behind the 1920 already stored, so the map has to be put in order, and
    // the repeated tempo at 0 must not leave a fourth entry.
    AddTempos(song, {{0, 500000}, {960, 400000}});   // second track
    song.EnsureTempoMap();
    const auto& entries = song.tempoMap->entries;
    ASSERT_EQ(entries.size(), 3u);
    const int32_t ticks[] = {0, 960, 1920};
    // Times follow the merged order: from 960 to 1920 are two quarters of 400 ms, so 1000 + 800 =
    // 1800.
    const int32_t times[] = {0, 1000, 1800};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i]->startTick, ticks[i]);
        EXPECT_EQ(entries[i]->startTime, times[i]);
        EXPECT_GE(entries[i]->lengthTicks, 0);
    }
}

// A tempo of 0 is taken as 120 BPM; a tempo past what three data bytes hold is refused.
TEST(TempoMap, RefusesUnusableTempos) {
    auto holder = MakeSong(480, 960);
        ScoreData& song = *holder;
    const uint8_t zero[3] = {0, 0, 0};
    const uint8_t five[5] = {0, 7, 0xA1, 0x20, 0};
    const uint8_t huge[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t justPast[4] = {1, 0, 0, 0};
    EXPECT_TRUE(song.AddTempoEvent(0, zero, 3));
    ASSERT_EQ(song.tempoMap->entries.size(), 1u);
    EXPECT_EQ(song.tempoMap->entries[0]->usPerQuarter, 500000);
    EXPECT_EQ(song.tempoMap->entries[0]->bpm, 120);
    song.tempoMap->ClearEntries();
    EXPECT_FALSE(song.AddTempoEvent(0, five, 5));
    EXPECT_FALSE(song.AddTempoEvent(0, huge, 4));
    EXPECT_FALSE(song.AddTempoEvent(0, justPast, 4));
    // Skipping the first byte leaves 0xFFFFFF, the largest tempo that three bytes can hold.
    EXPECT_TRUE(song.AddTempoEvent(0, huge + 1, 3));
    ASSERT_EQ(song.tempoMap->entries.size(), 1u);
    song.songEndTick = INT32_MAX;
    song.EnsureTempoMap();
    // At about 35 ms a tick the true time is far beyond 32 bits, so the result is capped instead
    // of wrapping.
    EXPECT_EQ(song.TickToTime(INT32_MAX), INT32_MAX);
}

struct MeterCase {
    const char* name;
    int32_t q, songEnd;
    std::vector<Meter> meters;
    // startTick, firstMeasure, measureCount, ticksPerMeasure per entry
    std::vector<std::vector<int32_t>> expected;
};

TEST(MeterMap, ComputeMeasures) {
    // A signature moves to the nearest bar line of the meter before it: with 1440-tick bars, 1500
    // goes to 1440 and 600 to 0. One that lands on its predecessor's start replaces it, as 2/4
    // does with 6/8. Measure counts round up, so 1930 / 1920 gives 2, and an empty song still has
    // one. A measure lasts at least one tick: 1/32 at division 1 would otherwise come to 0.
    const MeterCase cases[] = {
        {"no signature", 480, 3840, {}, {{0, 0, 2, 1920}}},
        {"3/4 then 4/4 moved to the bar line", 480, 1440 + 1920, {{0, 3, 2}, {1500, 4, 2}},
         {{0, 0, 1, 1440}, {1440, 1, 1, 1920}}},
        {"6/8 then 2/4 drops the first", 480, 960, {{0, 6, 3}, {600, 2, 2}}, {{0, 0, 1, 960}}},
        {"partial last measure counts", 480, 1930, {{0, 4, 2}}, {{0, 0, 2, 1920}}},
        {"end on a bar line", 480, 3840, {{0, 4, 2}}, {{0, 0, 2, 1920}}},
        {"empty song keeps one measure", 480, 0, {{0, 4, 2}}, {{0, 0, 1, 1920}}},
        {"late signature pulled back counts none", 480, 7680, {{0, 4, 2}, {1000, 3, 2}, {1100, 2, 2}},
         {{0, 0, 1, 1920}, {1920, 1, 6, 960}}},
        {"signature pulled behind its predecessor counts none", 480, 30720 + 1920,
         {{0, 16, 0}, {15360, 1, 5}, {15361, 4, 2}}, {{0, 0, 1, 30720}, {30720, 1, 1, 1920}}},
        {"tiny division keeps measures at least a tick", 1, 10, {{0, 1, 5}}, {{0, 0, 10, 1}}},
    };
    for (const MeterCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = MakeSong(c.q, c.songEnd);
        ScoreData& song = *holder;
        AddMeters(song, c.meters);
        song.EnsureTempoMap();
        song.EnsureMeterMap();
        song.meterMap->ComputeMeasures();
        const auto& entries = song.meterMap->entries;
        ASSERT_EQ(entries.size(), c.expected.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i]->startTick, c.expected[i][0]) << i;
            EXPECT_EQ(entries[i]->firstMeasure, c.expected[i][1]) << i;
            EXPECT_EQ(entries[i]->measureCount, c.expected[i][2]) << i;
            EXPECT_EQ(entries[i]->ticksPerMeasure, c.expected[i][3]) << i;
            EXPECT_GE(entries[i]->ticksPerBeat, 1) << i;
        }
    }
}

TEST(MeterMap, AddEventOrderAndRefusals) {
    auto holder = MakeSong(480, 1920);
        ScoreData& song = *holder;
    AddMeters(song, {{300, 3, 2}});
    ASSERT_EQ(song.meterMap->entries.size(), 1u);
    EXPECT_EQ(song.meterMap->entries[0]->startTick, 0);  // the first signature always starts the song
    AddMeters(song, {{0, 2, 2}});
    ASSERT_EQ(song.meterMap->entries.size(), 1u);
    EXPECT_EQ(song.meterMap->entries[0]->numerator, 2);

    const uint8_t later[4] = {5, 3, 0, 0};
    // AddEvent returns the new entry's index, or -1 on refusal. Here a tick equal to the last
    // entry's or before it is refused.
    EXPECT_EQ(song.meterMap->AddEvent(960, later), 1);
    EXPECT_EQ(song.meterMap->AddEvent(960, later), -1);
    EXPECT_EQ(song.meterMap->AddEvent(480, later), -1);
    const uint8_t noNumerator[4] = {0, 2, 0, 0};
    const uint8_t hugeExponent[4] = {4, 40, 0, 0};
    const uint8_t exponent31[4] = {4, 31, 0, 0};
    EXPECT_EQ(song.meterMap->AddEvent(2000, noNumerator), -1);
    EXPECT_EQ(song.meterMap->AddEvent(2000, hugeExponent), -1);
    EXPECT_EQ(song.meterMap->AddEvent(2000, exponent31), -1);
    // Exponent 30 is still accepted while 31 is not. The values are then capped, numerator 40 to
    // 16 and denominator to 32, so a measure has 960 ticks.
    const uint8_t wide[4] = {40, 30, 0, 0};
    ASSERT_EQ(song.meterMap->AddEvent(2000, wide), 2);
    const MeterEntry& e = *song.meterMap->entries[2];
    EXPECT_EQ(e.numerator, 16);
    EXPECT_EQ(e.denominator, 32);
    EXPECT_EQ(e.ticksPerMeasure, 480 * 16 * 4 / 32);
    EXPECT_EQ(e.ticksPerBeat, 60);
}

TEST(MeterMap, GetMeasureAtAndTimes) {
    auto holder = MakeSong(480, 1440 + 1920 * 2);
        ScoreData& song = *holder;
    AddTempos(song, {{0, 500000}});
    AddMeters(song, {{0, 3, 2}, {1440, 4, 2}});
    song.PrepareAfterLoad();
    int32_t start = -1, perMeasure = -1, perBeat = -1, denominator = -1;
    // Measures count from 0 across meter changes: one 3/4 bar ends at 1440 and one 4/4 bar at
    // 3360, so tick 3365 is in measure 2.
    EXPECT_EQ(song.meterMap->GetMeasureAt(1440 + 1920 + 5, &start, &perMeasure, &perBeat, &denominator), 2);
    EXPECT_EQ(start, 1440 + 1920);
    EXPECT_EQ(perMeasure, 1920);
    EXPECT_EQ(perBeat, 480);
    EXPECT_EQ(denominator, 4);
    // The out pointers may be null, and a tick before the song counts as measure 0.
    EXPECT_EQ(song.meterMap->GetMeasureAt(-50, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(song.meterMap->entries[1]->startTime, 1500);
    EXPECT_EQ(song.meterMap->entries[1]->durationTime, 4000);
}

TEST(KeyMap, EntriesAndLookups) {
    auto holder = MakeSong(480, 1920);
        ScoreData& song = *holder;
    // -100 stands for no key entries at all, which differs from the 0 given below for a tick ahead
    // of the first key.
    EXPECT_EQ(song.GetBalanceKeyAt(100), -100);
    EXPECT_EQ(song.GetBalanceModeAt(100), -100);
    // 0xFD is -3 as a signed byte, which means three flats. The mode byte 3 is read back as 1.
    const uint8_t threeFlats[2] = {0xFD, 3};
    song.AddKeySignature(960, threeFlats, 2);
    EXPECT_EQ(song.GetBalanceKeyAt(100), 0);
    EXPECT_EQ(song.GetBalanceModeAt(100), 0);
    EXPECT_EQ(song.GetBalanceAt(100), nullptr);
    EXPECT_EQ(song.GetBalanceKeyAt(960), -3);
    // 5000 lies past the song end, yet the last key still holds, unlike in the tempo lookup.
    EXPECT_EQ(song.GetBalanceModeAt(5000), 1);

    const uint8_t twoSharps[2] = {2, 0};
    EXPECT_EQ(song.keyMap->AddEvent(960, twoSharps), -1);
    EXPECT_EQ(song.keyMap->AddEvent(1200, twoSharps), 1);
    song.EnsureBalanceMap();
    song.keyMap->ComputeLengths();
    ASSERT_EQ(song.keyMap->entries.size(), 2u);
    // Each key lasts until the next one, 1200 - 960 = 240, and the last until the song end, 1920 -
    // 1200 = 720.
    EXPECT_EQ(song.keyMap->entries[0]->lengthTicks, 240);
    EXPECT_EQ(song.keyMap->entries[1]->lengthTicks, 720);
}

TEST(KeyMap, DefaultIsCMajorAndTickZeroReplaces) {
    auto holder = MakeSong(480, 1920);
        ScoreData& song = *holder;
    song.EnsureBalanceMap();
    ASSERT_EQ(song.keyMap->entries.size(), 1u);
    EXPECT_EQ(song.GetBalanceKeyAt(0), 0);
    EXPECT_EQ(song.GetBalanceModeAt(0), 0);
    const uint8_t oneSharp[2] = {1, 0};
    song.AddKeySignature(0, oneSharp, 2);
    ASSERT_EQ(song.keyMap->entries.size(), 1u);
    // A tick before the song reads the entry at tick 0, now the one sharp that replaced the
    // default.
    EXPECT_EQ(song.GetBalanceKeyAt(-1), 1);
}

}  // namespace
