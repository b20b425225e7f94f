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

// Distances of strikes from each grid, summed.
struct GridDistances {
    int64_t sixteenths = 0;         // from the 16th grid
    int64_t eighths = 0;            // from the 8th grid
    int64_t eighthTriplets = 0;     // from the 8th-triplet grid
    int64_t strikes = 0;
};

// How well a beat's strikes fit each grid: their distances from it, summed.
struct BeatFit {
    int64_t start = 0;               // the beat's first tick
    int64_t sixteenths = 0;          // from the 16th grid
    int64_t sixteenthTriplets = 0;   // from the 16th-triplet grid
    int64_t eighthTriplets = 0;      // from the 8th-triplet grid
    GridDistances offBeat;           // of the strikes more than half a 16th from the beat's start
    int64_t onBeatDistances = 0;     // of the others, from the beat's start
    int64_t onBeatStrikes = 0;
};

// The fit of strikes at these ticks from the start of their beat.
BeatFit FitOfBeat(int64_t start, const std::vector<int64_t>& places, int32_t ticksPerQuarter);

// The beats written in triplets, as a listener hears them: a beat whose strikes fit the
// 16th-triplet grid better than the 16th grid by more than half a 16th (a triplet of eighths),
// and, in a run of triplet feel, every beat but one that fits the 16th grid better than both
// triplet grids by more than half a 16th, or kLooseStraightSpreads times the take's TimingSpread
// (spread) when that is more (16ths, or 8ths against the 8th triplets, not a loose take's triplets
// that happen to lie near 16ths). A run is the
// beats starting within kTripletRunBeats beats of the beat. Its feel is heard from its strikes off
// the beat's start, the only ones that tell the grids apart: the 8th-triplet grid makes them more
// than e^kTripletFeelMargin times likelier than the likelier straight grid (16ths, 8ths), each
// grid's strikes taken as spread about its points as far as they lie from them on average (a tick
// at least). So more strikes at the same fit give more certainty, a grid of more points is not
// favoured for fitting noise, and strikes scattered far leave a run undecided at any tempo. A run
// left undecided either way (a loose take's few strikes) has the feel of its wide run, the beats
// within kTripletWideRunBeats, when that is as certain for each of its beats as a run must be, as a
// listener keeps the shuffle heard over the bars before and after. The beats are in order of their
// starts.
constexpr int64_t kTripletRunBeats = 4;
constexpr double kTripletFeelMargin = 2.0;
constexpr int64_t kTripletWideRunBeats = 16;
constexpr double kTripletWideFeelMargin = kTripletFeelMargin * kTripletWideRunBeats / kTripletRunBeats;
constexpr double kLooseStraightSpreads = 4.0;
std::vector<bool> TripletBeats(const std::vector<BeatFit>& beats, int32_t ticksPerQuarter, double spread);

// How much likelier the 8th-triplet grid makes these strikes than the likelier straight grid,
// as a natural logarithm (see TripletBeats); 0 without strikes.
double TripletFeel(const GridDistances& strikes);

// How far a take's strikes lie from where they were meant, on average: the distance of the beats'
// strikes within half a 16th of their start from it, a tick at least (its looseness, whatever the
// grid).
double TimingSpread(const std::vector<BeatFit>& beats);

// Whether a beat in triplets starts its strikes on the 8th-triplet grid: they fit it as well as
// the 16th-triplet grid, give or take a third of a 16th or kLooseTripletSpreads times the take's
// spread when that is more (a hand a little late, or a loose take, reads as its 8th triplets, not
// the 16th triplets between them).
constexpr double kLooseTripletSpreads = 3.0;
bool InEighthTriplets(const BeatFit& beat, int32_t ticksPerQuarter, double spread);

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
