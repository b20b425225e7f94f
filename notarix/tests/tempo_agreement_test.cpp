// The times the player sounds a song's notes at (the read file's time pass) and the times the
// score shows them at (the tempo map) are one clock, whatever tempo events the file holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/midi_core.h"
#include "midi/midi_stream.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::Bytes;
using testsupport::SmfBuilder;

constexpr uint32_t kBar = 1920;  // 4/4 at 480 ticks a quarter

struct TempoEvent {
    uint32_t tick;
    Bytes data;
};

// A conductor track of the tempo events, and a melody of a quarter note on every beat of four bars.
Bytes TempoSong(const std::vector<TempoEvent>& tempos) {
    SmfBuilder b;
    b.Division(480);
    auto& conductor = b.Track().TimeSignature(0, 4, 2);
    uint32_t at = 0;
    for (const TempoEvent& t : tempos) {
        conductor.Meta(t.tick - at, 0x51, t.data);
        at = t.tick;
    }
    auto& melody = b.Track().Name("Melody");
    for (int beat = 0; beat < 16; ++beat) melody.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60);
    return b.Build();
}

Bytes Us(uint32_t usPerQuarter) {
    return {static_cast<uint8_t>(usPerQuarter >> 16), static_cast<uint8_t>(usPerQuarter >> 8),
            static_cast<uint8_t>(usPerQuarter)};
}

struct Case {
    const char* name;
    std::vector<TempoEvent> tempos;
    int32_t firstBeatMs;  // where the second note falls
};

TEST(TempoAgreement, EveryNoteSoundsAtItsTimeOnTheTempoMap) {
    const Case cases[] = {
        {"90 BPM from the start", {{0, Us(666667)}}, 666},
        {"a bar without a tempo, then 90 BPM", {{kBar, Us(666667)}, {2 * kBar, Us(500000)}}, 666},
        {"no tempo event", {}, 500},
        {"a tempo of 0 at the start", {{0, Us(0)}, {kBar, Us(1000000)}}, 500},
        {"a tempo of 0 in bar 2", {{0, Us(1000000)}, {kBar, Us(0)}}, 1000},
        {"a first tempo of 0 in bar 2", {{kBar, Us(0)}, {2 * kBar, Us(1000000)}}, 500},
        // Set Tempo data of other lengths than three bytes: one number, unless past what three hold.
        {"a tempo of four bytes", {{0, {0x00, 0x07, 0xA1, 0x20}}}, 500},
        {"a tempo of five bytes", {{0, {0x00, 0x00, 0x0F, 0x42, 0x40}}}, 1000},
        {"a tempo past three bytes", {{0, Us(1000000)}, {kBar, {0x07, 0xA1, 0x20, 0x00}}}, 1000},
    };
    for (const Case& c : cases) {
        CMidiStream played;
        ASSERT_EQ(testsupport::LoadStream(TempoSong(c.tempos), &played), 0) << c.name;
        CKMidiCore loader;
        loader.Initialize(1u);
        std::unique_ptr<ScoreData> song = loader.BuildScoreDataFromStream(&played, 3);
        ASSERT_TRUE(song) << c.name;
        song->songEndTick = static_cast<int32_t>(16 * 480);
        song->PrepareAfterLoad();
        EXPECT_EQ(song->TickToTime(480), c.firstBeatMs) << c.name;
        int notes = 0;
        for (const CMidiEvent* event : played.Tracks().TimeSorted()) {
            if ((event->status & 0xF0) != 0x90) continue;
            ++notes;
            const int32_t tick = static_cast<int32_t>(event->absTick);
            const double playedMs = event->time * 1000.0 / CMidiTrackList::kSampleRate;
            // The map truncates to whole milliseconds at each tempo change and at the note.
            EXPECT_NEAR(playedMs, song->TickToTime(tick), 2) << c.name << ", tick " << tick;
            EXPECT_GT(song->tempoMap->FindEntry(tick)->bpm, 0) << c.name << ", tick " << tick;
        }
        EXPECT_EQ(notes, 16) << c.name;
    }
}

}  // namespace
