// A played track's notes placed on the grid while its notation is built, and given back their
// played times after it.
#ifndef NOTARIX_SCORE_PLAYED_NOTES_ON_GRID_H
#define NOTARIX_SCORE_PLAYED_NOTES_ON_GRID_H

#include <cstdint>
#include <unordered_map>

class CKBaseTrack;
class CKScoreNote;

// On a track played by a person (see IsScatteredPlayedTiming) each note starts on the nearest point of
// the 16th-note grid, or of the 16th-triplet grid in a beat the triplets fit better, and ends on
// the next strike when it was held most of the way there, else on its grid. A chord rolled or a
// hand early or late then starts as one. A track written on a grid is left as it is.
class PlayedNotesOnGrid {
public:
    explicit PlayedNotesOnGrid(CKBaseTrack& track);
    ~PlayedNotesOnGrid();
    PlayedNotesOnGrid(const PlayedNotesOnGrid&) = delete;
    PlayedNotesOnGrid& operator=(const PlayedNotesOnGrid&) = delete;

private:
    struct Played {
        int32_t tick;
        int32_t duration;
    };
    CKBaseTrack& track_;
    std::unordered_map<const CKScoreNote*, Played> played_;
};

#endif
