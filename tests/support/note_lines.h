// Note lines set up by hand on a small song's track, for the notation stage tests.
#ifndef TESTS_SUPPORT_NOTE_LINES_H
#define TESTS_SUPPORT_NOTE_LINES_H

#include <initializer_list>
#include <string>

#include "score/base_track.h"

namespace testsupport {

// A note spelled in C major, appended to the note list; returns its index.
int AddPlainNote(CKBaseTrack& track, int tick, int key, int duration, int velocity = 100);
// A chord line of new notes (each lasting the line), appended to voice v.
CKScoreNoteLine* AddChordLine(CKBaseTrack& track, int v, int tick, int duration, std::initializer_list<int> keys,
                              int valueCode = 0);
CKScoreNoteLine* AddRestLine(CKBaseTrack& track, int v, int tick, int duration);
// Voice v as "tick+duration" items, rests marked "r", e.g. "0+120 r120+60".
std::string DescribeVoice(const CKBaseTrack& track, int v);

}  // namespace testsupport

#endif
