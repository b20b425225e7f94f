// Our sequencer: moves a song position in nominal song milliseconds at the map tempo plus a
// delta, sends the song's events and the metronome clicks to the rack, and reports the position.
#ifndef PLATFORM_SOUND_SONG_PLAYER_H
#define PLATFORM_SOUND_SONG_PLAYER_H

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/sound/song.h"
#include "platform/sound/synth_rack.h"
#include "sonteq.h"

namespace sonteq {

struct MeasureSpan {
    int32_t startMs = 0;
    int32_t endMs = 0;
    int32_t beats = 4;
};

class SongPlayer {
public:
    static constexpr double kMinBpm = 10;
    // Position reports and event windows never span more song time than this.
    static constexpr double kStepMs = 10;
    static constexpr double kClickLengthMs = 80;

    SongPlayer(SynthRack* rack, PostMessage post) : rack_(rack), post_(std::move(post)) {}

    // Takes the song, resets the song channels to their state at tick 0 and reports it.
    void Open(Song song);
    void Close();
    bool IsOpen() const { return song_.has_value(); }
    const Song* CurrentSong() const { return song_ ? &*song_ : nullptr; }

    void SetMeasures(std::vector<MeasureSpan> measures) { measures_ = std::move(measures); }
    void Play();
    void Pause();
    void Seek(double ms);
    void SetBpmDelta(int delta) { bpmDelta_ = delta; }
    void SetKeyShift(int semitones);
    void SetMetronome(const MetronomeInfo& info) { metronome_ = info; }
    const MetronomeInfo& Metronome() const { return metronome_; }
    int CurrentBpm() const;
    double Position() const { return position_; }
    bool Playing() const { return playing_; }
    double EndMs() const;

    // Moves the position by realMs of wall or rendered time while playing.
    void Advance(double realMs);

private:
    void Dispatch(double from, double to, bool inclusive);
    void DispatchClicks(double from, double to);
    void ReleaseClicks(double upTo, bool all);
    void Chase(double ms);
    void Report();

    SynthRack* rack_;
    PostMessage post_;
    std::optional<Song> song_;
    std::vector<MeasureSpan> measures_;
    MetronomeInfo metronome_{0, 15, 0, 33, 64, 0, 0};
    size_t next_ = 0;
    double position_ = 0;
    double lastReport_ = -1;
    bool playing_ = false;
    int bpmDelta_ = 0;
    int keyShift_ = 0;
    std::vector<std::pair<double, uint8_t>> clicksSounding_;
};

}  // namespace sonteq

#endif
