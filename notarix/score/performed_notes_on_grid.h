// A performed track's notes placed on the grid while its notation is built, and given back their
// performed times after it.
#ifndef NOTARIX_SCORE_PERFORMED_NOTES_ON_GRID_H
#define NOTARIX_SCORE_PERFORMED_NOTES_ON_GRID_H

#include <cstdint>
#include <unordered_map>

class CKBaseTrack;
class CKScoreNote;

// On a track performed by a person (see IsScatteredPerformedTiming; on a piano either hand's
// starts tell for both), in a song that keeps one tempo, the notes, the other hand's strikes and
// the pedal are first moved onto the beats the player kept, fitted to the whole piano's strikes
// (see FitTakeBeats; a song whose tempo changes has its beats where its ticks put them), and the
// left hand's lateness is taken out. Each
// chord, rolled within a roll's reach (a key the left hand crosses over to the right hand's staff
// with the left hand's chord) or struck early or late, starts on the nearest point of the 16th
// grid, or of the triplet grids in a beat its hand plays in triplets (see HandGrids: each hand's
// grids chosen over the whole take, from the strikes it plays on either staff, the left hand's
// lateness taken out); each note ends on the next strike (of
// either hand when let go before its own strikes again) or bar line when held most of the way
// there or just past one, on its hand's next strike when held on into it (legato) or let go under
// the pedal held down most of the time up to it (however it is changed for that strike), else on
// its grid; the hand's last keys let go under the pedal sound to their bar's end when it is down
// most of the time up to there, else until it is let go. A controller value of 64 and above holds
// the pedal down; the pedal is the piano's, whichever hand's track carries it. Keys the left hand crosses over to play on the right
// hand's staff end none of the right hand's notes. A note in a beat of 8th triplets is an 8th
// triplet or longer, as one of 16ths is a 16th or longer; a key let go in a triplet beat, its own or
// a later one, more than half the way to its hand's next strike there sounds on to it or the
// beat's end. A chord's pedal marks are kept by one of its notes, each still drawn at its own
// tick. A song that ends inside the track's last
// bar ends, while the track's notation is built, at that bar's end, so that its last rests fill the
// bar. A track written on a grid is left as it is.
class PerformedNotesOnGrid {
public:
    explicit PerformedNotesOnGrid(CKBaseTrack& track);
    ~PerformedNotesOnGrid();
    PerformedNotesOnGrid(const PerformedNotesOnGrid&) = delete;
    PerformedNotesOnGrid& operator=(const PerformedNotesOnGrid&) = delete;

private:
    struct Performed {
        int32_t tick;
        int32_t duration;
    };
    CKBaseTrack& track_;
    std::unordered_map<const CKScoreNote*, Performed> performed_;
    int32_t songEnd_ = -1;  // the song's end tick, when moved to the bar line
};

#endif
