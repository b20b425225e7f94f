// The staves a pianist reads a song on: its hand or melody parts on a grand staff, or every
// track that has notes, each in the clef its notes lie in.
#ifndef NOTARIX_ENGINE_PIANO_STAVES_H
#define NOTARIX_ENGINE_PIANO_STAVES_H

#include <memory>
#include <vector>

#include "notarix.h"

class CKScoreTrack;
struct ChannelRecord;
struct ChannelRole;

namespace notarix {

struct StaffPlan {
    std::vector<int> tracks;  // track indexes, top to bottom
    std::vector<int> clefs;   // per track: 1 treble, 4 bass, 0 the track's own
    // A staff alone: whether it stands for the lower side of middle C, and the clef the load gave it.
    bool loneLowerSide = false;
    int loneLoadedClef = 0;
};

struct PianoStavesInput {
    const std::vector<std::unique_ptr<CKScoreTrack>>* tracks = nullptr;
    const std::vector<ChannelRecord>* channels = nullptr;  // port * 16 + channel
    const ChannelRole* melody = nullptr;
    const ChannelRole* second = nullptr;
    int pianoUpper = -1;  // the song's piano part: track indexes of its hands, -1 for none
    int pianoLower = -1;
};

// The piano part's hands (the load's one choice of them), right above and left below; without
// one, the melody parts (at most two, accompaniment left out): the melody and second roles, else
// a second track on the melody's channel, the higher-sounding above. The upper staff in treble
// clef, the lower in bass clef, unless nearly all of a staff's notes lie on the other side of
// middle C.
StaffPlan ChoosePianoStaves(const PianoStavesInput& input);

// The clef of the plan's staff when it stands alone, for its notes as they are now: moved to
// another key it takes the clef the same notes written in that key get; -1 for a plan of more
// staves.
int LoneStaffClef(const StaffPlan& plan, const CKScoreTrack& track);

// Every track of the file that has notes, in file order: treble clef, or bass clef when nearly
// all its notes lie below middle C; drums keep their own.
StaffPlan ChooseNoteTrackStaves(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks);

// The staves of a practice record, whose reference tracks are the hands that were practised: the
// first two shown tracks, top to bottom, as a piano part's upper and lower staff. Drums, tabs and
// tracks whose file fixes their clef keep their own.
StaffPlan ChoosePracticeHandClefs(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks,
                                  const std::vector<int>& shown);

}  // namespace notarix

#endif
