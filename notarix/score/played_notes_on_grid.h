// A played track's notes placed on the grid while its notation is built, and given back their
// played times after it.
#ifndef NOTARIX_SCORE_PLAYED_NOTES_ON_GRID_H
#define NOTARIX_SCORE_PLAYED_NOTES_ON_GRID_H

#include <cstdint>
#include <unordered_map>

class CKBaseTrack;
class CKScoreNote;

// On a track played by a person (see IsScatteredPlayedTiming) each chord, rolled or struck early
// or late, starts on the nearest point of the 16th grid, or of the 16th-triplet grid in a beat the
// triplets fit better; each note ends on the next strike or bar line when held most of the way
// there or just past one, else on its grid. A track written on a grid is left as it is.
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
