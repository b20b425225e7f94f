// Writing a page of drawing records and querying it; the cost should grow linearly.
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/settings.h"
#include "layout/note_item_list.h"

namespace {

// Times filling a list of drawing records and looking records up by area. WritePage produces the
// same page for both benchmarks: BM_WritePage clears and refills one list each round, while
// BM_ItemsInAreas fills it once and repeats the query. The fixed measurer gives text a size
// without a real font.
int FixedMeasure(const char16_t*, int size, int, int, int* w, int* h) {
    *w = size / 3;
    *h = size;
    return 1;
}

void WritePage(NoteItemList& list, int records) {
    // The query below asks for line tag 1, so the tag has to match the one its areas use.
    list.curValue = 1;
    list.curLineTag = 1;
    for (int i = 0; i < records; ++i) {
        const char16_t glyph[2] = {static_cast<char16_t>(0x100 + i % 64), 0};
        // Record 85 lands at x = 595 and y = 120, as y grows by 60 after every 40 records. Every
        // fourth record also adds a line, so 256 records mean 320 calls.
        list.AddText(i * 7 % 2400, i / 40 * 60, glyph, 1.0, i, i);
        if (i % 4 == 0) list.AddLine(i % 2400, 0, i % 2400, 40);
    }
}

void BM_WritePage(benchmark::State& state) {
    notarix::Settings().textMeasureCallback = &FixedMeasure;
    FontHolder holder;
    LOGFONTA font{};
    font.height = 105;
    std::strcpy(font.faceName, "GLYVANT Virellan");
    holder.SetLogFont(&font);
    NoteItemList list;
    list.font = &holder;
    list.viewSettings = &notarix::Settings();
    for (auto _ : state) {
        // Without this the list would grow from round to round and the time would no longer belong
        // to one page.
        list.Clear();
        WritePage(list, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WritePage)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

void BM_ItemsInAreas(benchmark::State& state) {
    NoteItemList list;
    WritePage(list, static_cast<int>(state.range(0)));
    ItemAreas areas{};
    for (int a = 0; a < kMaxAreas; ++a) {
        // The strips are 50 wide and 100 apart, so area 3 spans 300 to 350. The huge bottom keeps
        // the height from limiting the match.
        areas.left[a] = a * 100;
        areas.right[a] = a * 100 + 50;
        areas.bottom[a] = 1 << 30;
        areas.lineTag[a] = 1;
    }
    for (auto _ : state) {
        int count = 0;
        benchmark::DoNotOptimize(list.ItemsInAreas(areas, kMaxAreas, &count));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ItemsInAreas)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

}  // namespace
