/*
 * Plays a recorded performance against a song through RunFile and prints the score, the counts and
 * the notes whose match result is not 1. ZZ_SONG and ZZ_LINES name the inputs, and the test is
 * skipped unless both are set; ZZ_MODE defaults to 7.
 */
#include <cstdio>
#include "practice_run.h"
namespace {
class ZzReal : public PracticeRunTest {};
TEST_F(ZzReal, Run) {
    const char* song = getenv("ZZ_SONG");
    const char* lines = getenv("ZZ_LINES");
    if (!song || !lines) GTEST_SKIP();
    std::vector<Played> played;
    std::ifstream in(lines);
    std::string line;
    int ms = 0;
    while (std::getline(in, line)) {
        int a, st, k, v;
        // Advances add up, and a MIDI message takes the time reached so far. A note-on with
        // velocity 0 counts as a release: [144, 60, 0] gives false.
        if (sscanf(line.c_str(), "{\"advance\": %d}", &a) == 1) ms += a;
        else if (sscanf(line.c_str(), "{\"midi\": [%d, %d, %d]}", &st, &k, &v) == 3)
            played.push_back({ms, (st & 0xF0) == 0x90 && v > 0, k});
    }
    const int mode = atoi(getenv("ZZ_MODE") ? getenv("ZZ_MODE") : "7");
    RunResult r = RunFile(song, ms + 500, mode, played);
    printf("score %.2f counts %d %d %d %d\n", r.score, r.counts[0], r.counts[1], r.counts[2], r.counts[3]);
    ScopedLock lock(&E().ManagerLock());
    for (const CKScoreTrack* track : PlayedRecordTracks(*E().Staff())) {
        printf("track %s\n", track->name.value_or("?").c_str());
        for (const auto& n : track->notes)
            if (n->matchResult != 1)
                printf("  %d+%d k%d r%d ref %d\n", n->tick, n->duration, n->key, n->matchResult,
                       n->referenceNote ? n->referenceNote->tick : -1);
    }
}
}
