// The sound engine's cost per 512-frame audio period at 48 kHz while playing a dense song on
// all 16 channels (null back end: the synths render on the benchmark thread).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "sonteq.h"
#include "sonteq_test.h"
#include "tests/support/smf_builder.h"

namespace {

constexpr int kChannels = 16;
constexpr int kPeriodsPerStep = 3;  // 32 ms at 48 kHz
constexpr int kStepMs = 32;

// Every channel plays a three-note chord on each eighth note for a minute at 120 BPM.
std::vector<uint8_t> DenseSong() {
    testsupport::SmfBuilder song;
    song.Division(480);
    song.Track().Tempo(0, 500000);
    for (int channel = 0; channel < kChannels; ++channel) {
        auto& track = song.Track().Program(0, channel, channel * 8 % 128);
        for (int step = 0; step < 240; ++step) {
            int root = 48 + (step * 5 + channel * 3) % 24;
            track.NoteOn(step == 0 ? 0 : 40, channel, root, 80).NoteOn(0, channel, root + 4, 80);
            track.NoteOn(0, channel, root + 7, 80).NoteOff(200, channel, root).NoteOff(0, channel, root + 4);
            track.NoteOff(0, channel, root + 7);
        }
    }
    return song.Build();
}

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void BM_SoundPeriod(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / "bench-sound-root";
    fs::create_directories(root);
    std::error_code ec;
    fs::remove(root / "obfont.dat", ec);
    fs::create_symlink("/usr/share/sounds/sf2/TimGM6mb.sf2", root / "obfont.dat", ec);
    testsupport::WriteFile((root / "dense.mid").string(), DenseSong());
    // The null device without the call log, which would measure itself.
    setenv("SONTEQ_DRIVER", "null", 1);

    SQ_SetDbFile(U16((root / "obfont.dat").string()).c_str());
    SoundEngineConfig config{512, 8, 7, 0, 0, 0, 0, 0, 0, 48000};
    if (SQ_Init(&config) != 0 || SQ_LoadSoundLib(u"General") != 0 ||
        SQ_SetAudioDevice(SQ_DEVICE_MME, 0, 2, -1, -1) != 0 ||
        SQ_OpenMidiFile(U16((root / "dense.mid").string()).c_str(), 0, 0) != 0) {
        state.SkipWithError("engine did not start");
        SQ_Terminate();
        return;
    }
    const int lengthMs = SQ_GetMidInfo()->lengthMs;
    SQ_Play();
    int position = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SQT_Advance(kStepMs));
        position += kStepMs;
        if (position >= lengthMs) {
            SQ_Seek(0);
            position = 0;
        }
    }
    state.counters["period"] = benchmark::Counter(static_cast<double>(kPeriodsPerStep) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    SQ_CloseAudioDevice();
    SQ_Terminate();
    fs::remove_all(root, ec);
}
BENCHMARK(BM_SoundPeriod)->Unit(benchmark::kMicrosecond);

}  // namespace
