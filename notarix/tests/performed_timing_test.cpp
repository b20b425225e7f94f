// Telling a track played by a person from one written on a grid, by its notes' starts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "score/performed_timing.h"

namespace {

constexpr int32_t kQuarter = 480;

// Eighths on the grid, count of them, with the given starts moved by shift.
std::vector<int32_t> Eighths(int count, const std::vector<int>& moved, int shift) {
    std::vector<int32_t> starts;
    for (int i = 0; i < count; ++i) starts.push_back(i * kQuarter / 2);
    for (int i : moved) starts[i] += shift;
    return starts;
}

std::vector<int> Every(int from, int step, int count) {
    std::vector<int> picked;
    for (int i = from; i < count; i += step) picked.push_back(i);
    return picked;
}

TEST(PerformedTimingTest, MostStartsOffTheGridMakeAPerformedTrack) {
    const struct {
        const char* what;
        std::vector<int32_t> starts;
        int32_t quarter;
        bool performed;
    } cases[] = {
        {"all on the grid", Eighths(16, {}, 0), kQuarter, false},
        {"32nds and 16th triplets", {0, 60, 80, 160, 180, 300, 320, 400}, kQuarter, false},
        {"a sequenced song with a few graces", Eighths(16, {3, 7, 11}, -20), kQuarter, false},
        {"a sequenced song swung at 60 %, half its notes off", Eighths(16, Every(1, 2, 16), 48), kQuarter, false},
        {"half the notes off the grid", Eighths(16, Every(0, 2, 16), 7), kQuarter, false},
        {"one more than half off the grid", Eighths(15, Every(0, 2, 15), 7), kQuarter, true},
        {"every note a little off", Eighths(16, Every(0, 1, 16), -13), kQuarter, true},
        {"a tick off a 16th triplet", Eighths(16, Every(0, 1, 16), 81), kQuarter, true},
        {"16th triplets at 256 ticks a quarter", {0, 43, 85, 128, 171, 213, 256, 299, 341}, 256, false},
        {"a tick off them", {1, 44, 86, 129, 172, 214, 257, 300, 342}, 256, true},
        {"no ticks a quarter", Eighths(16, Every(0, 1, 16), 7), 0, false},
        {"no notes", {}, kQuarter, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPerformedTiming(c.starts, c.quarter), c.performed) << c.what;
}

// Starts at the given places in the beat, each in its own beat, then count on the grid.
std::vector<int32_t> AtPlaces(const std::vector<int>& places, int onGrid) {
    std::vector<int32_t> starts;
    int beat = 0;
    for (int place : places) starts.push_back(beat++ * kQuarter + place);
    for (int i = 0; i < onGrid; ++i) starts.push_back(beat++ * kQuarter);
    return starts;
}

// The places of count starts, cycling through distinct places near the beat's eighths.
std::vector<int> Places(int count, int distinct) {
    std::vector<int> places;
    for (int i = 0; i < count; ++i) places.push_back(240 + 7 + i % distinct);
    return places;
}

std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Eighths each a little off: 1 to 23 ticks late.
std::vector<int32_t> Jittered(int count) {
    std::vector<int32_t> starts;
    for (int i = 0; i < count; ++i) starts.push_back(i * kQuarter / 2 + i * 7 % 23 + 1);
    return starts;
}

// count 16ths, each moved by the next of the delays in turn.
std::vector<int32_t> Sixteenths(int count, const std::vector<int>& delays) {
    std::vector<int32_t> starts;
    for (int i = 0; i < count; ++i) starts.push_back(i * kQuarter / 4 + delays[static_cast<size_t>(i) % delays.size()]);
    return starts;
}

TEST(PerformedTimingTest, APersonsStartsLieAtManyPlacesInTheBeat) {
    const struct {
        const char* what;
        std::vector<int32_t> starts;
        bool scattered;
    } cases[] = {
        {"a sequenced swing a tick before the triplet", AtPlaces(Places(40, 1), 0), false},
        {"a sequenced track delayed 20 ticks", AtPlaces(Places(40, 2), 10), false},
        {"a sequenced track of 16ths delayed 19 or 20 ticks", Sixteenths(64, {19, 20, 20}), false},
        {"16ths a person plays late", Sixteenths(64, {19, 20, 23, 12, 26, 16, 21, 9}), true},
        {"one place for every four starts off the grid", AtPlaces(Places(40, 10), 10), true},
        {"one place fewer", AtPlaces(Places(40, 9), 10), false},
        {"performed, but half on the grid", AtPlaces(Places(20, 20), 20), false},
        {"a person's starts", Jittered(32), true},
        {"a person's starts, forty times as many", Jittered(1280), true},
        {"a sequenced swing, forty times as many", AtPlaces(Places(1280, 1), 400), false},
        {"one run of two with a place for every four starts", AtPlaces(Joined(Places(32, 8), Places(32, 1)), 0), true},
        {"one run of two with a place fewer", AtPlaces(Joined(Places(32, 7), Places(32, 1)), 0), false},
        {"one run of three with a place for every four starts",
         AtPlaces(Joined(Joined(Places(32, 8), Places(32, 1)), Places(32, 1)), 0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsScatteredPerformedTiming(c.starts, kQuarter), c.scattered) << c.what;
}

// count starts, each in its own beat of quarter ticks, cycling through distinct places just after
// the beat's middle.
std::vector<int32_t> AfterTheMiddle(int count, int distinct, int32_t quarter) {
    std::vector<int32_t> starts;
    for (int i = 0; i < count; ++i) starts.push_back(i * quarter + quarter / 2 + 1 + i % distinct);
    return starts;
}

// count starts at 200 ticks a quarter, every one on an even tick (a file of 100 read at twice its
// division), cycling through distinct even places just after the beat's middle; moved a tick.
std::vector<int32_t> OnEvenTicks(int count, int distinct, int moved) {
    std::vector<int32_t> starts;
    for (int i = 0; i < count; ++i) starts.push_back(i * 200 + 100 + 2 + 2 * (i % distinct) + (i < moved ? 1 : 0));
    return starts;
}

// A beat of few ticks holds few places: as many as a 64th has ticks are enough, and never fewer
// than five, more than a sequencer's delayed 16ths take; a file read at a multiple of its division
// has the places of its own.
TEST(PerformedTimingTest, AtALowDivisionAPersonsStartsFillAFewPlaces) {
    const struct {
        const char* what;
        std::vector<int32_t> starts;
        int32_t quarter;
        bool scattered;
    } cases[] = {
        {"63 starts at 15 places, 96 ticks a quarter", AfterTheMiddle(63, 15, 96), 96, true},
        {"63 starts at 15 places, 480 ticks a quarter", AfterTheMiddle(63, 15, 480), 480, false},
        {"40 starts at a 64th's six places", AfterTheMiddle(40, 6, 96), 96, true},
        {"at one place fewer", AfterTheMiddle(40, 5, 96), 96, false},
        {"at five places, 64 ticks a quarter", AfterTheMiddle(40, 5, 64), 64, true},
        {"delayed 16ths' four places, 48 ticks a quarter", AfterTheMiddle(40, 4, 48), 48, false},
        {"40 starts at a 64th's six places of 100 ticks a quarter read at 200", OnEvenTicks(40, 6, 0), 200, true},
        {"at one place fewer", OnEvenTicks(40, 5, 0), 200, false},
        {"one start a tick off the even ticks, a place more", OnEvenTicks(40, 6, 1), 200, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsScatteredPerformedTiming(c.starts, c.quarter), c.scattered) << c.what;
}

// The 16th-triplet and 8th-triplet grids round to the nearest tick where a quarter does not
// divide by six: at 256 ticks the first 16th triplet is 42.67, so tick 43.
TEST(PerformedTimingTest, TheTripletGridsRoundToTheNearestTick) {
    const struct {
        int64_t ticks;
        int32_t quarter;
        int64_t sixteenthTriplet, eighthTriplet;
    } cases[] = {
        {42, 256, 43, 0},    {43, 256, 43, 85},    {63, 256, 43, 85},  {85, 256, 85, 85}, {170, 256, 171, 171},
        {299, 256, 299, 341}, {-42, 256, -43, 0}, {16, 100, 17, 0},   {49, 100, 50, 33}, {79, 480, 80, 0},
        {120, 480, 160, 160}, {400, 480, 400, 480},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NearestSixteenthTriplet(c.ticks, c.quarter), c.sixteenthTriplet) << c.ticks << " at " << c.quarter;
        EXPECT_EQ(NearestEighthTriplet(c.ticks, c.quarter), c.eighthTriplet) << c.ticks << " at " << c.quarter;
    }
}

TEST(PerformedTimingTest, ABeatsFitIsItsStrikesDistanceFromEachGrid) {
    const struct {
        const char* what;
        std::vector<int64_t> places;
        int64_t sixteenths, sixteenthTriplets, eighthTriplets;
    } cases[] = {
        {"8th triplets", {0, 160, 320}, 80, 0, 0},
        {"16ths", {0, 120, 240, 360}, 0, 80, 160},
        {"16th triplets", {0, 80, 160, 240, 320, 400}, 160, 0, 240},
        {"a shuffle's pair a little late", {10, 330}, 40, 20, 20},
        {"struck just before the beat", {-10}, 10, 10, 10},
    };
    for (const auto& c : cases) {
        const BeatFit fit = FitOfBeat(960, c.places, kQuarter);
        EXPECT_EQ(fit.start, 960) << c.what;
        EXPECT_EQ(fit.sixteenths, c.sixteenths) << c.what;
        EXPECT_EQ(fit.sixteenthTriplets, c.sixteenthTriplets) << c.what;
        EXPECT_EQ(fit.eighthTriplets, c.eighthTriplets) << c.what;
    }
}

// Beats of these strikes, one a quarter from the given beat on.
std::vector<BeatFit> Beats(int from, const std::vector<std::vector<int64_t>>& strikes) {
    std::vector<BeatFit> beats;
    for (const auto& places : strikes) beats.push_back(FitOfBeat(int64_t{from++} * kQuarter, places, kQuarter));
    return beats;
}

// The strikes off a beat's start tell the grids apart: a shuffle's pair 10 ticks late (at 480 a
// quarter) fits the 8th triplets at 3 x 11 a strike (its distance and a tick, times the points a
// beat) against the 16ths' 4 x 31: each strike lends the triplets ln(124 / 33) = 1.32.
TEST(PerformedTimingTest, TheTripletFeelOfStrikesIsHowMuchLikelierTheTripletGridsMakeThem) {
    const auto feel = [](const std::vector<int64_t>& places) { return TripletFeel(FitOfBeat(0, places, kQuarter).offBeat); };
    EXPECT_NEAR(feel({0, 330}), std::log(124.0 / 33), 1e-9);
    EXPECT_NEAR(feel({-50, 0, 50, 330}), std::log(124.0 / 33), 1e-9) << "strikes within half a 16th of the beat";
    EXPECT_NEAR(feel({330, 330}), 2 * std::log(124.0 / 33), 1e-9);
    EXPECT_NEAR(feel({240}), std::log(2.0 / (3 * 81)), 1e-9) << "an 8th";
    EXPECT_LT(feel({0, 240, 324}), 0) << "an 8th and a 16th a third of a 16th early, on the 16th triplets";
    EXPECT_LT(feel({0, 120, 240, 360}), 0);
    EXPECT_EQ(feel({0}), 0);
    EXPECT_EQ(TripletFeel({}), 0);
}

// A beat is in triplets alone when its strikes fit the 16th-triplet grid better than the 16th grid
// by more than half a 16th (60 ticks); in a run (four beats either side) whose strikes off the beat
// make the triplet grids more than e^2 times likelier, unless it fits the 16th grid better than
// both triplet grids by more than half a 16th.
TEST(PerformedTimingTest, BeatsAreInTripletsAloneOrInARunOfTripletFeel) {
    const std::vector<int64_t> pair = {0, 330};          // a shuffle's pair, 10 ticks late: 1.32
    const std::vector<int64_t> loosePair = {20, 330};    // its first strike 20 ticks late
    const std::vector<int64_t> quarter = {0};            // tells nothing
    const std::vector<int64_t> sixteenths = {0, 120, 240, 360};
    const struct {
        const char* what;
        std::vector<std::vector<int64_t>> beats;
        size_t beat;  // the beat looked at
        bool triplets;
    } cases[] = {
        {"a beat of triplets leading by 62 ticks beside 16ths", {{0, 160, 329}, sixteenths, sixteenths}, 0, true},
        {"a beat of triplets leading by 60 ticks beside 16ths", {{0, 160, 330}, sixteenths, sixteenths}, 0, false},
        {"one shuffle's pair", {pair, quarter, quarter}, 0, false},
        {"two shuffle's pairs", {pair, pair}, 0, true},
        {"a quarter between two pairs", {pair, quarter, pair}, 1, true},
        {"pairs four beats apart share a run", {pair, quarter, quarter, quarter, pair}, 0, true},
        {"five beats apart they do not", {pair, quarter, quarter, quarter, quarter, pair}, 0, false},
        {"16ths beside two pairs", {pair, pair, sixteenths}, 0, false},
        {"a beat of 16ths among pairs", {pair, pair, pair, pair, {0, 120, 240}, pair, pair, pair, pair}, 4, false},
        {"an 8th leading to 16ths by 62 ticks among pairs", {pair, pair, pair, pair, {0, 249}, pair, pair, pair, pair}, 4, false},
        {"an 8th leading to 16ths by 60 ticks among pairs", {pair, pair, pair, pair, {0, 250}, pair, pair, pair, pair}, 4, true},
        {"a quarter among pairs", {pair, pair, pair, pair, quarter, pair, pair, pair, pair}, 4, true},
        // A take whose strikes near a beat's start lie 20 ticks off it: 16ths by 72 ticks are not
        // out of the run's feel (80 needed), 16ths by 130 are; in a crisp take 72 are.
        {"a loose take's triplets near 16ths",
         {loosePair, loosePair, loosePair, loosePair, {-20, 122, 358}, loosePair, loosePair, loosePair, loosePair}, 4, true},
        {"a loose take's 16ths",
         {loosePair, loosePair, loosePair, loosePair, {-20, 125, 235, 355}, loosePair, loosePair, loosePair, loosePair}, 4, false},
        {"a crisp take's triplets near 16ths", {pair, pair, pair, pair, {-20, 122, 358}, pair, pair, pair, pair}, 4, false},
    };
    for (const auto& c : cases) {
        const std::vector<BeatFit> beats = Beats(0, c.beats);
        const std::vector<bool> triplets = TripletBeats(beats, kQuarter, TimingSpread(beats));
        ASSERT_EQ(triplets.size(), c.beats.size()) << c.what;
        EXPECT_EQ(triplets[c.beat], c.triplets) << c.what;
    }
    EXPECT_TRUE(TripletBeats({}, kQuarter, 1).empty());
}

// A run left undecided takes the feel of the beats within 16 of it when they make triplets e^8
// times likelier: loose pairs (their second strike 25 ticks past the triplet, 15 before the 16th)
// with seven shuffle's pairs (10 ticks late) are heard as a shuffle when four (8.003), not when
// five (7.78), nor when a pair lies 17 beats off or the run's 8ths say straight.
TEST(PerformedTimingTest, ALooseRunHasTheFeelOfTheBarsAroundIt) {
    const std::vector<int64_t> pair = {0, 330}, loose = {0, 345}, quarter = {0}, eighths = {0, 240};
    const auto beats = [](std::initializer_list<std::pair<std::vector<int64_t>, int>> parts) {
        std::vector<std::vector<int64_t>> list;
        for (const auto& [places, count] : parts) list.insert(list.end(), static_cast<size_t>(count), places);
        return list;
    };
    EXPECT_NEAR(TripletFeel(FitOfBeat(0, std::vector<int64_t>(9, 345), kQuarter).offBeat), -1.78, 0.01);
    const struct {
        const char* what;
        std::vector<std::vector<int64_t>> beats;
        size_t beat;
        bool triplets;
    } cases[] = {
        {"loose pairs alone", beats({{loose, 9}}), 4, false},
        {"four loose pairs after seven pairs", beats({{pair, 7}, {quarter, 5}, {loose, 4}}), 12, true},
        {"five loose pairs after seven pairs", beats({{pair, 7}, {quarter, 5}, {loose, 5}}), 12, false},
        {"seven pairs, the first 16 beats off", beats({{pair, 7}, {quarter, 9}, {loose, 4}}), 16, true},
        {"seven pairs, the first 17 beats off", beats({{pair, 7}, {quarter, 10}, {loose, 4}}), 17, false},
        {"8ths around a quarter among pairs",
         beats({{pair, 16}, {quarter, 3}, {eighths, 1}, {quarter, 1}, {eighths, 1}, {quarter, 3}, {pair, 12}}), 20, false},
    };
    for (const auto& c : cases) {
        const std::vector<BeatFit> beats = Beats(0, c.beats);
        const std::vector<bool> triplets = TripletBeats(beats, kQuarter, TimingSpread(beats));
        EXPECT_EQ(triplets[c.beat], c.triplets) << c.what;
    }
}

// A beat in triplets starts on the 8th-triplet grid when its strikes fit it within a third of a
// 16th (40 ticks at 480) as well as the 16th-triplet grid, or within three times the take's spread
// when that is more: a loose take's strikes far off the 8th triplets keep to them.
TEST(PerformedTimingTest, ABeatInTripletsKeepsTo8thTripletsWhenTheyFitAsWell) {
    EXPECT_TRUE(InEighthTriplets({0, 80, 30, 30, {}}, kQuarter, 1));
    EXPECT_TRUE(InEighthTriplets({0, 80, 30, 70, {}}, kQuarter, 13));
    EXPECT_FALSE(InEighthTriplets({0, 80, 30, 71, {}}, kQuarter, 13));
    EXPECT_TRUE(InEighthTriplets({0, 80, 30, 90, {}}, kQuarter, 20));
    EXPECT_FALSE(InEighthTriplets({0, 80, 30, 91, {}}, kQuarter, 20));
    EXPECT_FALSE(InEighthTriplets(FitOfBeat(0, {0, 80, 160, 240, 320, 400}, kQuarter), kQuarter, 25));
    EXPECT_TRUE(InEighthTriplets(FitOfBeat(0, {0, 160, 350}, kQuarter), kQuarter, 1));
    // 40 ms off at 160 BPM, a hand late: a strike 65 ticks off.
    EXPECT_TRUE(InEighthTriplets(FitOfBeat(0, {-23, 170, -23, 385}, kQuarter), kQuarter, 27));
    EXPECT_FALSE(InEighthTriplets(FitOfBeat(0, {-23, 170, -23, 385}, kQuarter), kQuarter, 5));
}

// A take's spread is the mean distance of the strikes within half a 16th of their beat's start
// from it, a tick at least; strikes further off tell nothing of it.
TEST(PerformedTimingTest, ATakesSpreadIsHowFarItsStrikesLieFromTheirBeats) {
    EXPECT_DOUBLE_EQ(TimingSpread(Beats(0, {{-20, 160}, {10, 320}, {60}})), 30.0);
    EXPECT_DOUBLE_EQ(TimingSpread(Beats(0, {{-20, 160}, {10, 320}, {61}})), 15.0);
    EXPECT_DOUBLE_EQ(TimingSpread(Beats(0, {{0, 240}})), 1.0);
    EXPECT_DOUBLE_EQ(TimingSpread(Beats(0, {{240}})), 1.0);
    EXPECT_DOUBLE_EQ(TimingSpread({}), 1.0);
}

}  // namespace
