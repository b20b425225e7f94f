// One practice result: what a run scored and under which settings it was played.
#pragma once

#include <QString>

struct RtInfo {
    int score = 0;        // 0 to 100
    int total = 0;        // notes the evaluation expected
    int matched = 0;      // correct notes
    int wrongPitch = 0;   // wrong or missed notes
    int wrongRhythm = 0;  // notes with a wrong rhythm
    int tempo = 0;        // beats per minute of the run
    int tempoDelta = 0;   // tempo change set during the run
    int level = 0;        // 0 easy, 1 medium, 2 expert
    int keyDelta = 0;     // key shift set during the run
    QString title;
    QString composer;
    QString time;         // date and time of the run
    bool selected = false;
    int mode = 0;         // practice mode of the run (10 or 21)
    QString path;         // the entry's track file; empty until kept
};
