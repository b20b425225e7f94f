// Drawing every screen page of generated songs of growing length.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/screen_page_drawing.h"
#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "tests/support/layout_fixture.h"

namespace {

// Times the drawing of every screen page of a song in which all measures share one simple rhythm.
// The staff is built, filled and made visible before DrawScreenPages takes over.
void DrawAllPages(benchmark::State& state) {
    testsupport::LayoutTestScope scope;
    testsupport::SmallSongOptions options;
    options.measures = static_cast<int>(state.range(0));
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong(options);
    CKScoreTrack* track = testsupport::FirstTrack(*staff);
    // Offsets and lengths join without gaps: 120 + 120 + 60 + 60 + 120 = 480 ticks.
    testsupport::FillAllParts(*track, {{0, 120, 6}, {120, 120, 6}, {240, 60, 3}, {300, 60, 3}, {360, 120, 6}});
    testsupport::ShowAll(*staff);
    benchpages::DrawScreenPages(state, *staff, options.measures);
}
BENCHMARK(DrawAllPages)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

}  // namespace
