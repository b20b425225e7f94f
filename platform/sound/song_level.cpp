#include "platform/sound/song_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace sonteq {

namespace {

constexpr double kWindowMs = 50;
// A note counts for as long as it is held, and no longer than it rings clearly.
constexpr double kRingMs = 1000;

struct Sounding {
    double startMs;
    double power;
};

}  // namespace

double SongLoudnessDb(const Song& song) {
    if (song.events.empty()) return -200;
    const size_t windows = static_cast<size_t>(std::max(0.0, song.events.back().ms + kRingMs) / kWindowMs) + 1;
    std::vector<double> power(windows, 0.0);
    const auto add = [&](const Sounding& note, double endMs) {
        const double end = std::min(endMs, note.startMs + kRingMs);
        const size_t first = static_cast<size_t>(note.startMs / kWindowMs);
        const size_t last = std::min(windows - 1, static_cast<size_t>(end / kWindowMs));
        for (size_t w = first; w <= last; ++w) power[w] += note.power;
    };
    // Channel volume and expression by port and channel; the General MIDI defaults at first.
    std::map<int, std::array<int, 2>> controls;
    std::map<int, Sounding> sounding;  // by port, channel and key
    for (const SongEvent& event : song.events) {
        const int kind = event.status & 0xF0;
        const int channel = event.port * 16 + (event.status & 0x0F);
        auto found = controls.try_emplace(channel, std::array<int, 2>{100, 127}).first;
        if (kind == 0xB0 && (event.data1 == 7 || event.data1 == 11)) {
            found->second[event.data1 == 7 ? 0 : 1] = event.data2;
            continue;
        }
        const bool on = kind == 0x90 && event.data2 > 0;
        if (!on && kind != 0x80 && kind != 0x90) continue;
        const int key = channel * 128 + event.data1;
        if (auto held = sounding.find(key); held != sounding.end()) {
            add(held->second, event.ms);
            sounding.erase(held);
        }
        if (!on) continue;
        // The synth's curves: amplitude goes with the square of velocity, volume and expression.
        const double amplitude = std::pow(event.data2 / 127.0 * found->second[0] / 127.0 * found->second[1] / 127.0, 2);
        sounding[key] = Sounding{event.ms, amplitude * amplitude};
    }
    for (const auto& [key, note] : sounding) add(note, note.startMs + kRingMs);
    const double loudest = *std::max_element(power.begin(), power.end());
    return loudest > 0 ? 10 * std::log10(loudest) : -200;
}

double SongLevelGain(const Song& song) {
    const double lift = std::clamp(kBandLoudnessDb - SongLoudnessDb(song), 0.0, kMaxSongLiftDb);
    return std::pow(10.0, lift / 20);
}

}  // namespace sonteq
