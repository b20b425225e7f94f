/*
 * Turns a Standard MIDI File, from a path or from memory, into a Song. Both loaders end in
 * BuildSong, which checks the chunk lengths before parsing, then derives the tempo map, the sorted
 * channel messages and the ports and channels in use. A failed step yields no song rather than a
 * partial one. The Song lookups rely on the tempo points being in time order and never empty.
 */
#include "platform/sound/song.h"

#include <algorithm>
#include <set>

#include "midi/midi_archive.h"
#include "midi/midi_file_stream.h"
#include "midi/midi_stream.h"

namespace sonteq {

namespace {

// The model gives every event a time in samples at its fixed rate.
double SamplesToSongMs(uint32_t samples) { return samples * 1000.0 / CMidiTrackList::kSampleRate; }

// Adds up the time of each stretch at the tempo that held before the entry, so entries must come
// in tick order. With division 480, an entry of 600000 at tick 960 lies at 960 * 500000 / 480000 =
// 1000 ms and gives 100 bpm.
std::vector<TempoPoint> TempoMap(const CMidiTrackList& tracks) {
    std::vector<TempoPoint> points;
    const double division = tracks.Division();
    double ms = 0;
    uint32_t tick = 0;
    double usPerQuarter = 500000;
    for (const auto& [entryTick, us] : tracks.Tempos()) {
        if (us == 0) continue;
        ms += (entryTick - tick) * usPerQuarter / (division * 1000.0);
        tick = entryTick;
        usPerQuarter = us;
        TempoPoint point{ms, 60000000.0 / us};
        // Equal ticks: the later entry holds.
        if (!points.empty() && points.back().ms >= ms) points.back() = point;
        else points.push_back(point);
    }
    // Until the first entry the MIDI default of 120 bpm holds; this also keeps the map from being
    // empty.
    if (points.empty() || points.front().ms > 0) points.insert(points.begin(), TempoPoint{0, 120});
    return points;
}

// Every chunk header's length fits in the file: a cut-off download fails here.
bool ChunksComplete(const std::vector<uint8_t>& bytes) {
    size_t position = 0;
    while (position + 8 <= bytes.size()) {
        // The length is big-endian after a four-byte tag: 0, 0, 0, 6 at position 0 moves on to 14.
        // In 64 bits even the largest length cannot overflow the sum below.
        uint64_t length = uint64_t(bytes[position + 4]) << 24 | uint64_t(bytes[position + 5]) << 16 |
                          uint64_t(bytes[position + 6]) << 8 | bytes[position + 7];
        if (position + 8 + length > bytes.size()) return false;
        position += 8 + static_cast<size_t>(length);
    }
    // Fewer than eight bytes in all is no file; a tail that short after whole chunks is ignored.
    return position > 0;
}

std::optional<Song> BuildSong(MidiFileStream* file) {
    if (!ChunksComplete(file->Buffer())) return std::nullopt;
    CMidiStream stream;
    MidiArchive archive(file, 1);
    if (stream.Serialize(&archive, true) != 0) return std::nullopt;
    const CMidiTrackList& tracks = stream.Tracks();
    if (tracks.TrackCount() == 0 || tracks.Division() == 0) return std::nullopt;
    if (tracks.TrackCount() < stream.Header().trackCount) return std::nullopt;

    Song song;
    song.division = tracks.Division();
    song.trackCount = tracks.TrackCount();
    song.tempos = TempoMap(tracks);
    std::set<uint8_t> ports;
    std::set<SongChannel> channels;
    for (const CMidiEvent* event : tracks.TimeSorted()) {
        if (event == nullptr) continue;
        const CMidiMessageEvent* message = event->AsMessage();
        // Only channel messages pass; system messages start at 0xF0.
        if (message == nullptr || message->status < 0x80 || message->status >= 0xF0) continue;
        uint8_t port = event->port < kSongPortLimit ? event->port : 0;
        SongEvent songEvent{SamplesToSongMs(event->time), port, message->status, message->data1, message->data2};
        song.events.push_back(songEvent);
        ports.insert(port);
        channels.insert({port, static_cast<uint8_t>(message->status & 0x0F)});
    }
    // Stable, so events at the same time keep their order, such as a program change ahead of its
    // note.
    std::stable_sort(song.events.begin(), song.events.end(),
                     [](const SongEvent& a, const SongEvent& b) { return a.ms < b.ms; });
    if (!song.events.empty()) song.lastEventMs = song.events.back().ms;
    song.ports.assign(ports.begin(), ports.end());
    song.channels.assign(channels.begin(), channels.end());
    return song;
}

}  // namespace

double Song::BpmAt(double ms) const {
    // Finds the first point strictly later, so a change exactly at ms already holds; a time before
    // the first point gets the first tempo.
    auto after = std::upper_bound(tempos.begin(), tempos.end(), ms,
                                  [](double value, const TempoPoint& point) { return value < point.ms; });
    return after == tempos.begin() ? tempos.front().bpm : std::prev(after)->bpm;
}

std::optional<double> Song::NextTempoChange(double ms) const {
    // Strictly later, so a caller standing on a change gets the following one and not a distance
    // of zero.
    auto after = std::upper_bound(tempos.begin(), tempos.end(), ms,
                                  [](double value, const TempoPoint& point) { return value < point.ms; });
    if (after == tempos.end()) return std::nullopt;
    return after->ms;
}

std::optional<Song> LoadSong(const char16_t* path) {
    if (path == nullptr) return std::nullopt;
    MidiFileStream file;
    if (!file.Open(path, MidiFileStream::kBinaryRead)) return std::nullopt;
    return BuildSong(&file);
}

std::optional<Song> LoadSongBytes(const std::vector<uint8_t>& bytes) {
    MidiFileStream file;
    if (!file.OpenMemory(bytes.data(), bytes.size())) return std::nullopt;
    return BuildSong(&file);
}

}  // namespace sonteq
