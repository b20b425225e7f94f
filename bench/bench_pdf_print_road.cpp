// The whole print road in process, as nxprint takes it: engine start, load, layout, every print
// page and the PDF file; and the engine's share alone (load, layout, every page's records).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/print_road.h"
#include "notarix.h"
#include "quillon/text_measurer.h"
#include "tests/support/piano_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"
#include "tools/nxprint/print_job.h"

namespace {

constexpr int kSongMeasures = 200;

// The generated two-hand song, written once per run.
const std::string& PianoSongFile() {
    static const std::string file = [] {
        const std::string path = testsupport::TempPath("bench_print_road") + ".mid";
        return testsupport::WriteFile(path, testsupport::BuildPianoSong(kSongMeasures)) ? path : std::string();
    }();
    return file;
}

std::string DemoFile() { return testsupport::TestDataDir() + "/demo.mid"; }

void PrintRoad(benchmark::State& state, const std::string& song) {
    const std::string pdf = testsupport::TempPath("bench_print_road") + ".pdf";
    bench::RunPrintRoad(state, song, pdf);
    std::error_code ec;
    state.counters["pdfKB"] = static_cast<double>(std::filesystem::file_size(pdf, ec)) / 1024.0;
    std::filesystem::remove(pdf, ec);
}

void BM_PrintRoadPianoSong(benchmark::State& state) { PrintRoad(state, PianoSongFile()); }
BENCHMARK(BM_PrintRoadPianoSong)->Unit(benchmark::kMillisecond);

void BM_PrintRoadDemo(benchmark::State& state) { PrintRoad(state, DemoFile()); }
BENCHMARK(BM_PrintRoadDemo)->Unit(benchmark::kMillisecond);

// Loads the song and draws every print page's records; answers the record count.
int PrintRecords(const nxprint::PrintJob& job, std::vector<NoteItem>& records, int* pages) {
    if (!nxprint::LoadSong(job)) return 0;
    const std::optional<int> mode = nxprint::ShowStaves(job);
    if (!mode) return 0;
    nxprint::SetPrintDefaults(job);
    const int* a = nxprint::kPrintStyle;
    *pages = NX_BeginPrinting(*mode, a[0], a[1], a[2], a[3], a[4], a[5]);
    int total = 0;
    for (int page = 1; page <= *pages; ++page) {
        const int n = NX_UpdatePrintPage(page);
        if (static_cast<int>(records.size()) < n) records.resize(n);
        for (int j = 0; j < n; ++j) NX_GetNoteItem(j, &records[j], 0);
        total += n;
    }
    NX_EndPrinting();
    return total;
}

// The engine's share of the print road: the printer's fonts measure, set up once outside the loop.
void BM_PrintRecordsPianoSong(benchmark::State& state) {
    NX_Init();
    {
        const quillon::PrintMeasurer measurer;
        nxprint::PrintJob job;
        job.in = PianoSongFile();
        std::vector<NoteItem> records;
        int count = 0, pages = 0;
        for (auto _ : state) {
            count = PrintRecords(job, records, &pages);
            benchmark::DoNotOptimize(records.data());
        }
        if (count == 0) state.SkipWithError("no records");
        state.counters["pages"] = pages;
        state.counters["records"] = count;
    }
    NX_Terminate();
}
BENCHMARK(BM_PrintRecordsPianoSong)->Unit(benchmark::kMillisecond);

}  // namespace
