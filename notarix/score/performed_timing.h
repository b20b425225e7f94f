// Whether a track's notes were performed by a person rather than written on a grid.
#ifndef NOTARIX_SCORE_PERFORMED_TIMING_H
#define NOTARIX_SCORE_PERFORMED_TIMING_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Member k of 16th triplets counted from a beat's start starts round(k x ticksPerQuarter / 6)
// ticks after it: the 16th-triplet grid, exact at any division.
int64_t SixteenthTripletTick(int64_t member, int32_t ticksPerQuarter);

// The point of the 16th-triplet grid nearest the ticks counted from a beat's start.
int64_t NearestSixteenthTriplet(int64_t ticks, int32_t ticksPerQuarter);

// True when more than half of the starts lie off the grid of 32nd notes and of 16th-note
// triplets: a few off-grid notes (a grace, a swung pair) leave a written track written.
bool IsPerformedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter);

// Off-grid starts taken together when telling a person's places in the beat from a sequencer's.
constexpr size_t kScatterRun = 32;

// True when the starts are performed and those off the grid lie at many places in the beat, as a
// person's do, not at the few places a sequencer's swing, shuffle or delay puts them: taken in
// runs of kScatterRun off-grid starts (all of them when fewer), at least half of the runs have
// one place in the beat for every four of their starts. The same playing gives the same answer
// at any length.
bool IsScatteredPerformedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter);

#endif
