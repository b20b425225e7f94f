// Where a take played at one tempo put its beats: the grid fitted to its strikes.
#ifndef NOTARIX_SCORE_TAKE_BEATS_H
#define NOTARIX_SCORE_TAKE_BEATS_H

#include <cstdint>
#include <vector>

// Each beat's start on the grid and where the take played it, in order: a tick of the take is
// moved onto the grid between the two beats around it in proportion, and outside them as far as
// the nearest beat was moved. Without beats a tick stays where it is.
class TakeBeats {
public:
    TakeBeats() = default;
    TakeBeats(std::vector<int64_t> written, std::vector<int64_t> played);

    int64_t OnGrid(int64_t tick) const;
    const std::vector<int64_t>& Written() const { return written_; }
    const std::vector<int64_t>& Played() const { return played_; }

private:
    std::vector<int64_t> written_;
    std::vector<int64_t> played_;
};

// The beats of a take whose ticks follow one tempo while the player's drifts (see FitTakeBeats).
// kTempoChangePerBeat: how far the played tempo is expected to change from one beat to the next,
// a share of the tempo; kOffBeat: how far from its start a beat is expected to be played, a share
// of a quarter; kMostDrift: the played tempo lies within this share of the file's.
constexpr double kTempoChangePerBeat = 0.01;
constexpr double kOffBeat = 0.25;
constexpr double kMostDrift = 0.08;
// A beat found nearer its written place than this many of the strikes' spreads stays there.
constexpr double kScatterExplains = 1.5;

// The beats played. Each beat (its start, the beats in order, each its own length up to the next;
// the written beats are extended by quarters to a quarter past the strikes either way) is played
// somewhere within half a quarter of its start, the strikes between two played beats spread evenly
// over the written beat; the first beat is played where the file has it (a take keeps the file's
// beats unless its strikes pull them away: a constant lead or lag is no change of tempo). The
// beats chosen give the least total cost over the whole take at once (dynamic programming over
// the beats, each beat placed to a 96th of a quarter, the played tempo within kMostDrift of the
// file's): each strike's squared distance from a point of its beat's grids in units of the
// strikes' spread, with twice the natural logarithm of that grid's points a beat (the beat's start
// 1, 8ths 2, 8th triplets 3, 16ths 4: a strike is likelier on the beat); each beat's squared
// distance from its start in units of kOffBeat of a quarter; each change of tempo between beats
// squared in units of kTempoChangePerBeat of a quarter, and for making one at all the natural
// logarithms of the strikes and of the beats (its size and its beat chosen; a first tempo other
// than the file's is one), so a take's scatter is not read as tempo. The spread is the strikes'
// root mean square distance from the nearest point where the beats are at the file's tempo, then,
// while it narrows, where they were found with the spread before. A beat found within
// kScatterExplains spreads of its written place stays there. Strikes more than eight quarters
// apart lie in takes fitted apart, each as above (its first beat where the file has it), so the
// work grows with the take's strikes, not its length. The strikes are in order of their ticks. The last takes fitted
// on a thread are kept with their beats: a take fitted again (the other staff of a piano, a copy
// of a staff) is looked up.
TakeBeats FitTakeBeats(const std::vector<int64_t>& strikes, std::vector<int64_t> beatStarts, int32_t ticksPerQuarter);

#endif
