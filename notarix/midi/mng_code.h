// Chord symbols from marker events, split into root, quality and bass for drawing and transposing.
#ifndef NOTARIX_MIDI_MNG_CODE_H
#define NOTARIX_MIDI_MNG_CODE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/key_tables.h"

class ScoreData;

struct CodeEntry {
    int32_t startTick = 0;  // tick read from the file
    int32_t endTick = 0;    // display tick; alignment moves it onto a note line
    int32_t length = 0;     // ticks shown; 0 = to the end of its measure
    int32_t tickOffset = 0; // the entry counts while startTick + tickOffset >= 0
    int32_t reserved = 0;
    char root[kChordPartSize] = {};
    char quality[kChordPartSize] = {};
    char shownRoot[kChordPartSize] = {};
    char shownQuality[kChordPartSize] = {};
    char bassRoot[kChordPartSize] = {};
    char bassQuality[kChordPartSize] = {};
    char shownBassRoot[kChordPartSize] = {};
    char shownBassQuality[kChordPartSize] = {};
    std::string text;
};

class CKMngCode {
public:
    explicit CKMngCode(ScoreData* owner) : owner(owner) {}

    // Parses the UTF-8 chord name and appends it; the first chord at a tick wins.
    void AddMarker(int32_t tick, const char* text);
    const CodeEntry* GetAt(int32_t index) const;
    // Shown roots become root and bass root moved by shift (sharp spelling when spelling >= 0).
    void Transpose(int32_t shift, int32_t spelling);
    void ClearEntries();

    std::vector<std::unique_ptr<CodeEntry>> entries;
    ScoreData* owner;
    int32_t lastTick = -1;
    int32_t transposeShift = 0;
};

#endif
