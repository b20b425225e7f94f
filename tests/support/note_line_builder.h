// Hand-built notes and note lines for the notation stage tests.
#ifndef TESTS_SUPPORT_NOTE_LINE_BUILDER_H
#define TESTS_SUPPORT_NOTE_LINE_BUILDER_H

#include <initializer_list>

#include "score/base_track.h"

namespace testsupport {

class NoteLineBuilder {
public:
    explicit NoteLineBuilder(CKBaseTrack& track) : track_(track) {}

    // A note spelled under keySig; notes must be added in tick order. Returns its index.
    int Note(int tick, int key, int duration, int keySig = 0);
    // A line of existing notes appended to a voice.
    CKScoreNoteLine* Line(int voice, int tick, int duration, std::initializer_list<int> noteIndices,
                          int valueCode = 6);
    // A line holding one new note.
    CKScoreNoteLine* NoteLine(int voice, int tick, int key, int duration, int valueCode = 6, int keySig = 0);
    CKScoreNoteLine* Rest(int voice, int tick, int duration, int valueCode = 6);
    // Numbers the lines and gives every part its first line and line count per voice.
    void IndexByPart();

private:
    CKBaseTrack& track_;
};

}  // namespace testsupport

#endif
