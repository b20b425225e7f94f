// The staff object the engine owns: the score plus what recording and song loading ask of it.
#ifndef NOTARIX_ENGINE_MIDI_EDITOR_H
#define NOTARIX_ENGINE_MIDI_EDITOR_H

#include "layout/midi_staff.h"

class CKMidiEditor : public CKMidiStaff {
public:
    // Loads the song into the staff: the staff's result (0 on failure); clears the etude mark.
    int LoadSong(const CMidiStream* stream);

    // Measure of the first track whose time span, as the first visible track has it, holds the
    // time; -1 when none.
    int MeasureAtTime(int32_t ms) const;
    // Start and end time (ms) of measure i of the first track; -1 when there is none.
    int32_t MeasureStartTime(int i) const;
    int32_t MeasureEndTime(int i) const;

    bool etudeMark = false;
};

#endif
