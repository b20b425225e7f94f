// The nxprint path: load a song, print every page to a PDF file; over real songs when they
// were gathered (tests/real_songs), else over the demo song.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/print_road.h"
#include "tests/support/demo_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

// Times one print run per song, with the song list built while the program's static objects are
// initialised. Each name and file pair becomes a benchmark of its own, which prints to one shared
// temporary PDF and removes it afterwards.
struct Song {
    std::string name, file;
};

std::vector<Song> Songs() {
    std::vector<Song> songs;
    std::ifstream in(REAL_SONGS_MANIFEST);
    std::string name, file, kind, original;
    while (in >> name >> file >> kind >> original) songs.push_back({name, file});
    // An unopened or empty manifest leaves the list empty, so a generated song stands in; if that
    // can't be written either, nothing is registered.
    if (songs.empty()) {
        const std::string demo = testsupport::TempPath("bench_print_demo") + ".mid";
        if (testsupport::WriteFile(demo, testsupport::BuildDemoSong())) songs.push_back({"demo", demo});
    }
    return songs;
}

void BM_PrintSong(benchmark::State& state, const Song& song) {
    const std::string pdf = (std::filesystem::temp_directory_path() / "bench_pdf_print.pdf").string();
    const nxprint::PrintResult result = bench::RunPrintRoad(state, song.file, pdf);
    // Inverting the rate gives seconds per page: 10 pages over 4 iterations in 2 s is 20 pages a
    // second, shown as 0.05.
    state.counters["sPerPage"] = benchmark::Counter(
        result.pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::error_code ec;
    std::filesystem::remove(pdf, ec);
}

// The initialiser runs before main, so the benchmarks are registered by the time the library
// selects which to run.
const bool registered = [] {
    for (const Song& song : Songs())
        benchmark::RegisterBenchmark(("BM_PrintSong/" + song.name).c_str(), BM_PrintSong, song)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
