// The rest, tuplet, beam and voice-link stages over songs of growing length.
#include <benchmark/benchmark.h>

#include "score/notation_units.h"
#include "tests/support/note_lines.h"
#include "tests/support/song_fixture.h"

namespace {

// Per 4/4 measure: eighths with a gap, a played triplet, a quarter; a half note below.
void FillMeasures(CKScoreTrack& track, int measures) {
    for (int m = 0; m < measures; ++m) {
        // A measure is 480 ticks here, so a quarter is 120 and an eighth 60.
        const int start = m * 480;
        int tick = start;
        // The lines start at 0, 60, 120, 160, 202 and 240. The uneven 40, 42 and 38 add up to one
        // quarter, and the last line ends at 280, which leaves 20 ticks before the quarter at 300.
        // That quarter ends at 420, so 60 more ticks stay empty before the barline.
        for (int length : {60, 60, 40, 42, 38, 40}) {
            testsupport::AddChordLine(track, 0, tick, length, {60 + m % 12, 64 + m % 12}, length == 60 ? 3 : 0);
            tick += length;
        }
        testsupport::AddChordLine(track, 0, start + 300, 120, {67}, 6);
        // The second voice is silent for the first half of the measure, which gives the rest stage
        // work in both voices.
        testsupport::AddChordLine(track, 1, start + 240, 240, {48}, 9);
    }
}

void BM_NotationStages(benchmark::State& state) {
    const int measures = static_cast<int>(state.range(0));
    testsupport::SmallSongOptions options;
    options.measures = measures;
    for (auto _ : state) {
        // The stages change the track in place, so every round gets a fresh staff and notes while
        // the timer is stopped.
        state.PauseTiming();
        auto staff = testsupport::MakeSmallSong(options);
        CKScoreTrack* track = testsupport::FirstTrack(*staff);
        FillMeasures(*track, measures);
        state.ResumeTiming();
        track->InsertRests();
        // Inserted rests shift the positions of the lines after them, so the parts' line indexes
        // are rebuilt before the later stages run.
        track->IndexNoteLinesByPart();
        track->DetectTuplets(1);
        track->BeamNoteLines();
        track->BeamShortNoteLines();
        track->MarkWholeMeasureRests();
        track->MergeRests();
        // Indexes again only when the call reports a removal, since otherwise the positions are
        // still those found above.
        if (track->RemoveSecondVoiceMeasureRests()) track->IndexNoteLinesByPart();
        track->LinkVoiceNoteLines();
        track->MarkChordSeconds();
        benchmark::DoNotOptimize(track->noteLines[0].size());
    }
    state.SetComplexityN(measures);
}
BENCHMARK(BM_NotationStages)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Times the first stage alone on the same input as the full run, so its share of the total can be
// told apart.
void BM_InsertRests(benchmark::State& state) {
    const int measures = static_cast<int>(state.range(0));
    testsupport::SmallSongOptions options;
    options.measures = measures;
    for (auto _ : state) {
        state.PauseTiming();
        auto staff = testsupport::MakeSmallSong(options);
        CKScoreTrack* track = testsupport::FirstTrack(*staff);
        FillMeasures(*track, measures);
        state.ResumeTiming();
        track->InsertRests();
        benchmark::DoNotOptimize(track->noteLines[0].size());
    }
    state.SetComplexityN(measures);
}
BENCHMARK(BM_InsertRests)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
