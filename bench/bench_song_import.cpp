// The whole song import: the song-file stream's load with its lists and lyric lines, then the
// song data build with lyrics, over generated songs of growing length.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "midi/midi_data.h"
#include "midi/midi_stream_ex.h"
#include "tests/support/smf_builder.h"

namespace {

// Builds a song in memory and times its import from raw bytes to finished song data. Generation
// happens once, outside the timed loop; each iteration then opens the bytes, loads a stream
// through an archive and builds the song from that stream. The two benchmarks differ only in the
// load mode they pass.
constexpr int kTracks = 8;
// Multi-byte and plain syllables are mixed, some with leading marks or trailing spaces; "go\\n"
// holds a backslash and the letter n, not a line break.
const char* const kSyllables[] = {"\xB0\xA1", "la", "\xC7\xD1 ", "#2lo", "go\\n", "&&na", "\xB4\xD9", "ri "};

// About `events` events: a conductor, a lyric track, a RAP track and note tracks.
std::vector<uint8_t> GenerateSong(int events) {
    testsupport::SmfBuilder song;
    song.Format(1).Division(480);
    const int perTrack = events / kTracks;
    for (int t = 0; t < kTracks; ++t) {
        testsupport::TrackBuilder& track = song.Track();
        track.RunningStatus(true).Name(t == 2 ? "RAP1" : "Track");
        const bool lyrics = t == 1 || t == 2;
        int key = 48 + t;
        // The count starts at 1 for the track name, and a step adds two notes, plus a lyric on
        // lyric tracks. With 1000 events a track's share is 125: a lyric track stops at 124,
        // another at 123. Tempo events are not counted.
        for (int i = 0, written = 1; written + 3 <= perTrack; ++i, written += lyrics ? 3 : 2) {
            if (t == 0 && i % 16 == 0) track.Tempo(0, 400000 + static_cast<uint32_t>(i % 7) * 25000);
            if (lyrics) track.Lyric(0, kSyllables[i % 8]);
            track.NoteOn(static_cast<uint32_t>((i * 37 + t * 11) % 240), t, key, 90);
            // A note-on with velocity 0 ends the note and keeps the same status byte, which
            // running status can then leave out.
            track.NoteOn(120, t, key, 0);
            // Keys stay within 36 to 95; for example 48 gives 36 + 243 % 60 = 39.
            key = 36 + (key * 5 + 3) % 60;
        }
    }
    return song.Build();
}

void RunImport(benchmark::State& state, int mode) {
    const std::vector<uint8_t> bytes = GenerateSong(static_cast<int>(state.range(0)));
    int lines = 0;
    for (auto _ : state) {
        // New objects in each iteration make every load start from nothing.
        MidiFileStream file;
        file.OpenMemory(bytes.data(), bytes.size());
        MidiArchive archive(&file, 1);
        CMidiStreamEx stream;
        stream.Load(&archive, mode);
        CKMidiData loader;
        std::unique_ptr<ScoreData> song = loader.BuildScoreDataFromStream(&stream, 0);
        benchmark::DoNotOptimize(song.get());
        stream.LyricLines(0, &lines);
    }
    state.counters["lines"] = lines;
    state.SetComplexityN(state.range(0));
}

void BM_SongImportFont(benchmark::State& state) { RunImport(state, 2); }
BENCHMARK(BM_SongImportFont)->RangeMultiplier(4)->Range(1000, 256000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_SongImportRap(benchmark::State& state) { RunImport(state, 3); }
BENCHMARK(BM_SongImportRap)->RangeMultiplier(4)->Range(1000, 256000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
