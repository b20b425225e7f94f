// A song as the player needs it: its channel messages in song milliseconds and its tempo map.
#ifndef PLATFORM_SOUND_SONG_H
#define PLATFORM_SOUND_SONG_H

#include <cstdint>
#include <optional>
#include <vector>

namespace sonteq {

struct SongEvent {
    double ms = 0;
    uint8_t port = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

struct TempoPoint {
    double ms = 0;
    double bpm = 120;
};

struct SongChannel {
    uint8_t port = 0;
    uint8_t channel = 0;
    bool operator<(const SongChannel& other) const {
        return port != other.port ? port < other.port : channel < other.channel;
    }
    bool operator==(const SongChannel& other) const { return port == other.port && channel == other.channel; }
};

struct Song {
    std::vector<SongEvent> events;  // time order
    std::vector<TempoPoint> tempos;  // never empty; the first at 0
    std::vector<uint8_t> ports;      // ascending
    std::vector<SongChannel> channels;  // with at least one channel message, ascending
    double lastEventMs = 0;
    int32_t division = 0;
    int32_t trackCount = 0;

    // The map tempo at a song time, and where the next tempo change falls (or none).
    double BpmAt(double ms) const;
    std::optional<double> NextTempoChange(double ms) const;
};

// Ports from 192 up count as port 0.
constexpr int kSongPortLimit = 192;

// Reads a Standard MIDI File through the engine's MIDI model; none for a missing, empty or
// truncated file (fewer whole tracks than its header declares) or one without tracks.
std::optional<Song> LoadSong(const char16_t* path);
std::optional<Song> LoadSongBytes(const std::vector<uint8_t>& bytes);

}  // namespace sonteq

#endif
