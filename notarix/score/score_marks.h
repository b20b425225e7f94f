// Plain records of the notation marks decoded from the song file's markup messages.
#ifndef NOTARIX_SCORE_SCORE_MARKS_H
#define NOTARIX_SCORE_SCORE_MARKS_H

#include <cstdint>

class CKScoreNote;

struct ScoreMark {
    // flagsA of a sustain pedal pressed and let go
    static constexpr uint32_t kPedalDown = 0x100000;
    static constexpr uint32_t kPedalUp = 0x200000;

    int32_t startTick = 0;
    int32_t endTick = 0;
    int32_t noteDuration = 0;
    int32_t reserved1 = 0;
    uint32_t flagsA = 0;
    uint32_t flagsB = 0;
    uint32_t flagsC = 0;
    uint32_t flagsD = 0;
    int32_t value = 0;
    int32_t reserved2 = 0;
    const CKScoreNote* note = nullptr;  // the note the mark is attached to
};

// Puts the mark on the note (a note that holds a mark already takes this one's flags); all but
// grace marks move to the note's tick and take its duration.
void AttachMarkToNote(ScoreMark* mark, CKScoreNote* note);

// Staff layout from a tick: value 1 normal, 8 drum, 0 plain marker.
struct StaffMark {
    int32_t tick = 0;
    int32_t reserved = 0;
    int32_t value = 0;
    int32_t arg = 0;
};

// Range code 1 to 8 (hand position), 100 range start, 200 range end.
struct RangeMark {
    int32_t tick = 0;
    int32_t code = 0;
    int32_t arg = 0;
};

struct MarkerRange {
    int32_t startTick = 0;
    int32_t endTick = 0;
    int32_t key = 0;
};

// A change of the sustain pedal as the song sends it: a controller value of 64 and above holds
// it down.
struct SustainPedalChange {
    static constexpr uint8_t kLeastDown = 64;
    int32_t tick = 0;
    uint8_t value = 0;
    bool Down() const { return value >= kLeastDown; }
};

struct TextMark {
    int32_t tick = 0;
    char text[256] = {};  // UTF-8, NUL-terminated
};

#endif
