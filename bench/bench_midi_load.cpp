// Reading a song plus the time pass, and the staff load with the import pipe and the build
// passes, over generated songs of growing length.
#include <benchmark/benchmark.h>

#include "layout/midi_staff.h"
#include "midi/midi_stream.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"

namespace {

// Times reading MIDI data, recomputing its times and building a staff from it, all on bytes
// generated in memory so that no disk access is measured. GenerateSong feeds three of the
// benchmarks: one reads the bytes anew each round, while the other two read them once and repeat a
// later step on the loaded stream. GenerateManyTracks feeds a separate load test in which the
// track count grows. In each benchmark the byte vector is declared first and so outlives the file
// opened on it.
constexpr int kTracks = 16;

// About `events` events over 16 tracks; the first track also changes tempo every 32 events.
std::vector<uint8_t> GenerateSong(int events) {
    testsupport::SmfBuilder song;
    song.Format(1).Division(480);
    int perTrack = events / kTracks;
    for (int t = 0; t < kTracks; ++t) {
        testsupport::TrackBuilder& track = song.Track();
        track.RunningStatus(true).Name("Track").Program(0, t, t * 7 % 128);
        // The name and the program change already count towards the track's share. For 1000 events
        // the share is 62, which leaves room for 30 note pairs in a track without tempo changes.
        int written = 2;
        int key = 48 + t;
        for (int i = 0; written + 2 <= perTrack; ++i, written += 2) {
            if (t == 0 && i % 16 == 0) {
                track.Tempo(0, 400000 + static_cast<uint32_t>(i % 7) * 25000);
                // The loop condition does not reserve room for this extra event, so the first
                // track can end one over its share.
                ++written;
            }
            track.NoteOn(static_cast<uint32_t>((i * 37 + t * 11) % 240), t, key, 90);
            // A note-on with velocity 0 ends the note. It keeps the status byte the same as for
            // the start, so running status can leave that byte out.
            track.NoteOn(120, t, key, 0);
            // Changes only after both events of the pair are written, so start and end agree. The
            // result stays within 36 to 95; for example 48 gives 243 % 60 = 3, hence 39.
            key = 36 + (key * 5 + 3) % 60;
        }
    }
    return song.Build();
}

void BM_MidiLoad(benchmark::State& state) {
    std::vector<uint8_t> bytes = GenerateSong(static_cast<int>(state.range(0)));
    size_t loaded = 0;
    // File, archive and stream are new in each round, so their construction and destruction are
    // part of the measured time.
    for (auto _ : state) {
        MidiFileStream file;
        file.OpenMemory(bytes.data(), bytes.size());
        MidiArchive archive(&file, 1);
        CMidiStream stream;
        benchmark::DoNotOptimize(stream.Serialize(&archive, false));
        loaded = stream.Tracks().TimeSorted().size();
    }
    state.counters["events"] = static_cast<double>(loaded);
    // The fit uses the number of events found after loading, not the number asked for, since the
    // division by 16 tracks rounds down.
    state.SetComplexityN(static_cast<int64_t>(loaded));
}
BENCHMARK(BM_MidiLoad)->RangeMultiplier(4)->Range(1000, 256000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_MidiTimePass(benchmark::State& state) {
    std::vector<uint8_t> bytes = GenerateSong(static_cast<int>(state.range(0)));
    MidiFileStream file;
    file.OpenMemory(bytes.data(), bytes.size());
    MidiArchive archive(&file, 1);
    CMidiStream stream;
    stream.Serialize(&archive, false);
    // The stream is loaded once above and the pass is repeated on it, so reading the bytes stays
    // out of the time.
    for (auto _ : state) benchmark::DoNotOptimize(stream.Retime(false));
    state.SetComplexityN(static_cast<int64_t>(stream.Tracks().TimeSorted().size()));
}
BENCHMARK(BM_MidiTimePass)->RangeMultiplier(4)->Range(1000, 256000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Import pipe, track roles, copies and build passes of every track.
void BM_ScoreLoad(benchmark::State& state) {
    std::vector<uint8_t> bytes = GenerateSong(static_cast<int>(state.range(0)));
    MidiFileStream file;
    file.OpenMemory(bytes.data(), bytes.size());
    MidiArchive archive(&file, 1);
    CMidiStream stream;
    stream.Serialize(&archive, false);
    size_t notes = 0;
    for (auto _ : state) {
        // A new staff each round keeps tracks from piling up; the loaded stream is shared by all
        // rounds.
        CKMidiStaff staff;
        staff.Initialize(1u);
        benchmark::DoNotOptimize(staff.LoadMidiStream(&stream));
        // Reset in each round, so the counter reports the notes of one load and not a sum over all
        // rounds.
        notes = 0;
        for (const auto& track : staff.tracks) notes += track->notes.size();
    }
    state.counters["notes"] = static_cast<double>(notes);
    state.SetComplexityN(static_cast<int64_t>(stream.Tracks().TimeSorted().size()));
}
BENCHMARK(BM_ScoreLoad)->RangeMultiplier(4)->Range(1000, 256000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Many short tracks over a long tempo list: the time pass must not walk either once per track.
std::vector<uint8_t> GenerateManyTracks(int tracks) {
    testsupport::SmfBuilder song;
    song.Format(1).Division(96);
    testsupport::TrackBuilder& conductor = song.Track();
    // One tempo event per track, 7 ticks apart, so the last falls at 7 * tracks. Each note below
    // starts at that same tick, 1792 for 256 tracks, and so has the whole tempo list before or at
    // it.
    for (int i = 0; i < tracks; ++i) conductor.Tempo(7, 500000 + static_cast<uint32_t>(i % 5) * 1000);
    for (int t = 1; t < tracks; ++t) song.Track().NoteOn(static_cast<uint32_t>(7 * tracks), 0, 60, 1).NoteOn(1, 0, 60, 0);
    return song.Build();
}

void BM_MidiLoadManyTracks(benchmark::State& state) {
    std::vector<uint8_t> bytes = GenerateManyTracks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MidiFileStream file;
        file.OpenMemory(bytes.data(), bytes.size());
        MidiArchive archive(&file, 1);
        CMidiStream stream;
        benchmark::DoNotOptimize(stream.Serialize(&archive, false));
    }
    state.SetComplexityN(state.range(0));
}
// With no curve named, the library picks the best-fitting one itself.
BENCHMARK(BM_MidiLoadManyTracks)->RangeMultiplier(4)->Range(256, 65536)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
