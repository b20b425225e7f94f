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

// A strike within half a 16th of its beat's start costs its distance from it, in spreads, on any
// grid; another its distance from the grid's nearest point in spreads and the log of the grid's
// points off the beat's start.
TEST(PerformedTimingTest, AStrikeCostsItsDistanceInSpreadsAndItsGridsPoints) {
    const struct {
        int64_t place;
        BeatGrid grid;
        double spread;
        double cost;
    } cases[] = {
        {-20, BeatGrid::kSixteenths, 10, 2.0},
        {60, BeatGrid::kEighthTriplets, 20, 3.0},
        {60, BeatGrid::kSixteenthTriplets, 20, 3.0},
        {330, BeatGrid::kSixteenths, 10, 3.0 + std::log(4.0)},
        {250, BeatGrid::kSixteenths, 10, 1.0 + std::log(2.0)},
        {330, BeatGrid::kEighthTriplets, 10, 1.0 + std::log(2.0)},
        {330, BeatGrid::kSixteenthTriplets, 10, 1.0 + std::log(4.0)},
        {250, BeatGrid::kSixteenthTriplets, 5, 2.0 + std::log(6.0)},
        {440, BeatGrid::kEighthTriplets, 20, 2.0 + std::log(2.0)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(StrikeCost(c.place, c.grid, kQuarter, c.spread), c.cost, 1e-9) << c.place << " at a spread of " << c.spread;
}

// A hand's grids over the take, from beats of these strikes, a quarter apart.
std::vector<BeatGrid> Grids(const std::vector<std::vector<int64_t>>& strikes, double spread) {
    std::vector<HandBeat> beats;
    int64_t start = 0;
    for (const auto& places : strikes) beats.push_back({start++ * kQuarter, places});
    return HandGrids(beats, kQuarter, spread);
}

// The beats repeated.
std::vector<std::vector<int64_t>> Times(const std::vector<int64_t>& beat, int count) {
    return std::vector<std::vector<int64_t>>(static_cast<size_t>(count), beat);
}

std::vector<std::vector<int64_t>> Then(std::vector<std::vector<int64_t>> a, const std::vector<std::vector<int64_t>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr BeatGrid k16ths = BeatGrid::kSixteenths;
constexpr BeatGrid k8thTriplets = BeatGrid::kEighthTriplets;
constexpr BeatGrid k16thTriplets = BeatGrid::kSixteenthTriplets;

// A hand's beats take the grids that cost least together. Each case lies near where its answer
// turns (the costs in nats at 480 ticks a quarter):
// - a beat of 8th triplets among 8ths, 12 ticks spread: 80 / 12 + 2 ln 2 - 0.5 = 7.55 nats nearer
//   triplets, more than two changes of feel (6);
// - one of 8ths among shuffle pairs, 15 ticks spread: 80 / 15 + 0.5 = 5.83 nearer 16ths, less than
//   two changes; at 13 ticks 6.65, more;
// - loose pairs, their second strike 18 ticks from 320 and 22 from 360 at 20 ticks spread: each beat
//   0.2 + ln 2 = 0.89 nearer triplets, more than a triplet beat's 0.5; 24 from 320 and 16 from 360:
//   0.29, less; halfway, 20 from each: ln 2 = 0.69, more (a 16th off the 8th is a finer point of its
//   grid than an 8th triplet of its own: 1 in 4 against 1 in 2);
// - a loose beat of 8th triplets whose third strike lies nearer a 16th triplet (170 and 270 at 20
//   ticks spread): 20 / 20 nearer the 16th triplets, less than their finer points and dearer beat;
// - 16ths on time: 16ths, though the 8th triplets' points are likelier; 16th triplets on time at
//   a crisp spread (its least, a 48th of a quarter, taken): 16th triplets;
// - a lone beat between quarters (struck only at their start), 16th, 8th and 16th, its 16ths
//   halfway to the 8th triplets (140 and 340): 2 ln 4 - 2 ln 2 - 0.5 = 0.89 nearer triplets at any
//   spread, less than a lone triplet beat's 1 (kClearlyLoneTriplets); 5 ticks nearer them at 20
//   ticks spread: 1.89, more; after or before 8ths (a strike off each beat's start) no lone beat:
//   16ths;
// - a lone 8th 50 ticks late (30 from the triplet) at 10 ticks spread: 20 / 10 - 0.5 = 1.5 nearer
//   triplets, but a beat of one strike off its start is no lone triplet beat.
TEST(PerformedTimingTest, AHandsBeatsTakeTheGridsOfLeastCostOverTheTake) {
    const std::vector<int64_t> eighths = {0, 240}, triplets = {0, 160, 320}, pair = {0, 330}, quarter = {0};
    const struct {
        const char* what;
        std::vector<std::vector<int64_t>> beats;
        double spread;
        size_t beat;  // the beat looked at
        BeatGrid grid;
    } cases[] = {
        {"8th triplets among 8ths", Then(Then(Times(eighths, 4), {triplets}), Times(eighths, 4)), 12, 4, k8thTriplets},
        {"8ths among shuffle pairs", Then(Then(Times(pair, 4), {eighths}), Times(pair, 4)), 15, 4, k8thTriplets},
        {"8ths among shuffle pairs, a crisper take", Then(Then(Times(pair, 4), {eighths}), Times(pair, 4)), 13, 4, k16ths},
        {"loose pairs a little nearer triplets", Times({0, 338}, 8), 20, 3, k8thTriplets},
        {"loose pairs halfway", Times({0, 340}, 8), 20, 3, k8thTriplets},
        {"loose pairs a little nearer 16ths", Times({0, 344}, 8), 20, 3, k16ths},
        {"loose 8th triplets", Times({0, 170, 270}, 8), 20, 3, k8thTriplets},
        {"16ths", Times({0, 120, 240, 360}, 8), 5, 3, k16ths},
        {"16th triplets", Times({0, 80, 160, 240, 320, 400}, 8), 1, 3, k16thTriplets},
        {"quarters keep the feel before them", Then(Times(pair, 4), Times(quarter, 4)), 10, 7, k8thTriplets},
        {"quarters alone", Times(quarter, 4), 10, 2, k16ths},
        {"a bar of 8ths, a bar of triplets", Then(Times(eighths, 4), Times(triplets, 4)), 20, 3, k16ths},
        {"a bar of 8ths, a bar of triplets", Then(Times(eighths, 4), Times(triplets, 4)), 20, 4, k8thTriplets},
        {"a lone 16th, 8th and 16th halfway to triplets", Then(Then(Times(quarter, 4), {{0, 140, 340}}), Times(quarter, 4)), 20, 4,
         k16ths},
        {"a lone 16th, 8th and 16th nearer triplets", Then(Then(Times(quarter, 4), {{0, 145, 335}}), Times(quarter, 4)), 20, 4,
         k8thTriplets},
        {"a 16th, 8th and 16th nearer triplets after 8ths", Then(Then(Times(eighths, 4), {{0, 145, 335}}), Times(quarter, 4)), 20, 4,
         k16ths},
        {"a 16th, 8th and 16th nearer triplets before 8ths", Then(Then(Times(quarter, 4), {{0, 145, 335}}), Times(eighths, 4)), 20, 4,
         k16ths},
        {"a lone 8th late, nearer the triplet", Then(Then(Times(quarter, 4), {{0, 290}}), Times(quarter, 4)), 10, 4, k16ths},
    };
    for (const auto& c : cases) {
        const std::vector<BeatGrid> grids = Grids(c.beats, c.spread);
        ASSERT_EQ(grids.size(), c.beats.size()) << c.what;
        EXPECT_EQ(grids[c.beat], c.grid) << c.what << " at a spread of " << c.spread;
    }
    EXPECT_TRUE(HandGrids({}, kQuarter, 10).empty());
}

// A take struck crisply on its beats and loosely between them is weighed in its loose spread: 16ths
// about 30 ticks off, three beats of them nearer 16th triplets, read first (at the beats' spread of
// a few ticks) as 16th triplets, are 16ths in the spread of the strikes about the 16ths chosen.
TEST(PerformedTimingTest, ATakesGridsAreChosenAgainInItsSpreadAboutThem) {
    const std::vector<std::vector<int64_t>> loose = Times({0, 150, 215, 380}, 1), looser = Times({0, 92, 262, 330}, 1);
    std::vector<std::vector<int64_t>> places;
    for (int k = 0; k < 4; ++k) places = Then(Then(places, loose), looser);
    places = Then(places, Times({0, 155, 240, 325}, 3));
    for (int k = 0; k < 4; ++k) places = Then(Then(places, loose), looser);
    std::vector<HandBeat> beats;
    for (size_t b = 0; b < places.size(); ++b) beats.push_back({static_cast<int64_t>(b) * kQuarter, places[b]});
    EXPECT_EQ(HandGrids(beats, kQuarter, 3)[9], k16thTriplets);
    const std::vector<std::vector<BeatGrid>> grids = TakeGrids({beats, {}}, kQuarter, 3);
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[0], std::vector<BeatGrid>(beats.size(), k16ths));
    EXPECT_TRUE(grids[1].empty());
    EXPECT_GT(SpreadOnGrids({beats}, {grids[0]}, kQuarter), 15.0);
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

// Strikes a 16th apart off the beat's start are a run of 16ths wherever the hand lies: a run a
// 32nd late (180, 300, 420) fits 8th triplets far better than 16ths, and so does one spaced 12
// ticks unevenly, yet both stay 16ths; spaced 20 ticks unevenly the strikes are no even run and the
// triplets fit. A beat of triplets struck 40 ticks early (its first strike at its start) is no run,
// nor are two strikes a 16th apart (a triplet beat's second and third, the first held).
TEST(PerformedTimingTest, AnEvenRunOfSixteenthsIsNoTripletBeatHoweverLate) {
    const struct {
        std::vector<int64_t> beat;
        BeatGrid grid;
    } cases[] = {
        {{180, 300, 420}, k16ths},
        {{180, 288, 420}, k16ths},
        {{175, 295, 435}, k8thTriplets},
        {{40, 160, 280}, k8thTriplets},
        {{185, 305}, k8thTriplets},
    };
    for (const auto& c : cases) EXPECT_EQ(Grids(Times(c.beat, 8), 10)[3], c.grid) << c.beat[1];
    EXPECT_TRUE(IsEvenSixteenthRun({420, 180, 300}, kQuarter));
}

// Runs a 32nd late lie 60 ticks off their 16ths by where the hand lies, not by how loosely it
// plays: they leave the take's spread alone, so a beat of 8ths between beats of triplets stays
// straight (in the spread of 39 ticks they would give it, it would be read in triplets).
TEST(PerformedTimingTest, AnEvenRunLeavesTheTakesSpreadAlone) {
    const std::vector<int64_t> triplets = {0, 160, 320};
    const auto places = Then(Then(Then(Times(triplets, 4), {{0, 240}}), Times(triplets, 4)), Times({180, 300, 420}, 16));
    std::vector<HandBeat> beats;
    for (size_t b = 0; b < places.size(); ++b) beats.push_back({static_cast<int64_t>(b) * kQuarter, places[b]});
    const std::vector<std::vector<BeatGrid>> grids = TakeGrids({beats}, kQuarter, 6);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0][4], k16ths);
    EXPECT_EQ(grids[0][3], k8thTriplets);
    EXPECT_EQ(HandGrids(beats, kQuarter, 39)[4], k8thTriplets);
}

}  // namespace

namespace {

// Eight beats of a hand in straight 8ths, the fifth struck on the beat and at 8th triplets moved
// by apart ticks each way from them, weighed in a spread of 10 ticks.
std::vector<BeatGrid> GridsWithOneTripletBeat(int64_t apart) {
    std::vector<HandBeat> beats;
    for (int64_t b = 0; b < 8; ++b) beats.push_back({b * 480, b == 4 ? std::vector<int64_t>{0, 160 - apart, 320 + apart} : std::vector<int64_t>{0, 240}});
    return HandGrids(beats, 480, 10);
}

}  // namespace

// A lone beat of triplets among straight ones is kept when its strikes fit the triplets far
// better than 16ths (8 ticks off them: 5.7 nats better), though changing grids to it and back
// would cost more; a beat that fits them less clearly (12 ticks off: 4.1 nats) stays straight.
TEST(HandGridsTest, ALoneBeatClearlyInTripletsIsKept) {
    std::vector<BeatGrid> straight(8, BeatGrid::kSixteenths);
    std::vector<BeatGrid> lone = straight;
    lone[4] = BeatGrid::kEighthTriplets;
    EXPECT_EQ(GridsWithOneTripletBeat(8), lone);
    EXPECT_EQ(GridsWithOneTripletBeat(12), straight);
}
