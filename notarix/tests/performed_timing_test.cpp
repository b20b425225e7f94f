// Telling a track played by a person from one written on a grid, by its notes' starts.
#include <gtest/gtest.h>

#include <cstdint>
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

TEST(PerformedTimingTest, APersonsStartsLieAtManyPlacesInTheBeat) {
    const struct {
        const char* what;
        std::vector<int32_t> starts;
        bool scattered;
    } cases[] = {
        {"a sequenced swing a tick before the triplet", AtPlaces(Places(40, 1), 0), false},
        {"a sequenced track delayed 20 ticks", AtPlaces(Places(40, 2), 10), false},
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

// A beat of few ticks holds few places: as many as a 64th has ticks are enough, and never fewer
// than five, more than a sequencer's delayed 16ths take.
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

// A beat whose strikes fit the 16th-triplet grid better than the 16th grid by lead ticks.
BeatFit LeansToTriplets(int beat, int64_t lead) { return {beat * kQuarter, 100 + lead, 100, 100 + lead}; }
// One that fits the 16th grid better than both triplet grids by lead ticks.
BeatFit LeansToSixteenths(int beat, int64_t lead) { return {beat * kQuarter, 100, 100 + lead, 100 + lead}; }
// One whose strikes fit every grid alike.
BeatFit Neutral(int beat) { return {beat * kQuarter, 0, 0, 0}; }

// At 480 ticks a quarter: a beat leads by more than 60 ticks (half a 16th) to be written in
// triplets alone; a run is of triplet feel with two beats or more leading to triplets by more
// than 30 ticks (a quarter of a 16th) within four beats of it, more than twice as many as lead to
// 16ths over 8th triplets by more than 40 (a third of a 16th); there a beat is in triplets unless
// it leads to 16ths over both triplet grids by more than 60 ticks.
TEST(PerformedTimingTest, BeatsAreInTripletsAloneOrInARunOfTripletFeel) {
    const auto T = LeansToTriplets;
    const auto S = LeansToSixteenths;
    const struct {
        const char* what;
        std::vector<BeatFit> beats;
        size_t beat;  // the beat looked at
        bool triplets;
    } cases[] = {
        {"a beat of clear triplets alone", {T(0, 61)}, 0, true},
        {"a beat leading by half a 16th alone", {T(0, 60)}, 0, false},
        {"two beats leaning to triplets", {T(0, 31), T(1, 31)}, 0, true},
        {"two beats leaning by a quarter of a 16th", {T(0, 30), T(1, 30)}, 0, false},
        {"one beat leaning to triplets", {T(0, 40), Neutral(1), Neutral(2)}, 0, false},
        {"a neutral beat in a run of triplet feel", {T(0, 31), Neutral(1), T(2, 31)}, 1, true},
        {"two beats four beats apart share a run", {T(0, 31), T(4, 31)}, 0, true},
        {"five beats apart they do not", {T(0, 31), T(5, 31)}, 0, false},
        {"a neutral beat among five leaning to triplets and two to 16ths",
         {T(0, 31), T(1, 31), T(2, 31), S(3, 41), Neutral(4), S(5, 41), T(6, 31), T(7, 31)}, 4, true},
        {"a neutral beat among four leaning to triplets and two to 16ths",
         {T(0, 31), T(1, 31), S(3, 41), Neutral(4), S(5, 41), T(6, 31), T(7, 31)}, 3, false},
        {"two leaning to triplets and one to 16ths by a third of a 16th", {T(0, 31), T(1, 31), S(2, 40)}, 0, true},
        {"two leaning to triplets and one to 16ths by more", {T(0, 31), T(1, 31), S(2, 41)}, 0, false},
        {"a beat of clear 16ths in triplet feel", {T(0, 31), T(1, 31), T(2, 31), S(3, 61)}, 3, false},
        {"a beat leading to 16ths by half a 16th in triplet feel", {T(0, 31), T(1, 31), T(2, 31), S(3, 60)}, 3, true},
        {"16ths fitting worse than 16th triplets in triplet feel", {T(0, 31), T(1, 31), T(2, 31), {3 * kQuarter, 100, 99, 200}}, 3, true},
        {"8ths off the 8th triplets, the 16th triplets alike", {T(0, 31), T(1, 31), {2 * kQuarter, 100, 99, 141}}, 0, false},
    };
    for (const auto& c : cases) {
        const std::vector<bool> triplets = TripletBeats(c.beats, kQuarter);
        ASSERT_EQ(triplets.size(), c.beats.size()) << c.what;
        EXPECT_EQ(triplets[c.beat], c.triplets) << c.what;
    }
    EXPECT_TRUE(TripletBeats({}, kQuarter).empty());
}

// A beat in triplets starts on the 8th-triplet grid when its strikes fit it within a third of a
// 16th (40 ticks at 480) as well as the 16th-triplet grid.
TEST(PerformedTimingTest, ABeatInTripletsKeepsTo8thTripletsWhenTheyFitAsWell) {
    EXPECT_TRUE(InEighthTriplets({0, 80, 30, 30}, kQuarter));
    EXPECT_TRUE(InEighthTriplets({0, 80, 30, 70}, kQuarter));
    EXPECT_FALSE(InEighthTriplets({0, 80, 30, 71}, kQuarter));
    EXPECT_FALSE(InEighthTriplets(FitOfBeat(0, {0, 80, 160, 240, 320, 400}, kQuarter), kQuarter));
    EXPECT_TRUE(InEighthTriplets(FitOfBeat(0, {0, 160, 350}, kQuarter), kQuarter));
}

}  // namespace
