// Loading, laying out and rendering every page of a song through the C interface.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "midi/text_encoding.h"
#include "notarix.h"
#include "tests/support/fake_measurer.h"
#include "tests/support/fixture_index.h"
#include "tests/support/piano_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

// Every allocation through operator new, counted to report allocations per round.
std::atomic<long long> g_allocations{0};

// Takes the count before the memory, so a request that then fails is counted too. Relaxed order is
// enough because the counter is only a total and guards no other data. The library's default array
// form calls this function, so arrays are counted as well.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for zero bytes, while operator new must return a distinct pointer, so
    // zero is raised to one. A null result here therefore means failure.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both delete forms have to hand it to
// free; replacing only one side would mix two allocators.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using testsupport::SmfBuilder;
using testsupport::TrackBuilder;

// Two hands: quarter-note melody with lyrics, half-note chords below; a chord symbol a measure.
std::string TwoHandSong(int measures) {
    const std::string file = testsupport::TempPath("bench_two_hands") + ".mid";
    return testsupport::WriteFile(file, testsupport::BuildPianoSong(measures)) ? file : std::string();
}

// Ten General MIDI tracks with drums and tempo changes, 64 measures.
std::string BandSong() {
    constexpr int q = 480;
    constexpr int measures = 64;
    SmfBuilder b;
    b.Division(q);
    auto& conductor = b.Track().Name("Band").Tempo(0, 500000).TimeSignature(0, 4, 2);
    // Tempo events take the ticks since the track's previous event, so the same 16-measure step is
    // passed each time. The changes fall at measures 16, 32 and 48 with 416000, 432000 and 448000
    // microseconds per quarter.
    for (int m = 16; m < measures; m += 16) conductor.Tempo(16 * 4 * q, 400000 + m * 1000);
    for (int t = 0; t < 10; ++t) {
        const int channel = t == 9 ? 9 : t;
        auto& track = b.Track().Name("Part " + std::to_string(t)).Program(0, channel, t * 8);
        const int step = t == 9 ? q / 2 : q;
        for (int tick = 0; tick < measures * 4 * q; tick += step) {
            // Drums alternate 36 and 38 on eighths. The other parts climb five keys in a loop from
            // a base three keys higher per part: part 2 plays 54 to 58.
            const int key = t == 9 ? (tick / step % 2 ? 38 : 36) : 48 + t * 3 + tick / step % 5;
            track.NoteOn(0, channel, key, 90).NoteOff(static_cast<uint32_t>(step), channel, key);
        }
    }
    return b.WriteTempFile("bench_band");
}

// A 3/4 hymn at 96 ticks per quarter: four voices in two hands, 48 measures.
std::string Hymn() {
    constexpr int q = 96;
    SmfBuilder b;
    b.Division(q);
    b.Track().Name("Hymn").Tempo(0, 750000).TimeSignature(0, 3, 2);
    for (int hand = 0; hand < 2; ++hand) {
        auto& t = b.Track().Name(hand == 0 ? "Upper" : "Lower");
        for (int beat = 0; beat < 48 * 3; ++beat) {
            const int a = hand == 0 ? 72 + beat % 5 : 48 + beat % 4;
            // Only the first NoteOff carries the beat's length; the second follows at delta 0, so
            // both voices of the hand end together and the next beat starts on time.
            t.NoteOn(0, hand, a, 80).NoteOn(0, hand, a - 5, 80).NoteOff(q, hand, a).NoteOff(0, hand, a - 5);
        }
    }
    return b.WriteTempFile("bench_hymn");
}

// Dense piano writing at 960 ticks per quarter: sixteenths over chords, 40 measures.
std::string DensePiano() {
    constexpr int q = 960;
    SmfBuilder b;
    b.Division(q);
    b.Track().Name("Etude").Tempo(0, 600000).TimeSignature(0, 4, 2);
    auto& right = b.Track().Name("Right");
    auto& left = b.Track().Name("Left");
    for (int s = 0; s < 40 * 16; ++s) {
        // 5 and 14 share no factor, so the line visits all 14 keys from 72 to 85 before repeating:
        // 72, 77, 82, 73 and so on.
        const int key = 72 + (s * 5) % 14;
        right.NoteOn(0, 0, key, 90).NoteOff(q / 4, 0, key);
    }
    // 160 quarter-note chords last 153600 ticks, the same as the right hand's 640 sixteenths of
    // 240 ticks, so both tracks end together.
    for (int h = 0; h < 40 * 4; ++h) {
        const int root = 40 + h % 9;
        left.NoteOn(0, 1, root, 70).NoteOn(0, 1, root + 7, 70).NoteOn(0, 1, root + 12, 70);
        left.NoteOff(q, 1, root).NoteOff(0, 1, root + 7).NoteOff(0, 1, root + 12);
    }
    return b.WriteTempFile("bench_dense");
}

// Holds the engine for one benchmark run. The measurer is a member, so it exists before the
// constructor body calls NX_Init and is destroyed only after NX_Terminate has returned.
class Engine {
public:
    Engine() {
        const std::string dir = testsupport::MakeFixtureFontDir(testsupport::FixtureIndex());
        // The font path is set before NX_Init. The converted string is a temporary that lives
        // until the end of this statement.
        NX_SetFontPath(Utf8ToUtf16String(dir.c_str()).c_str());
        ok_ = NX_Init() == 0;
    }
    ~Engine() { NX_Terminate(); }
    bool ok() const { return ok_; }

private:
    testsupport::FakeMeasurer measurer_{testsupport::MeasureLog::kNone};
    bool ok_ = false;
};

// Load, lay out and render every page; returns the measure count.
int RenderSong(const std::u16string& path, std::vector<NoteItem>& buffer) {
    if (NX_SetMidiFile(path.c_str(), 3, false, -1) != 1) return 0;
    NX_ResizeStaff(1024, 720);
    int count = 0;
    const ScorePartInfo* parts = NX_GetScorePartInfos(&count);
    for (int i = 0; parts != nullptr && i < count; ++i) {
        // Moves to the start of each part in turn; a part whose update returns 0 has no page
        // fetched.
        if (NX_UpdateTime(parts[i].startTime, nullptr, nullptr) == 0) continue;
        const int n = NX_GetScorePage();
        // The buffer only grows and belongs to the caller, so later rounds reuse it and add no
        // allocations unless a page needs more records than before.
        if (static_cast<int>(buffer.size()) < n) buffer.resize(n);
        NX_GetNoteItem(-n, buffer.data(), 0);
    }
    return count;
}

// Starts the engine, converts the path and takes the allocation baseline before the timed loop, so
// none of that setup shows in the time or in the allocs counter.
void Run(benchmark::State& state, const std::string& file) {
    Engine engine;
    if (!engine.ok()) {
        state.SkipWithError("no engine");
        return;
    }
    const std::u16string path = Utf8ToUtf16String(file.c_str());
    std::vector<NoteItem> buffer;
    int measures = 0;
    const long long allocationsBefore = g_allocations.load();
    for (auto _ : state) measures = RenderSong(path, buffer);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - allocationsBefore),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["measures"] = measures;
    // The rate flag multiplies by the rounds and divides by the time, and the invert flag turns
    // that into seconds per measure: 200 measures in 0.1 s a round give 0.0005.
    state.counters["per_measure"] =
        benchmark::Counter(measures, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void GeneratedTwoHandSong(benchmark::State& state) {
    // The library may call this function several times per argument while it settles the round
    // count, so the file for each length is kept and written once. An empty entry means not yet
    // written, or a failed write, which is tried again.
    static std::map<int64_t, std::string> files;
    std::string& file = files[state.range(0)];
    if (file.empty()) file = TwoHandSong(static_cast<int>(state.range(0)));
    Run(state, file);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(GeneratedTwoHandSong)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BandSongWithDrums(benchmark::State& state) { Run(state, BandSong()); }
BENCHMARK(BandSongWithDrums)->Unit(benchmark::kMillisecond);

void HymnInThreeFour(benchmark::State& state) { Run(state, Hymn()); }
BENCHMARK(HymnInThreeFour)->Unit(benchmark::kMillisecond);

void DensePianoPiece(benchmark::State& state) { Run(state, DensePiano()); }
BENCHMARK(DensePianoPiece)->Unit(benchmark::kMillisecond);

}  // namespace
