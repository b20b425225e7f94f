// Drawing every screen page of generated songs of growing length.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/relayout.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "score/score_track.h"
#include "tests/support/layout_fixture.h"

namespace {

void DrawAllPages(benchmark::State& state) {
    testsupport::LayoutTestScope scope;
    testsupport::SmallSongOptions options;
    options.measures = static_cast<int>(state.range(0));
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong(options);
    CKScoreTrack* track = testsupport::FirstTrack(*staff);
    testsupport::FillAllParts(*track, {{0, 120, 6}, {120, 120, 6}, {240, 60, 3}, {300, 60, 3}, {360, 120, 6}});
    testsupport::ShowAll(*staff);
    notarix::RelayoutStaff(*staff, 1262, 695);
    const int measureMs = 2000;
    NoteItemList page, wipe;
    for (auto _ : state) {
        size_t records = 0;
        for (int m = 0; m < options.measures; m += 4) {
            staff->DrawPage(m * measureMs + measureMs / 2, &page, &wipe, nullptr, nullptr);
            records += page.Count();
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(DrawAllPages)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

}  // namespace
