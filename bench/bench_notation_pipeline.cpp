// The notation pipeline over generated tracks of growing length: it should grow about linearly.
#include <benchmark/benchmark.h>

#include <memory>

#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "tests/support/song_fixture.h"

namespace {

// A played line of mixed lengths with chords, a held bass and slightly late starts.
void FillTrack(CKBaseTrack* track, int measures, int ticksPerQuarter) {
    const int q = ticksPerQuarter;
    const int lengths[] = {q / 2, q / 2, q, q * 3 / 2, q / 4, q / 4, q / 2, q};
    int t = 0;
    unsigned seed = 7;
    const int end = measures * 4 * q;
    while (t < end) {
        // The fixed starting seed and wrapping unsigned arithmetic repeat the same line in every
        // run and round.
        seed = seed * 1103515245u + 12345u;
        const int length = lengths[(seed >> 16) % 8];
        for (int k = 0; k < 1 + static_cast<int>((seed >> 12) % 3); ++k) {
            auto* note = new CKScoreNote;
            // The delay of 0 to 2 ticks is the same for all notes of a chord, since the seed does
            // not change inside this loop.
            note->tick = t + static_cast<int>((seed >> 8) % 3);
            // Two ticks shorter than the step, so even a note that starts 2 ticks late ends no
            // later than the next step begins.
            note->duration = length - 2;
            note->key = static_cast<uint8_t>(60 + 4 * k);
            note->velocity = 90;
            track->InsertNote(note);
        }
        // A bass note is added only where the line happens to land on a half-note boundary; a long
        // note that passes over one leaves it without bass. As it lasts exactly two quarters, a
        // bass note never overlaps the next one.
        if (t % (2 * q) == 0) {
            auto* bass = new CKScoreNote;
            bass->tick = t;
            bass->duration = 2 * q;
            bass->key = 40;
            bass->velocity = 90;
            track->InsertNote(bass);
        }
        t += length;
    }
}

// A melody of eighths over whole-note pedal tones that start on their own lines.
void FillPedalTrack(CKBaseTrack* track, int measures, int ticksPerQuarter) {
    const int q = ticksPerQuarter;
    for (int m = 0; m < measures; ++m) {
        const int start = m * 4 * q;
        auto* pedal = new CKScoreNote;
        pedal->tick = start;
        pedal->duration = 4 * q;
        pedal->key = 36;
        pedal->velocity = 90;
        track->InsertNote(pedal);
        // Starts at 1 because the first eighth is left to the pedal, which therefore begins with
        // no melody note beside it. The seventh note ends on the barline: at 480 ticks, 1680 + 240
        // = 1920.
        for (int k = 1; k < 8; ++k) {
            auto* note = new CKScoreNote;
            note->tick = start + k * q / 2;
            note->duration = q / 2;
            note->key = static_cast<uint8_t>(60 + k);
            note->velocity = 90;
            track->InsertNote(note);
        }
    }
}

void AddNote(CKBaseTrack* track, int tick, int duration, int key) {
    auto* note = new CKScoreNote;
    note->tick = tick;
    note->duration = duration;
    note->key = static_cast<uint8_t>(key);
    note->velocity = 90;
    track->InsertNote(note);
}

// Measures that open with a played triplet, and measures of dotted sixteenths plus eighths
// whose short rests the notes before them take over.
void FillTripletTrack(CKBaseTrack* track, int measures, int ticksPerQuarter) {
    const int q = ticksPerQuarter;
    for (int m = 0; m < measures; ++m) {
        const int start = m * 4 * q;
        if (m % 2 == 0) {
            // At 480 ticks per quarter the three notes last 300, 360 and 1260 ticks and start at
            // 0, 300 and 660. They follow each other without gaps and fill the 1920 ticks of the
            // measure.
            AddNote(track, start, q * 5 / 8, 60);
            AddNote(track, start + q * 5 / 8, q * 3 / 4, 62);
            AddNote(track, start + q * 11 / 8, 4 * q - q * 11 / 8, 64);
            continue;
        }
        for (int beat = 0; beat < 4; ++beat) {
            // At 480 ticks per quarter this lasts 180 ticks and the next note starts at 240, which
            // leaves a gap of 60 ticks in every beat.
            AddNote(track, start + beat * q, q * 3 / 8, 65 + beat);
            AddNote(track, start + beat * q + q / 2, q / 2, 67 + beat);
        }
    }
}

// The filler is a template argument, so one body serves all three kinds of track and each is
// registered as its own benchmark. A filler must accept the track, the measure count and the ticks
// per quarter, in that order.
template <void (*Fill)(CKBaseTrack*, int, int)>
void BM_ArrangeNotation(benchmark::State& state) {
    const int measures = static_cast<int>(state.range(0));
    testsupport::SmallSongOptions options;
    options.ticksPerQuarter = 480;
    options.measures = measures;
    for (auto _ : state) {
        // ArrangeNotation changes the track it works on, so each round needs a newly filled one,
        // built with the timer stopped. The staff is destroyed at the end of the round with the
        // timer running, so that is included in the time.
        state.PauseTiming();
        auto staff = testsupport::MakeSmallSong(options);
        CKScoreTrack* track = testsupport::FirstTrack(*staff);
        Fill(track, measures, options.ticksPerQuarter);
        state.ResumeTiming();
        track->ArrangeNotation();
        benchmark::DoNotOptimize(track->noteLines[0].size());
    }
    state.SetComplexityN(measures);
}

}  // namespace

// The sizes run 16, 64, 256, 1024 and 4096 measures.
BENCHMARK_TEMPLATE(BM_ArrangeNotation, FillTrack)
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ArrangeNotation, FillPedalTrack)
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ArrangeNotation, FillTripletTrack)
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
