/*
 * Loads the input as a song file through the NX_ functions and aborts when the engine's answers
 * contradict each other. The bytes go through a temporary file, since the load takes a path. The
 * engine is never shut down here, so its state carries over from one input to the next. A load
 * that answers 0 is queried just like one that answers 1.
 */
#include "tests/fuzz/engine_interface_entry.h"

#include <cstdio>
#include <cstdlib>

#include "notarix.h"
#include "tests/fuzz/fuzz_temp_file.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "engine interface fuzz contract broken: %s\n", what);
    std::abort();
}

void ReadLines(int mode) {
    const int count = NX_GetLyricCount(mode);
    Check(count >= -1, "lyric count");
    // No count that passed the check above equals -5, so a list returned without its count being
    // set fails the comparison.
    int listed = -5;
    LyricLineInfo** lines = NX_GetLyricInfos(&listed, mode);
    if (lines != nullptr) Check(listed == count, "lyric list count");
    static LyricLineInfo line;
    for (int i = 0; i < count; ++i) Check(NX_GetLyricLine(i, &line, mode) == 0, "lyric line copy");
    // With three lines index 3 is asked for; with a count of 0 or -1, index 0 is already past the
    // end.
    Check(NX_GetLyricLine(count < 0 ? 0 : count, &line, mode) == -1, "lyric line past the end");
}

}  // namespace

void CheckSongAnswers() {
    ReadLines(0);
    ReadLines(1);
    ReadLines(2);
    int keys[4] = {0, 0, 0, 0};
    int deltas[2] = {0, 0};
    if (NX_GetBallanceInfo(&keys[0], &keys[1], &keys[2], &keys[3])) {
        Check(NX_GetGenderDeltaKey(&deltas[0], &deltas[1]), "key answers together");
        Check(deltas[0] >= -6 && deltas[0] <= 6 && deltas[1] >= -6 && deltas[1] <= 6, "delta range");
    }
    int channels[6];
    NX_GetChannelInfos(&channels[0], &channels[1], &channels[2], &channels[3], &channels[4], &channels[5]);
    int length = -1;
    if (const char* title = NX_GetMidiTitle(&length)) Check(length >= 0 && title[length] == '\0', "title length");
    (void)NX_GetVisibleTrackCnt();
}

int FuzzEngineInterface(const uint8_t* data, size_t size) {
    if (NX_Init() != 0) return 0;
    const FuzzTempFile song("nx_interface.mid");
    if (!song.Write(data, size)) return 0;
    const int loaded = NX_SetMidiFile(song.path16().c_str(), 3, false, -1);
    Check(loaded == 0 || loaded == 1, "load result");
    CheckSongAnswers();
    (void)NX_HasRapTrack(song.path16().c_str(), 3);
    // Reads the lyrics again after the rap query on the same path, so count, list and lines must
    // still agree.
    ReadLines(0);
    return 0;
}
