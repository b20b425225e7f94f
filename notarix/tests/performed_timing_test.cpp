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

}  // namespace
