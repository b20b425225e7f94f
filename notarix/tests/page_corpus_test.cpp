// Every screen and print page of the test songs, drawn under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// Bounds the drawing per view: the time step is the song's total over 400, but at least 250. A
// total of 200000 gives steps of 500, while 60000 keeps 250 and takes 240 steps.
constexpr int kMostTimeSteps = 400;

// Gathers the .mid files that lie directly in the three directories. They are sorted because a
// directory iterator's order is unspecified, so songs run in the same order each time.
std::vector<fs::path> CorpusSongs() {
    const fs::path root = fs::path(testsupport::TestDataDir()) / "..";
    std::vector<fs::path> songs;
    for (const char* dir : {"data", "fixtures/notation", "fuzz/corpus"}) {
        std::error_code error;
        // With an error code, a directory that can't be opened yields no entries instead of
        // throwing; the test's minimum song count notices a loss.
        for (const auto& entry : fs::directory_iterator(root / dir, error))
            if (entry.is_regular_file() && entry.path().extension() == ".mid") songs.push_back(entry.path());
    }
    std::sort(songs.begin(), songs.end());
    return songs;
}

class PageCorpusTest : public MeasuredEngineTest {};

// Screen pages at every time step in three views (sizes, spacing modes, automatic courses), then every print page: records, never a fault.
TEST_F(PageCorpusTest, EveryPageOfEverySongDraws) {
    const std::vector<fs::path> songs = CorpusSongs();
    ASSERT_GE(songs.size(), 20u);
    int drawnSongs = 0;
    for (const fs::path& song : songs) {
        SCOPED_TRACE(song.filename().string());
        // A song the engine refuses is skipped, not failed; the drawnSongs minimum at the end
        // keeps the test from passing on refusals alone.
        if (NX_SetMidiFile(U16(song.string()).c_str(), 3, false, -1) != 1) continue;
        const int total = NX_GetTotalTime();
        const int step = std::max(250, total / kMostTimeSteps);
        const struct {
            int width, height, spacing;
            bool autoCourses;
        } views[] = {{1262, 695, 1, false}, {500, 240, 0, false}, {900, 500, 2, true}};
        for (const auto& view : views) {
            NX_SetStaffStyle(view.spacing, 3);
            NX_SetAutoCourseCnt(view.autoCourses);
            NX_ResizeStaff(view.width, view.height);
            for (int t = 0; t < total; t += step) {
                int x = 0, y = 0;
                NX_UpdateTime(t, &x, &y);
                EXPECT_GE(NX_GetScorePage(), 0);
            }
        }
        if (NX_GetScorePage() > 0) ++drawnSongs;
        const int pages = NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1);
        // Print pages count from 1, and at most 40 are drawn for a song.
        for (int page = 1; page <= std::min(pages, 40); ++page) EXPECT_GT(NX_UpdatePrintPage(page), 0) << page;
        NX_EndPrinting();
    }
    EXPECT_GE(drawnSongs, 15);
}

}  // namespace
