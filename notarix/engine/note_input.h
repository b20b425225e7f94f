// What the recorder keeps of live playing: the input log and, per hand and key, the pending
// starts and the note being recorded.
#ifndef NOTARIX_ENGINE_NOTE_INPUT_H
#define NOTARIX_ENGINE_NOTE_INPUT_H

#include <array>
#include <cstdint>
#include <vector>

class CKScoreNote;
class CKScoreEvent;

// One accepted note event as it arrived.
struct RtInputEvent {
    int32_t clock = -1;   // before quantizing; -1 without a tempo map
    uint8_t status = 0;   // 0x90 + hand for a note-on, 0x80 + hand for a note-off
    uint8_t key = 0;
    uint8_t velocity = 0;  // 100 on, 0 off
};

// The last released note of a hand and key, for a bounce that continues it.
struct LastRelease {
    int32_t releaseClock = -1;
    const CKScoreNote* reference = nullptr;
    int32_t startClock = -1;
    int32_t noteIndex = -1;
    int32_t offEventIndex = -1;
    const CKScoreNote* note = nullptr;
    const CKScoreEvent* offEvent = nullptr;
};

struct NoteInputSlot {
    static constexpr int kPending = 10;

    // Oldest first; slot 0 is the start of the note being recorded; -1 empty.
    std::array<int32_t, kPending> pending;
    const CKScoreNote* reference = nullptr;
    int32_t noteIndex = -1;
    int32_t offEventIndex = -1;
    // The recorded note and its note-off event, to find their indices again after the lists
    // have changed around them. Compared, never read through.
    const CKScoreNote* note = nullptr;
    const CKScoreEvent* offEvent = nullptr;
    LastRelease lastRelease;

    NoteInputSlot() { pending.fill(-1); }
    // -1 drops slot 0 and moves the others down; any other clock takes the first empty slot
    // (lost when all ten are taken).
    void StorePending(int32_t clock);
    void ForgetNote();
};

struct NoteInputState {
    std::vector<RtInputEvent> log;
    std::array<std::array<NoteInputSlot, 128>, 2> slots;
    std::array<int32_t, 128> splitHand;
    int32_t firstChangedTick = 0;

    NoteInputState() { splitHand.fill(-1); }
};

#endif
