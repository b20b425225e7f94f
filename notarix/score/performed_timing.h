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

// The point of the 8th-triplet grid (every other 16th triplet) nearest the ticks counted from a
// beat's start.
int64_t NearestEighthTriplet(int64_t ticks, int32_t ticksPerQuarter);

// How well a beat's strikes fit each grid: their distances from it, summed.
struct BeatFit {
    int64_t start = 0;               // the beat's first tick
    int64_t sixteenths = 0;          // from the 16th grid
    int64_t sixteenthTriplets = 0;   // from the 16th-triplet grid
    int64_t eighthTriplets = 0;      // from the 8th-triplet grid
    int64_t onBeatDistances = 0;     // of the strikes within half a 16th of the beat's start, from it
    int64_t onBeatStrikes = 0;
};

// The fit of strikes at these ticks from the start of their beat.
BeatFit FitOfBeat(int64_t start, const std::vector<int64_t>& places, int32_t ticksPerQuarter);

// How far a take's strikes lie from where they were meant, on average: the distance of the beats'
// strikes within half a 16th of their start from it, a tick at least (its looseness, whatever the
// grid).
double TimingSpread(const std::vector<BeatFit>& beats);

// The grid of a beat's strikes.
enum class BeatGrid { kSixteenths, kEighthTriplets, kSixteenthTriplets };

// A hand's strikes in one beat: where they lie from its start.
struct HandBeat {
    int64_t start = 0;  // the beat's first tick
    std::vector<int64_t> places;
};

// What a hand's beats cost on a grid, in nats (natural log units of likelihood): each strike is
// taken as struck at one of the grid's points, spread about it as far as the take's strikes lie
// from where they were meant on average (see TimingSpread, TakeGrids; Laplace's spread). A strike
// near the beat's start (within half a 16th) costs its distance from it on any grid; another costs
// its distance from the nearest point of the grid in spreads, and the log of how unlikely a strike
// is at that point: half the strikes off the start at the grid's coarser points, half at its finer
// (the 8th 1 in 2, either other 16th 1 in 4; either 8th triplet 1 in 2; the 8th triplets' points of
// 16th triplets 1 in 4, the others 1 in 6): a grid of more points is not favoured for fitting
// noise. A beat in triplets costs TripletBeatCost more (the simpler values where the strikes tell
// nothing), and a beat on another grid than the beat before kGridChangeCost more (a hand keeps its
// feel).
constexpr double kTripletBeatCost = 0.5;
constexpr double kGridChangeCost = 3.0;
// A beat whose strikes cost this much less on its grid than on another is clearly on it: a change
// between two beats each clearly on its own grid costs nothing, so a lone beat of triplets among
// beats clearly straight stays in triplets.
constexpr double kClearlyTriplets = 4.5;
// A beat of triplets between two beats struck only at their start, whose strikes (two or more off
// its start) cost this much less on its grid than on 16ths, changes grid freely: a lone triplet
// beat among held notes.
constexpr double kClearlyLoneTriplets = 1.0;
// A beat of three strikes or more, none at its start, each a 16th after the one before within this
// part of a quarter, is a run of 16ths however the hand lies against the beat: never triplets (a
// run played a 32nd late lies nearer the triplet points than the 16ths; a beat of 8th triplets has
// two points off its start).
constexpr int kEvenRunToleranceDivisor = 32;
bool IsEvenSixteenthRun(std::vector<int64_t> places, int32_t ticksPerQuarter);
double StrikeCost(int64_t place, BeatGrid grid, int32_t ticksPerQuarter, double spread);

// The spread a hand's strikes are weighed in is a quarter of the nearest distance of two grids'
// points (a 16th and a 16th triplet, a 12th of a quarter) at least: a strike tells no grid from
// another by more than a few spreads, however crisp the take's beats.
constexpr int kLeastSpreadPerQuarter = 48;

// What a beat on a grid costs before its strikes: kTripletBeatCost for each point a beat of
// triplets has beyond the two of a beat of 8ths (finer values are dearer); nothing on 16ths.
double TripletBeatCost(BeatGrid grid);

// A hand's grid of each beat over the whole take: the grids of least cost together (dynamic
// programming over the beats, in order of their starts).
std::vector<BeatGrid> HandGrids(const std::vector<HandBeat>& beats, int32_t ticksPerQuarter, double spread);

// How far the hands' strikes lie from the points of the grids chosen for their beats, on average:
// the spread of the take as read (a tick at least). Even runs (IsEvenSixteenthRun) are left out.
double SpreadOnGrids(const std::vector<std::vector<HandBeat>>& hands, const std::vector<std::vector<BeatGrid>>& grids,
                     int32_t ticksPerQuarter);

// Each hand's grids over the whole take: chosen in the spread of the strikes about their beats'
// starts, then again in the spread of all the strikes about the grids first chosen (a take struck
// crisply on its beats and loosely between them is weighed in its loose spread).
std::vector<std::vector<BeatGrid>> TakeGrids(const std::vector<std::vector<HandBeat>>& hands, int32_t ticksPerQuarter, double onBeatSpread);

// True when more than half of the starts lie off the grid of 32nd notes and of 16th-note
// triplets: a few off-grid notes (a grace, a swung pair) leave a written track written.
bool IsPerformedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter);

// Off-grid starts taken together when telling a person's places in the beat from a sequencer's.
constexpr size_t kScatterRun = 32;

// True when the starts are performed and those off the grid lie at many places after the 16th
// before them, as a person's do, not at the few places a sequencer's swing, shuffle or delay puts
// them (a delay of every 16th included): taken in runs of kScatterRun off-grid starts (all of them
// when fewer), at least half of the runs have one place for every four of their starts, or as many
// places as a 64th has ticks (kLeastScatterPlaces at least, more than delayed 16ths take), which a
// person's starts fill at a low division; ticks counted in the steps every start lies on, so a file
// read at a multiple of its division has the places of its own. The same playing gives the same
// answer at any length and any division.
constexpr int32_t kLeastScatterPlaces = 5;
bool IsScatteredPerformedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter);

#endif
