// Drawing a print page of records into a PDF document, by the number of records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "quillon/pdf_writer.h"

namespace {

// A page-like mix: staff lines, glyphs, stems, beams and lyric texts.
std::vector<NoteItem> PageRecords(int count) {
    std::vector<NoteItem> records;
    for (int i = 0; i < count; ++i) {
        NoteItem item;
        // Clearing the whole record comes first: it ends each text after the characters set below
        // and leaves the fields a kind doesn't use at zero. The ids must be set to -1 after it.
        std::memset(&item, 0, sizeof item);
        item.id1 = item.id2 = -1;
        // The steps scatter records over x 150 to 2249 and y 300 to 3299 with the same result on
        // each run. Record 100 lands at x = 150 + 3700 % 2100 = 1750 and y = 300 + 5300 % 3000 =
        // 2600.
        const int x = 150 + (i * 37) % 2100;
        const int y = 300 + (i * 53) % 3000;
        switch (i % 4) {
            case 0:
                item.kind = kNoteItemGlyph;
                item.text[0] = 321;
                item.size = 343;
                break;
            case 1:
                item.kind = kNoteItemLine;
                // The end keeps the start's x, so the line is vertical and 100 units long; a beam
                // instead runs 150 across and 10 down.
                item.x[1] = x;
                item.y[1] = y + 100;
                item.lineWidth = 3;
                break;
            case 2:
                item.kind = kNoteItemBeam;
                item.x[1] = x + 150;
                item.y[1] = y + 10;
                item.lineWidth = 14;
                break;
            default:
                item.kind = kNoteItemText;
                item.fontId = 2;
                item.text[0] = u'\xC544';
                item.text[1] = u'a';
                item.size = 48;
                break;
        }
        item.x[0] = x;
        item.y[0] = y;
        records.push_back(item);
    }
    return records;
}

// Every iteration draws into a new writer, so the document doesn't grow from one to the next.
// Opening and closing it happen while the clock is paused, which leaves file work out of the cost
// per record.
void BM_DrawPage(benchmark::State& state) {
    const std::vector<NoteItem> records = PageRecords(static_cast<int>(state.range(0)));
    const std::string path = (std::filesystem::temp_directory_path() / "bench_pdf_writer.pdf").string();
    const std::u16string path16(path.begin(), path.end());
    for (auto _ : state) {
        state.PauseTiming();
        quillon::PdfWriter writer(path16.c_str());
        state.ResumeTiming();
        for (const NoteItem& item : records) writer.DrawItem(item);
        benchmark::DoNotOptimize(writer.page());
        state.PauseTiming();
        writer.Close();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    std::filesystem::remove(path);
}
BENCHMARK(BM_DrawPage)->RangeMultiplier(4)->Range(64, 4096)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
