/*
 * Plays a Song by moving position_ through it. Advance turns real time into short song-time steps;
 * for each, Dispatch sends the events from next_ on and the clicks that fall in it, and Report
 * posts the position. Seek moves position_ and next_ together after restoring the channel state.
 * Open must come before SetMeasures, because it clears the measures, and these also decide where
 * the song ends.
 */
#include "platform/sound/song_player.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sonteq {

namespace {

// Tolerance in ms for positions added up in floating point, so rounding does not push an event
// over a window's edge.
constexpr double kEpsilon = 1e-6;
constexpr double kWholeMs = 1.0;

int32_t RoundMs(double ms) { return static_cast<int32_t>(std::lround(ms)); }

}  // namespace

void SongPlayer::Open(Song song) {
    // Ends the notes and clicks of a song still open and posts its closed state before the new one
    // is taken.
    Close();
    rack_->MapSongPorts(song.ports);
    song_ = std::move(song);
    measures_.clear();
    position_ = 0;
    next_ = 0;
    lastReport_ = -1;
    // The tick-0 settings (program, controllers) hold before the first report.
    rack_->SetQuiet(true);
    for (const SongEvent& event : song_->events) {
        if (event.ms > kEpsilon) break;
        uint8_t kind = event.status & 0xF0;
        // next_ stays at 0, so these messages are sent again with the notes once playing starts.
        if (kind == 0xB0 || kind == 0xC0) rack_->Send(event.port, event.status, event.data1, event.data2);
    }
    rack_->SetQuiet(false);
    post_(SQ_MSG_SONG_LOADED, 0, 0);
    for (const SongChannel& channel : song_->channels) rack_->ReportChannel(channel.port, channel.channel);
}

void SongPlayer::Close() {
    if (!song_) return;
    rack_->EndSongNotes();
    ReleaseClicks(0, true);
    song_.reset();
    measures_.clear();
    playing_ = false;
    position_ = 0;
    next_ = 0;
    post_(SQ_MSG_PLAYER_STATE, SQ_PLAYER_CLOSED, 0);
}

void SongPlayer::Play() {
    if (!song_) return;
    playing_ = true;
    post_(SQ_MSG_PLAYER_STATE, SQ_PLAYER_PLAYING, 0);
}

void SongPlayer::Pause() {
    if (!song_) return;
    // position_ and next_ are kept, so Play goes on from the same place.
    playing_ = false;
    rack_->SetLogTime(RoundMs(position_));
    rack_->EndSongNotes();
    ReleaseClicks(0, true);
    post_(SQ_MSG_PLAYER_STATE, SQ_PLAYER_PAUSED, 0);
}

double SongPlayer::EndMs() const {
    if (!song_) return 0;
    // Measures take precedence over events: with a last event at 7600 ms and a last bar ending at
    // 8000, the song runs to 8000.
    if (!measures_.empty()) return std::max<double>(0, measures_.back().endMs);
    return song_->lastEventMs;
}

void SongPlayer::Seek(double ms) {
    if (!song_) return;
    position_ = std::clamp(ms, 0.0, EndMs());
    rack_->SetLogTime(RoundMs(position_));
    // Old notes end before Chase changes programs and controllers for the new position.
    rack_->EndSongNotes();
    ReleaseClicks(0, true);
    Chase(position_);
    // The same limit as in Chase: earlier events were chased, while those at the position itself
    // are left for the next Dispatch.
    next_ = static_cast<size_t>(
        std::lower_bound(song_->events.begin(), song_->events.end(), position_ - kEpsilon,
                         [](const SongEvent& event, double value) { return event.ms < value; }) -
        song_->events.begin());
    Report();
}

void SongPlayer::SetKeyShift(int semitones) { keyShift_ = std::clamp(semitones, -12, 12); }

int SongPlayer::CurrentBpm() const {
    if (!song_) return 0;
    // Hosts name positions in whole milliseconds: a tempo change inside the millisecond that
    // starts at the position already holds there.
    const double at = position_ + kWholeMs - kEpsilon;
    // The floor guards against large negative deltas: 120 with a delta of -115 reports 10, not 5.
    return static_cast<int>(std::lround(std::max(song_->BpmAt(at) + bpmDelta_, kMinBpm)));
}

void SongPlayer::Chase(double ms) {
    // Last program, bank select, controller and pitch bend before the position, per channel.
    struct ChannelChase {
        // -1 marks a value the song has not set before the position; nothing is sent for it.
        int program = -1;
        int pitchBend = -1;
        std::array<int, 128> controllers;
    };
    std::vector<std::pair<SongChannel, ChannelChase>> chased;
    auto find = [&chased](SongChannel key) -> ChannelChase& {
        for (auto& entry : chased)
            if (entry.first == key) return entry.second;
        ChannelChase fresh;
        fresh.controllers.fill(-1);
        chased.emplace_back(key, fresh);
        return chased.back().second;
    };
    for (const SongEvent& event : song_->events) {
        if (event.ms >= ms - kEpsilon) break;
        uint8_t kind = event.status & 0xF0;
        if (kind != 0xB0 && kind != 0xC0 && kind != 0xE0) continue;
        ChannelChase& state = find({event.port, static_cast<uint8_t>(event.status & 0x0F)});
        // Pitch bend joins two 7-bit halves: data1 0 and data2 64 make 8192, the centre.
        // Controllers from 120 up are channel mode commands, not settings, and are not restored.
        if (kind == 0xC0) state.program = event.data1;
        else if (kind == 0xE0) state.pitchBend = event.data1 | event.data2 << 7;
        else if (event.data1 < 120) state.controllers[event.data1] = event.data2;
    }
    for (const auto& [channel, state] : chased) {
        uint8_t low = channel.channel;
        // Controllers go out before the program, since a bank select takes effect with the program
        // change that follows it.
        for (int controller = 0; controller < 120; ++controller)
            if (state.controllers[static_cast<size_t>(controller)] >= 0)
                rack_->Send(channel.port, static_cast<uint8_t>(0xB0 | low), static_cast<uint8_t>(controller),
                            static_cast<uint8_t>(state.controllers[static_cast<size_t>(controller)]));
        if (state.program >= 0)
            rack_->Send(channel.port, static_cast<uint8_t>(0xC0 | low), static_cast<uint8_t>(state.program), 0);
        if (state.pitchBend >= 0)
            rack_->Send(channel.port, static_cast<uint8_t>(0xE0 | low), static_cast<uint8_t>(state.pitchBend & 0x7F),
                        static_cast<uint8_t>(state.pitchBend >> 7));
    }
}

void SongPlayer::Report() {
    post_(SQ_MSG_PLAY_POSITION, 0, RoundMs(position_));
    lastReport_ = position_;
}

// Covers from up to but not including to, so an event on the border of two windows is sent only by
// the second. The inclusive form serves the end of the song, where no later window would pick it
// up.
void SongPlayer::Dispatch(double from, double to, bool inclusive) {
    const std::vector<SongEvent>& events = song_->events;
    while (next_ < events.size()) {
        const SongEvent& event = events[next_];
        if (event.ms > to + (inclusive ? kEpsilon : -kEpsilon)) break;
        if (event.ms >= from - kEpsilon) {
            rack_->SetLogTime(RoundMs(event.ms));
            rack_->Send(event.port, event.status, event.data1, event.data2, keyShift_);
        }
        ++next_;
    }
    DispatchClicks(from, to);
}

void SongPlayer::DispatchClicks(double from, double to) {
    // Due clicks are released first, so that a new click on the same key is not cut off by the old
    // one's note-off.
    ReleaseClicks(to, false);
    if (!metronome_.on) return;
    for (const MeasureSpan& measure : measures_) {
        if (measure.endMs <= from || measure.startMs >= to + kEpsilon) continue;
        // At least one beat avoids a division by zero. A measure from 2000 to 4000 ms with 4 beats
        // clicks at 2000, 2500, 3000 and 3500.
        int beats = std::max(1, measure.beats);
        double beat = static_cast<double>(measure.endMs - measure.startMs) / beats;
        for (int i = 0; i < beats; ++i) {
            double at = measure.startMs + i * beat;
            if (at < from - kEpsilon || at >= to - kEpsilon) continue;
            if (at < metronome_.startMs - kEpsilon || at >= metronome_.endMs - kEpsilon) continue;
            uint8_t channel = static_cast<uint8_t>(metronome_.channel & 0x0F);
            rack_->SetLogTime(RoundMs(at));
            rack_->Send(SQ_KEYBOARD_PORT, static_cast<uint8_t>(0x90 | channel), metronome_.note, metronome_.velocity);
            clicksSounding_.emplace_back(at + kClickLengthMs, metronome_.note);
        }
    }
}

void SongPlayer::ReleaseClicks(double upTo, bool all) {
    uint8_t channel = static_cast<uint8_t>(metronome_.channel & 0x0F);
    // remove_if tests each entry once, so each released click gets a single note-off. With all
    // set, clicks not yet due are released too, logged at the current position.
    auto end = std::remove_if(clicksSounding_.begin(), clicksSounding_.end(), [&](const auto& click) {
        if (!all && click.first > upTo) return false;
        rack_->SetLogTime(RoundMs(all ? position_ : click.first));
        rack_->Send(SQ_KEYBOARD_PORT, static_cast<uint8_t>(0x80 | channel), click.second, 0);
        return true;
    });
    clicksSounding_.erase(end, clicksSounding_.end());
}

void SongPlayer::Advance(double realMs) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // times.
    if (!song_ || !playing_ || !(realMs > 0)) return;
    const double end = EndMs();
    double remaining = realMs;
    while (remaining > kEpsilon) {
        // A song whose end is 0 comes straight here, and its events at 0 are sent by the inclusive
        // Dispatch.
        if (position_ >= end - kEpsilon) {
            // Held at the end, still playing, until paused or sought.
            Dispatch(position_, end, true);
            position_ = end;
            break;
        }
        double mapBpm = song_->BpmAt(position_);
        // Song ms per real ms: map tempo 120 with a delta of 30 gives 1.25, so 8 real ms move the
        // song by 10.
        double rate = std::max(mapBpm + bpmDelta_, kMinBpm) / mapBpm;
        double step = std::min({remaining * rate, kStepMs, end - position_});
        // Stopping at the next tempo change keeps one rate valid for the whole step.
        if (auto change = song_->NextTempoChange(position_)) step = std::min(step, *change - position_);
        double to = position_ + step;
        bool atEnd = to >= end - kEpsilon;
        Dispatch(position_, to, atEnd);
        position_ = atEnd ? end : to;
        // The step is in song time; dividing by the rate gives the real time it used up.
        remaining -= step / rate;
        if (position_ - lastReport_ >= kStepMs - kEpsilon) Report();
    }
    // At the end the same position is reported again on every advance.
    if (position_ != lastReport_ || position_ >= end - kEpsilon) Report();
}

}  // namespace sonteq
