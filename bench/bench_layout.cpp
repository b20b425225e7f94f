// Laying out generated songs of growing length; the cost should grow linearly.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/relayout.h"
#include "engine/settings.h"
#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "midi/mng_meter.h"
#include "midi/score_data.h"
#include "score/score_track.h"
#include "tests/support/song_fixture.h"

namespace {

// Times the layout of songs built in memory, with fixed text sizes and made-up glyph codes so that
// no font is involved. BM_Relayout builds a staff through MakeSong and AddLine, whose note lines
// are ready-made, and lays it out once per round in one of three modes. BM_RelayoutNotated instead
// inserts raw notes and runs ArrangeNotation before its timed loop. Both set up the shared
// settings and glyph tables first, because the staff and the layout depend on them.
int FixedMeasure(const char16_t* text, int, int, int, int* w, int* h) {
    int n = 0;
    while (text[n] != 0) ++n;
    *w = 10 * (n > 0 ? n : 1);
    *h = 20;
    return 1;
}

// Gives the three tables non-zero codes that start 0x100 apart. Row 2, column 3 becomes 0x117,
// 0x217 and 0x317.
void FillGlyphTables() {
    for (int r = 0; r < kGlyphRows; ++r) {
        for (int c = 0; c < kGlyphColumns; ++c) {
            SymbolGlyphTable[r][c] = static_cast<uint16_t>(0x100 + 10 * r + c);
            NoteGlyphTable[r][c] = static_cast<uint16_t>(0x200 + 10 * r + c);
            TextGlyphTable[r][c] = static_cast<uint16_t>(0x300 + 10 * r + c);
        }
    }
}

// Appends a line to the voice and keeps the part's own records in step. A part's lines must be
// added without lines of another part between them in the same voice, since the part knows them
// only as a first index and a count. The part's startTick must already be set.
void AddLine(CKBaseTrack& track, CKScorePart& part, int voice, int offset, int duration, int valueCode) {
    auto line = std::make_unique<CKScoreNoteLine>();
    line->tick = part.startTick + offset;
    line->duration = duration;
    line->valueCode = static_cast<uint16_t>(valueCode);
    line->kind = CKScoreNoteLine::kNotes;
    auto& list = track.noteLines[voice];
    // Both indexes are taken from the list size before the push, when it equals the position the
    // new line is about to get.
    if (part.lineCount[voice] == 0) part.firstLine[voice] = static_cast<int>(list.size());
    // A negative index means no line yet. The comparison is strict, so of equally short lines the
    // first one stays: 160, 160, 160, 1440 keeps the first. The index is stored in 16 bits, enough
    // for the roughly 5460 lines voice 0 gets at 1024 measures.
    if (part.shortestLine[voice] < 0 || duration < list[part.shortestLine[voice]]->duration)
        part.shortestLine[voice] = static_cast<int16_t>(list.size());
    list.push_back(std::move(line));
    ++part.lineCount[voice];
    part.voiceCount = std::max(part.voiceCount, voice + 1);
}

// Two tracks of 4/4 measures at 480 ticks per quarter; the first has two voices.
std::unique_ptr<CKMidiStaff> MakeSong(int measures) {
    auto staff = std::make_unique<CKMidiStaff>();
    staff->viewSettings = &notarix::Settings();
    staff->scoreData = staff->NewScoreData();
    ScoreData& song = *staff->scoreData;
    song.ticksPerQuarter = 480;
    const uint8_t tempo[3] = {0x07, 0xA1, 0x20};
    song.AddTempoEvent(0, tempo, 3);
    const uint8_t meter[4] = {4, 2, 24, 8};
    song.AddTimeSignature(0, meter, 4);
    const uint8_t key[2] = {0, 0};
    song.AddKeySignature(0, key, 2);
    // A 4/4 measure is 4 * 480 = 1920 ticks. The end and the events are entered before
    // PrepareAfterLoad, and the meter map is read only after it.
    song.songEndTick = 1920 * measures;
    song.PrepareAfterLoad();
    for (int t = 0; t < 2; ++t) {
        auto* track = new CKScoreTrack(staff.get());
        track->viewSettings = staff->viewSettings;
        staff->tracks.emplace_back(track);
        for (const auto& entry : song.meterMap->entries) {
            for (int k = 0; k < entry->measureCount; ++k) {
                auto* part = new CKScorePart;
                // SetMeasure comes before the lines are added, because AddLine counts its offsets
                // from the part's startTick.
                part->SetMeasure(track, k, entry.get());
                part->index = entry->firstMeasure + k;
                track->parts.emplace_back(part);
                // Three rhythms take turns, and each fills the measure exactly: 4 * 480, 8 * 240,
                // or a triplet of 3 * 160 followed by 1440 ticks, all 1920.
                const int pattern = (entry->firstMeasure + k) % 3;
                if (pattern == 0) {
                    for (int q = 0; q < 4; ++q) AddLine(*track, *part, 0, 480 * q, 480, 6);
                } else if (pattern == 1) {
                    for (int e = 0; e < 8; ++e) AddLine(*track, *part, 0, 240 * e, 240, 4);
                } else {
                    AddLine(*track, *part, 0, 0, 160, 3);
                    AddLine(*track, *part, 0, 160, 160, 3);
                    AddLine(*track, *part, 0, 320, 160, 3);
                    AddLine(*track, *part, 0, 480, 1440, 9);
                }
                if (t == 0) {
                    AddLine(*track, *part, 1, 0, 960, 9);
                    AddLine(*track, *part, 1, 960, 960, 9);
                }
            }
        }
        track->textSize = 18;
        track->topFactor = 4;
    }
    // The visible tracks are chosen, and the visible part lists built, only once every track has
    // its parts.
    staff->SetVisibleTracks(nullptr, -1);
    for (auto& track : staff->tracks) track->BuildVisiblePartList(false);
    staff->layout.maxWidth = 1262;
    staff->layout.maxHeight = 695;
    return staff;
}

// The same staff is laid out again in every round, so building it is not timed, and each round
// after the first starts from a staff that has already been laid out.
void BM_Relayout(benchmark::State& state, int mode) {
    // The settings object is shared by the whole program, so it is reset first to drop what
    // another benchmark left there. The callback has to be set after the reset.
    notarix::ResetSettings();
    notarix::Settings().textMeasureCallback = &FixedMeasure;
    FillGlyphTables();
    auto staff = MakeSong(static_cast<int>(state.range(0)));
    staff->SetStyleOptions(0, 0, 0, mode, 4);
    for (auto _ : state) {
        const int arranged = notarix::RelayoutStaff(*staff, 1262, 695);
        benchmark::DoNotOptimize(arranged);
    }
    state.SetComplexityN(state.range(0));
}

void BM_RelayoutLinear(benchmark::State& state) { BM_Relayout(state, 0); }
void BM_RelayoutCompressed(benchmark::State& state) { BM_Relayout(state, 1); }
void BM_RelayoutEqual(benchmark::State& state) { BM_Relayout(state, 2); }

// Notes of mixed lengths and chords through the notation pipeline, then laid out; odd meters
// and divisions from 96 to 960 ticks per quarter.
void BM_RelayoutNotated(benchmark::State& state) {
    notarix::ResetSettings();
    notarix::Settings().textMeasureCallback = &FixedMeasure;
    FillGlyphTables();
    testsupport::SmallSongOptions options;
    options.measures = static_cast<int>(state.range(0));
    options.ticksPerQuarter = static_cast<int>(state.range(1));
    options.numerator = 7;
    options.denominator = 8;
    auto staff = testsupport::MakeSmallSong(options);
    CKScoreTrack* track = testsupport::FirstTrack(*staff);
    const int q = options.ticksPerQuarter;
    const int lengths[] = {q / 2, q / 2, q, q * 3 / 2, q / 4, q / 4, q / 2, q};
    // A 7/8 measure is seven halves of a quarter. At 480 ticks per quarter that is 1680 ticks, so
    // 64 measures end at 107520. The last note may run past this end.
    const int end = options.measures * q * 7 / 2;
    unsigned seed = 7;
    for (int t = 0; t < end;) {
        // A fixed seed and unsigned arithmetic, which wraps by definition, give the same song in
        // every run. Separate shifts pick the length and the chord size of one to three notes.
        seed = seed * 1103515245u + 12345u;
        const int length = lengths[(seed >> 16) % 8];
        for (int k = 0; k < 1 + static_cast<int>((seed >> 12) % 3); ++k) {
            auto* note = new CKScoreNote;
            note->tick = t;
            note->duration = length;
            note->key = static_cast<uint8_t>(60 + 4 * k);
            note->velocity = 90;
            track->InsertNote(note);
        }
        t += length;
    }
    // Turns the raw notes into note lines once, outside the timed loop, so only the layout is
    // measured.
    track->ArrangeNotation();
    track->textSize = 18;
    track->topFactor = 4;
    staff->SelectDefaultTracks();
    staff->SetStyleOptions(0, 1, 0, 1, 0);
    staff->layout.maxWidth = 1262;
    staff->layout.maxHeight = 695;
    int arranged = 0;
    for (auto _ : state) {
        arranged = notarix::RelayoutStaff(*staff, 1262, 695);
        benchmark::DoNotOptimize(arranged);
    }
    state.counters["systems"] = staff->layout.systemCount;
    state.SetComplexityN(state.range(0));
}

// Runs all twelve pairs of length and division. The fit uses the measure count alone, so the three
// divisions at one length count as three samples of the same size.
BENCHMARK(BM_RelayoutNotated)
    ->ArgsProduct({{64, 128, 256, 512}, {96, 480, 960}})
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RelayoutLinear)->RangeMultiplier(2)->Range(64, 1024)->Complexity(benchmark::oN);
BENCHMARK(BM_RelayoutCompressed)->RangeMultiplier(2)->Range(64, 1024)->Complexity(benchmark::oN);
BENCHMARK(BM_RelayoutEqual)->RangeMultiplier(2)->Range(64, 1024)->Complexity(benchmark::oN);

}  // namespace
