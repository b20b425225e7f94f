// Which tracks nxprint prints, top to bottom, and in which clefs.
#ifndef TOOLS_NXPRINT_STAFF_CHOICE_H
#define TOOLS_NXPRINT_STAFF_CHOICE_H

#include <string>
#include <vector>

class CNotarix;

namespace nxprint {

struct StaffPlan {
    std::vector<int> tracks;  // engine track indexes, top to bottom
    std::vector<int> clefs;   // per track: 1 treble, 4 bass, 0 the track's own
};

// The piano staves of the loaded song: its hand or melody parts (at most two, accompaniment
// left out), the higher-sounding above in treble clef, the lower below in bass clef, unless
// nearly all of a staff's notes lie on the other side of middle C.
StaffPlan PianoStaves(const CNotarix& engine);

// Every track of the file that has notes, in file order: treble clef, or bass clef when nearly all
// its notes lie below middle C; drums keep their own.
StaffPlan AllNoteTracks(const CNotarix& engine);

struct ShownStaff {
    std::string name;
    std::string clef;  // "treble", "bass", "low bass", "percussion", "tab"
};

// The staves the engine shows now, top to bottom.
std::vector<ShownStaff> ShownStaves(const CNotarix& engine);

}  // namespace nxprint

#endif
