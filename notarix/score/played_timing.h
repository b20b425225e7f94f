// Whether a track's notes were played by a person rather than written on a grid.
#ifndef NOTARIX_SCORE_PLAYED_TIMING_H
#define NOTARIX_SCORE_PLAYED_TIMING_H

#include <cstdint>
#include <vector>

// True when more than half of the starts lie off the grid of 32nd notes and of 16th-note
// triplets: a few off-grid notes (a grace, a swung pair) leave a written track written.
bool IsPlayedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter);

// True when the starts are played and those off the grid lie at many places in the beat, as a
// person's do (at least one place for every four of them), not at the few places a sequencer's
// swing, shuffle or delay puts them.
bool IsScatteredPlayedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter);

#endif
