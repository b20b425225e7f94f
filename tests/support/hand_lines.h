// Note lines set up by hand on a track, for testing stages without the grouping stages.
#ifndef TESTS_SUPPORT_HAND_LINES_H
#define TESTS_SUPPORT_HAND_LINES_H

#include <cstdint>

#include "score/base_track.h"

namespace testsupport {

// Appends a note and puts it into the voice's last line when that starts at tick, else into
// a new line. Notes must come in tick order (later notes would move earlier indices).
// Returns the line.
CKScoreNoteLine* AddNoteLine(CKBaseTrack& track, int voice, int tick, int duration, int key);

// Appends a rest line (kind 0x200, or 0x400 for a whole-measure rest).
CKScoreNoteLine* AddRestLine(CKBaseTrack& track, int voice, int tick, int duration,
                             uint32_t kind = CKScoreNoteLine::kRest);

// Sets each part's first line and line count per voice from the lines' ticks.
void IndexLinesByTick(CKBaseTrack& track);

}  // namespace testsupport

#endif
