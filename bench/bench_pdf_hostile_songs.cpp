// Load and print of songs built to be costly: huge chords (at one tick, of distinct notes in
// one chord line, or of distinct notes over many tracks) and thousands of tracks. The load refuses what passes its limits, so the
// cost of each stays at most n log n in notes and tracks.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "notarix.h"
#include "quillon/text_measurer.h"
#include "tests/support/hostile_songs.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"
#include "tools/nxprint/print_job.h"

namespace {

using SongMaker = std::vector<uint8_t> (*)(int);

// Loads the song as nxprint does and reads every print page's records one at a time (a copy of a
// whole page would double the memory of a huge chord); answers the pages.
int LoadAndPrint(const nxprint::PrintJob& job, NoteItem& record) {
    if (!nxprint::LoadSong(job)) return 0;
    const std::optional<int> mode = nxprint::ShowStaves(job);
    if (!mode) return 0;
    nxprint::SetPrintDefaults(job);
    const int* a = nxprint::kPrintStyle;
    const int pages = NX_BeginPrinting(*mode, a[0], a[1], a[2], a[3], a[4], a[5]);
    for (int page = 1; page <= pages; ++page) {
        const int n = NX_UpdatePrintPage(page);
        for (int j = 0; j < n; ++j) {
            NX_GetNoteItem(j, &record, 0);
            benchmark::DoNotOptimize(record);
        }
    }
    NX_EndPrinting();
    return pages;
}

void LoadAndPrintSong(benchmark::State& state, SongMaker make, const char* stem) {
    const int n = static_cast<int>(state.range(0));
    nxprint::PrintJob job;
    job.in = testsupport::TempPath(stem) + "_" + std::to_string(n) + ".mid";
    if (!testsupport::WriteFile(job.in, make(n))) {
        state.SkipWithError("cannot write the song");
        return;
    }
    NX_Init();
    {
        const quillon::PrintMeasurer measurer;
        NoteItem record{};
        int pages = 0;
        for (auto _ : state) pages = LoadAndPrint(job, record);
        if (pages == 0) state.SkipWithError(NX_GetLoadErrorText());
        state.counters["pages"] = pages;
    }
    NX_Terminate();
    state.SetComplexityN(n);
}

// 1,000 to 1,000,000 notes. From 10,000 on a size runs once, so its time holds the first load's
// one-off work (fresh heap pages, caches filled) that smaller sizes spread over many runs.
void ChordSizes(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
}

void BM_ChordAtOneTick(benchmark::State& state) {
    LoadAndPrintSong(state, testsupport::BuildChordAtOneTick, "bench_chord_tick");
}
BENCHMARK(BM_ChordAtOneTick)->Apply(ChordSizes);

void BM_ChordOfDistinctNotes(benchmark::State& state) {
    LoadAndPrintSong(state, testsupport::BuildChordOfDistinctNotes, "bench_chord_line");
}
BENCHMARK(BM_ChordOfDistinctNotes)->Apply(ChordSizes);

// Every key of every channel at one tick, in as many tracks as it takes (489 for 1,000,000).
void BM_ChordAcrossTracks(benchmark::State& state) {
    LoadAndPrintSong(state, testsupport::BuildChordAcrossTracks, "bench_chord_tracks");
}
BENCHMARK(BM_ChordAcrossTracks)->Apply(ChordSizes);

// 65535 tracks pass the track limit: that load is the refusal alone.
void BM_ManyTracks(benchmark::State& state) {
    LoadAndPrintSong(state, testsupport::BuildManyTracks, "bench_many_tracks");
}
BENCHMARK(BM_ManyTracks)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4096)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

void BM_RefusedManyTracks(benchmark::State& state) {
    const std::string path = testsupport::TempPath("bench_refused_tracks") + ".mid";
    testsupport::WriteFile(path, testsupport::BuildManyTracks(static_cast<int>(state.range(0))));
    const std::u16string wide(path.begin(), path.end());
    NX_Init();
    for (auto _ : state) benchmark::DoNotOptimize(NX_SetMidiFile(wide.c_str(), 3, false, -1));
    if (NX_GetLoadError() != NX_LOAD_TOO_MANY_TRACKS) state.SkipWithError("not refused");
    NX_Terminate();
}
BENCHMARK(BM_RefusedManyTracks)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace
