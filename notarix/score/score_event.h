// One raw channel event of a track.
#ifndef NOTARIX_SCORE_SCORE_EVENT_H
#define NOTARIX_SCORE_SCORE_EVENT_H

#include <cstdint>

class CKScoreEvent {
public:
    static constexpr uint8_t kNoteOff = 2;
    static constexpr uint8_t kNoteOn = 3;

    int32_t tick = 0;
    uint8_t kind = 0;
    uint8_t data1 = 0;  // key of a note event
    uint8_t data2 = 0;  // velocity of a note event
    uint8_t channel = 0;
    int32_t tag1 = 0;
    int32_t tag2 = 0;
    int32_t reserved = 0;
};

#endif
