// Playing into a practice run on the real score engine: notes through the manager's MIDI input
// callback, the null back end's clock moved as a live run moves it, and the run's counts.
#ifndef LUMETTO_TESTS_PRACTICE_INPUT_H
#define LUMETTO_TESTS_PRACTICE_INPUT_H

#include <QCoreApplication>
#include <QList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "shell/pstmgr.h"
#include "sonteq_test.h"
#include "sound_test_support.h"

// One message from a MIDI keyboard, handled at once.
inline void midiIn(int status, int key, int velocity) {
    const uint32_t message = static_cast<uint32_t>(status | key << 8 | velocity << 16);
    PstMgr::onMidiInData(&message, nullptr);
    QCoreApplication::sendPostedEvents();
}

// The recorder grows notes in cycles of wall time: the clock moves in small steps with short
// real waits.
inline void advanceTo(int ms, int* now) {
    while (*now < ms) {
        const int step = std::min(20, ms - *now);
        SQT_Advance(step);
        *now += step;
        deliverEngineMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Score, total, correct, wrong pitch and wrong rhythm of the current result.
inline QList<int> practiceCounts(const PstMgr& mgr) {
    const RtInfo& info = mgr.currentRtInfo();
    return {info.score, info.total, info.matched, info.wrongPitch, info.wrongRhythm};
}

#endif
