// The timed loop the screen page benchmarks share: every fourth measure's page of a laid-out song.
#ifndef BENCH_SCREEN_PAGE_DRAWING_H
#define BENCH_SCREEN_PAGE_DRAWING_H

#include <benchmark/benchmark.h>

#include <cstddef>

#include "engine/relayout.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"

namespace benchpages {

// Lays the staff out at 1262 x 695, then draws a page every four measures (2000 ms each) per iteration.
inline void DrawScreenPages(benchmark::State& state, CKMidiStaff& staff, int measures) {
    notarix::RelayoutStaff(staff, 1262, 695);
    const int measureMs = 2000;
    NoteItemList page, wipe;
    for (auto _ : state) {
        size_t records = 0;
        for (int m = 0; m < measures; m += 4) {
            staff.DrawPage(m * measureMs + measureMs / 2, &page, &wipe, nullptr, nullptr);
            records += page.Count();
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace benchpages

#endif
