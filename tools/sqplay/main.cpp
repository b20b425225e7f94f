// sqplay: plays a MIDI file through libsonteq as the program would, or renders it on the null
// back end and prints the engine's log.
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sonteq.h"
#include "sonteq_test.h"

namespace {

// Takes one song through the sound engine. ParseArgs fills Options, MakeSoundRoot links the
// SoundFont into a temporary folder, and main then initialises the engine and gives it a library,
// a device and the song, each step only if the one before succeeded. After the playback settings
// it either renders in fixed steps on the null back end or waits until g_position, which OnMessage
// updates, reaches the song's length. Once SQ_Init has been tried, every way out closes the
// device, terminates the engine and removes the folder.
struct Options {
    std::string song;
    std::string soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    int bpmDelta = 0;
    int keyShift = 0;
    int masterVolume = -1;  // engine's own when negative
    int seekMs = 0;
    bool metronome = false;
    int metronomeStart = 0;
    int metronomeEnd = 0;
    bool null = false;
    // Length of the null render; at 0 or below the render loop does not run at all.
    int nullMs = 0;
    std::string wav;
    std::string record;
    std::vector<std::pair<int, int>> fxPrograms;  // effect, program; program -1 bypasses
};

// Written in OnMessage and polled by main; being atomic, it allows the callback to come from
// another thread.
std::atomic<int> g_position{0};
std::atomic<int> g_songEnd{-1};

void OnMessage(int32_t code, int32_t, int32_t lParam) {
    if (code == SQ_MSG_PLAY_POSITION) g_position = lParam;
}

// Decodes UTF-8 by its lead byte, whose range tells how many bytes follow; each of those adds six
// bits. For C3 A9 one byte follows, the mask 0x1F leaves 3, and 3 << 6 | 0x29 gives 0xE9. The
// bound in the inner loop keeps a sequence cut off by the end of the text from reading past it.
std::u16string U16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t code = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra > 0) code = c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) code = code << 6 | (utf8[i + k] & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        // Codes past 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

// SONTEQ_DRIVER=asio plays through an ASIO driver (type 4); other values pick the engine's back end.
int DeviceType() {
    const char* driver = std::getenv("SONTEQ_DRIVER");
    return driver != nullptr && std::strcmp(driver, "asio") == 0 ? SQ_DEVICE_ASIO : SQ_DEVICE_MME;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: sqplay SONG.mid [--sf2 FILE] [--bpm-delta D] [--key-shift K] [--seek MS]\n"
                 "              [--master-volume 0..127]\n"
                 "              [--metronome START,END] [--null --ms N [--wav OUT.wav]]\n"
                 "              [--record OUT.wav|OUT.mp3] [--fx EFFECT:PROGRAM | --fx EFFECT:off ...]\n");
    return 2;
}

// Returns false for an unknown option, a missing value, a second song or no song, and main then
// prints the usage text. Numbers read with atoi become 0 when the text is not a number. A repeated
// option replaces the earlier one, except --fx, which adds to the list.
bool ParseArgs(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option;
        // that is what lets --key-shift -2 work.
        auto value = [&](const char** out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        const char* text = nullptr;
        if (arg == "--sf2") {
            if (!value(&text)) return false;
            options->soundFont = text;
        } else if (arg == "--bpm-delta") {
            if (!value(&text)) return false;
            options->bpmDelta = std::atoi(text);
        } else if (arg == "--key-shift") {
            if (!value(&text)) return false;
            options->keyShift = std::atoi(text);
        } else if (arg == "--master-volume") {
            if (!value(&text)) return false;
            options->masterVolume = std::atoi(text);
        } else if (arg == "--seek") {
            if (!value(&text)) return false;
            options->seekMs = std::atoi(text);
        } else if (arg == "--metronome") {
            if (!value(&text) || std::sscanf(text, "%d,%d", &options->metronomeStart, &options->metronomeEnd) != 2)
                return false;
            options->metronome = true;
        } else if (arg == "--null") {
            options->null = true;
        } else if (arg == "--ms") {
            if (!value(&text)) return false;
            options->nullMs = std::atoi(text);
        } else if (arg == "--wav") {
            if (!value(&text)) return false;
            options->wav = text;
        } else if (arg == "--fx") {
            int effect = 0, program = 0;
            if (!value(&text)) return false;
            // For 3:5 the first pattern converts two numbers. For 3:off it converts only one, so
            // the second pattern takes over and stores program -1.
            if (std::sscanf(text, "%d:%d", &effect, &program) == 2) options->fxPrograms.push_back({effect, program});
            else if (std::sscanf(text, "%d:off", &effect) == 1) options->fxPrograms.push_back({effect, -1});
            else return false;
        } else if (arg == "--record") {
            if (!value(&text)) return false;
            options->record = text;
        } else if (!arg.empty() && arg[0] != '-' && options->song.empty()) {
            options->song = arg;
        } else {
            return false;
        }
    }
    return !options->song.empty();
}

// A sound root in a fresh temporary folder whose "obfont.dat" is the chosen SoundFont.
std::filesystem::path MakeSoundRoot(const std::string& soundFont) {
    // mkdtemp writes the final name over the X letters, so it needs a writable copy that ends in a
    // null.
    std::string pattern = (std::filesystem::temp_directory_path() / "sqplay-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return {};
    std::filesystem::path root = buffer.data();
    std::error_code ec;
    // The target is made absolute because a relative link would be looked up from the temporary
    // folder, not from the working directory. A SoundFont that does not exist still gets a link
    // here.
    std::filesystem::create_symlink(std::filesystem::absolute(soundFont), root / "obfont.dat", ec);
    return ec ? std::filesystem::path() : root;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArgs(argc, argv, &options)) return Usage();
    if (options.null) SQT_UseNullBackend();

    std::filesystem::path root = MakeSoundRoot(options.soundFont);
    if (root.empty()) {
        std::fprintf(stderr, "sqplay: cannot make a sound root\n");
        return 1;
    }
    // The UTF-16 string is a temporary, so its pointer is good only until this call returns.
    SQ_SetDbFile(U16((root / "obfont.dat").string()).c_str());
    SoundEngineConfig config{512, 8, 7, 0, 0, 0, 0, 0, 0, 48000};
    int status = SQ_Init(&config);
    int result = 1;
    // The chain stops at the first step that fails, leaves result at 1 and falls through to the
    // shared clean-up at the end. The comma operator sets the callback just before the library is
    // loaded.
    if (status != 0) {
        std::fprintf(stderr, "sqplay: SQ_Init gave %d for %s\n", status, options.soundFont.c_str());
    } else if (SQ_SetCallback(OnMessage), SQ_LoadSoundLib(u"General") != 0) {
        std::fprintf(stderr, "sqplay: cannot load %s\n", options.soundFont.c_str());
    } else if (SQ_SetAudioDevice(DeviceType(), 0, 2, -1, -1) != 0) {
        std::fprintf(stderr, "sqplay: no audio device could be opened (try --null or SONTEQ_DRIVER)\n");
    } else if (SQ_OpenMidiFile(U16(options.song).c_str(), 0, 0) != 0) {
        std::fprintf(stderr, "sqplay: cannot open %s\n", options.song.c_str());
    } else {
        SQ_SetChannelProgram(1, 0, 1, 15, SQ_KEYBOARD_PORT);
        int end = SQ_GetMidInfo()->lengthMs;
        if (options.metronome) {
            MetronomeInfo metronome{};
            SQ_GetMetronomeInfo(&metronome);
            metronome.on = 1;
            metronome.startMs = options.metronomeStart;
            metronome.endMs = options.metronomeEnd;
            SQ_SetMetronomeInfo(&metronome);
            // Without the score engine's measures, clicks fall on 4/4 beats at the song's first tempo.
            int beatMs = 60000 / std::max(1, SQ_GetCurBpm());
            std::vector<ScorePartInfo> measures;
            // At 120 BPM a beat is 500 ms and a measure 2000 ms, so a song of 5000 ms gets
            // measures starting at 0, 2000 and 4000, the last one reaching past the end to 6000.
            for (int start = 0; start < end; start += 4 * beatMs) {
                ScorePartInfo measure{};
                measure.startTime = start;
                measure.endTime = start + 4 * beatMs;
                measure.beatsPerMeasure = 4;
                measures.push_back(measure);
            }
            SQ_SetScorePartInfo(measures.data(), static_cast<int>(measures.size()));
            end = SQ_GetMidInfo()->lengthMs;
        }
        SQ_SetBpmDelta(options.bpmDelta);
        SQ_SetKeyShift(options.keyShift);
        if (options.masterVolume >= 0) SQ_SetMasterVolume(options.masterVolume);
        if (options.seekMs > 0) SQ_Seek(options.seekMs);
        for (const auto& [effect, program] : options.fxPrograms) {
            SQ_FxSetBypass(effect, program < 0 ? 1 : 0);
            if (program >= 0) SQ_FxSetCurrentProgram(effect, program);
        }
        // What the engine plays, through its effects, as the program records it.
        if (!options.record.empty() && SQ_RecordStart(U16(options.record).c_str(), 1) != 0) {
            std::fprintf(stderr, "sqplay: cannot record to %s\n", options.record.c_str());
            // Returning here skips the shared clean-up below, so its steps are repeated; a step
            // added there belongs here too.
            SQ_CloseMidiFile(0);
            SQ_CloseAudioDevice();
            SQ_Terminate();
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
            return 1;
        }
        SQ_Play();
        if (options.null) {
            if (!options.wav.empty() && SQT_SetWavFile(options.wav.c_str()) != 0)
                std::fprintf(stderr, "sqplay: cannot write %s\n", options.wav.c_str());
            double sum = 0;
            int steps = 0;
            // The limiter's reduction in each 10 ms window: how often 1 dB or more, and the deepest.
            int heldSteps = 0;
            double deepestDb = 0;
            // The result is dropped: the loop wants the reduction of its own windows only, so what
            // was held before them is taken out first.
            SQT_TakeLimiterGain();
            // The last step covers what is left: 25 ms are rendered as 10, 10 and 5, which counts
            // as three steps.
            for (int done = 0; done < options.nullMs; done += 10, ++steps) {
                float rms = SQT_Advance(std::min(10, options.nullMs - done));
                sum += double(rms) * rms;
                // Turns the gain into a positive reduction in dB: 0.5 gives about 6.02. The floor
                // of 1e-6 keeps the logarithm off zero and caps the result at 120 dB.
                const double reductionDb = -20 * std::log10(std::max(SQT_TakeLimiterGain(), 1e-6f));
                if (reductionDb >= 1) ++heldSteps;
                deepestDb = std::max(deepestDb, reductionDb);
            }
            SQT_SetWavFile(nullptr);
            SQT_WaitIdle();
            std::printf("%s\n", SQT_Log());
            std::fprintf(stderr, "sqplay: rendered %d ms, RMS %.5f, limiter 1 dB or more in %.2f %% of 10 ms, deepest %.2f dB\n",
                         options.nullMs, steps > 0 ? std::sqrt(sum / steps) : 0.0,
                         steps > 0 ? 100.0 * heldSteps / steps : 0.0, deepestDb);
        } else {
            std::fprintf(stderr, "sqplay: playing %s (%d ms)\n", options.song.c_str(), end);
            while (g_position.load() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Lets the last notes and effects ring on past the song's length before recording and
            // device are closed.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        SQ_RecordStop();
        SQ_CloseMidiFile(0);
        result = 0;
    }
    SQ_CloseAudioDevice();
    SQ_Terminate();
    std::error_code ec;
    // Deletes the link, not the SoundFont it points to. A failure lands in ec and does not change
    // the exit code.
    std::filesystem::remove_all(root, ec);
    return result;
}
