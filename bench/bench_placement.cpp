// The placement stages of the notation pipeline over hand-built tracks of growing length:
// position range, note placement with octave signs, beam levels, ties, tuplet groups and
// accidentals.
#include <benchmark/benchmark.h>

#include <memory>

#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "tests/support/note_line_builder.h"
#include "tests/support/song_fixture.h"

namespace {

// Sixteenths in voice 1 and quarters in voice 2, in beamed groups of four, a tuplet run in
// every eighth measure and a high run in every fourth.
std::unique_ptr<CKMidiStaff> MakeTrack(int measures) {
    testsupport::SmallSongOptions options;
    options.measures = measures;
    auto staff = testsupport::MakeSmallSong(options);
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder build(track);
    for (int m = 0; m < measures; ++m) {
        const int start = m * 480;
        for (int i = 0; i < 16; ++i) {
            const int key = (m % 4 == 3 ? 84 : 60) + (i * 5 + m) % 12;
            CKScoreNoteLine* line = build.NoteLine(0, start + i * 30, key, 30, 1);
            line->flags |= i % 4 == 0 ? 0x30000 : i % 4 == 3 ? 0x90000 : 0x50000;
            if (i % 4 == 0) line->beamGroup = 4;
        }
        for (int i = 0; i < 4; ++i) {
            CKScoreNoteLine* line = build.NoteLine(1, start + i * 120, 48 + (i * 7 + m) % 12, 120, 6);
            if (i == 2) line->flags |= 0x3000;
            if (i == 3) line->flags |= 0x9000;
        }
        if (m % 8 == 5) {
            track.AddMarkupEvent(start, 0, 2, 0x2A);
            track.AddMarkupEvent(start + 120, 0, 2, 0x2D);
        }
    }
    build.IndexByPart();
    return staff;
}

void BM_PlacementStages(benchmark::State& state) {
    auto staff = MakeTrack(static_cast<int>(state.range(0)));
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    for (auto _ : state) {
        track.BuildTupletGroups();
        track.ComputePositionRange();
        track.PlaceNotes();
        track.ComputeBeamLevels();
        track.LinkTies();
        track.ResolveAccidentals();
        benchmark::DoNotOptimize(track.notes.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlacementStages)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
