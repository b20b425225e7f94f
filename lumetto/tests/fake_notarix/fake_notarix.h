// A recording stand-in for the engine's NX_ functions, linked into the unit tests in place of
// libnotarix.so. Every call is logged as text ("NX_SetCapoTranspose(9)"); answers come from
// the state the test sets.
#ifndef LUMETTO_TESTS_FAKE_NOTARIX_H
#define LUMETTO_TESTS_FAKE_NOTARIX_H

#include <string>
#include <vector>

#include "notarix.h"

namespace fakenx {

struct State {
    std::vector<std::string> calls;
    std::vector<NoteItem> page;      // the records of the page
    bool pageChanged = true;         // NX_UpdateTime reports the page only while set
    std::vector<ScorePartInfo> measures;
    int clocksPerSecond = 960;       // 480 ticks a quarter at 120 beats a minute
    int songEndClock = -1;           // later clocks have no tempo entry (time -1); -1: no end
    bool octaveAccepted = true;
    bool viewModeAccepted = true;    // NX_SetStaffViewMode's result
    int cursorX = 100;
    int cursorY = 50;
    int posX = 200;                  // NX_TimeToPos and NX_ClockToPos answers
    int posY = 60;
    FontInfo fontInfo{60, 20, 20, 20, 20, 18};
    int stavesSpace = 10;
    int sliderHeight = 60;
    int firstTrackY = 40;
    int visibleTracks = 1;
    int visibleParts = -1;           // -1: as many as measures
    bool hasRap1 = false;
    int rapStart = -1;
    int midiFileResult = 1;
    // A damaged file: NX_GetLoadDamage's answers, and the whole file that NX_WriteReadSong
    // copies to its path (empty: the write fails).
    bool damaged = false;
    int tracksRead = 0;
    int tracksNamed = 0;
    std::string readCopySource;
    int loadError = 0;                    // NX_GetLoadError's answer
    TextMeasureCallback callback = nullptr;
    // keyboard and printing
    std::vector<NoteTimeInfo> melody[2];  // NX_GetNormalTrackNotes of tracks 0 and 1
    int printPages = 1;                   // QL_PrintToPDF's answer; 0 writes no file
    // transport
    int songKey = 0;                      // key signature of the song, -7..7
    bool minorKey = false;                // NX_GetBallanceInfo's first answer
    bool balanceKnown = true;             // NX_GetBallanceInfo's result
    struct KeyFrom {
        int timeMs;
        int key;
        bool minor;
    };
    // The file's key signatures by time, moved by the last NX_SetTransposeTone; empty:
    // NX_GetKeySignatureAt answers false.
    std::vector<KeyFrom> keySignatures;
    int transposeTone = 0;
    // practice run
    float rtScore = 0.0f;                 // NX_EvaluateRtScore1's answer
    int rtCounts[4] = {0, 0, 0, 0};       // and the counts it adds: total, matched, pitch, rhythm
    bool saveTrack = true;                // NX_SaveNewTrackToMIDI writes a small file
    // song texts
    std::string midiTitle;                // NX_GetMidiTitle's answer; empty: none
};

State& state();
// Fresh state: no calls, no records, no measures.
void reset();
// Calls whose text starts with `prefix`.
int count(const std::string& prefix);
// The last call that starts with `prefix`, or "".
std::string last(const std::string& prefix);

// Measures of `beats` quarter beats at the state's tempo, one after another from 0.
void setMeasures(int measures, int beats);
// A record of a kind with its first point.
NoteItem record(int kind, int x, int y);

}  // namespace fakenx

#endif
