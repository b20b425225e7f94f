/*
 * Checks how MIDI meta events end up in a song's tempo, meter, key and chord maps, and how many
 * tracks a load goes through. Events are passed straight to the loader's dispatcher with a fresh
 * ScoreData, whose maps are then inspected. One test also writes the same event into a small MIDI
 * file and loads it as a stream, so that both readers are held to the same length rules.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "midi/midi_data.h"
#include "midi/midi_stream.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

namespace {

// Pairs the track count named by the file header with the number of tracks held, and gives the
// count and state expected from them.
struct ScanCase {
    int32_t headerCount, held, expectedCount, expectedState;
};

TEST(MetaPass, TracksScanned) {
    // The smaller number wins, as 2 and 5 give 2 and 9 and 4 give 4, except that a header count of
    // 0 yields the held count. The state follows the resulting count: watching is on in the cases
    // with three or more tracks and off for 2 and 5, where only two are scanned.
    const ScanCase cases[] = {
        {0, 1, 1, kKmidiOff},      {1, 1, 1, kKmidiOff},      {2, 2, 2, kKmidiOff},    {2, 1, 1, kKmidiOff},
        {2, 5, 2, kKmidiOff},      {3, 3, 3, kKmidiWatching}, {9, 4, 4, kKmidiWatching}, {4, 9, 4, kKmidiWatching},
        {0, 0, 0, kKmidiOff},
    };
    for (const ScanCase& c : cases) {
        CKMidiData loader;
        EXPECT_EQ(loader.BeginTrackScan(c.headerCount, c.held), c.expectedCount) << c.headerCount << "/" << c.held;
        EXPECT_EQ(loader.kmidiState, c.expectedState) << c.headerCount << "/" << c.held;
    }
}

struct MetaEvent {
    int32_t tick;
    uint8_t type;
    std::vector<uint8_t> data;
};

TEST(MetaPass, DispatchFillsTheMaps) {
    CKMidiData loader;
    std::unique_ptr<ScoreData> song = loader.NewScoreData();
    song->ticksPerQuarter = 480;
    // The tempo bytes are big-endian microseconds per quarter: 0x07A120 is 500000. The second
    // meter byte is a power of two, so 2 stands for a denominator of 4. The first key byte is
    // signed, so 0xFD is -3, and the 1 after it means minor. The last two events come with tick 0
    // after 1440, so the list is not in tick order.
    const MetaEvent events[] = {
        {0, 0x51, {0x07, 0xA1, 0x20}}, {0, 0x58, {3, 2, 24, 8}}, {0, 0x59, {0xFD, 1}}, {0, 0x06, {'C', '/', 'E'}},
        {960, 0x51, {0x03, 0xD0, 0x90}}, {1440, 0x58, {4, 2, 0, 8}}, {1440, 0x59, {2, 0}}, {0, 0x05, {'l', 'a'}},
        {0, 0x7F, {1, 2, 3}},
    };
    for (const MetaEvent& e : events)
        loader.DispatchMetaEvent(e.tick, e.type, e.data.data(), static_cast<int32_t>(e.data.size()), 0, song.get());
    ASSERT_EQ(song->tempoMap->entries.size(), 2u);
    ASSERT_EQ(song->meterMap->entries.size(), 2u);
    EXPECT_EQ(song->meterMap->entries[1]->denominator, 4);
    // Zero clocks per click is stored as given, not replaced by a default.
    EXPECT_EQ(song->meterMap->entries[1]->clocksPerClick, 0);
    ASSERT_EQ(song->keyMap->entries.size(), 2u);
    EXPECT_EQ(song->GetBalanceKeyAt(0), -3);
    EXPECT_EQ(song->GetBalanceModeAt(0), 1);
    EXPECT_EQ(song->GetBalanceKeyAt(1440), 2);
    EXPECT_EQ(song->GetBalanceModeAt(1440), 0);
    // The marker text C/E is read as a chord with E in the bass; the lyric and the 0x7F event add
    // no chord.
    ASSERT_EQ(song->chords->entries.size(), 1u);
    EXPECT_STREQ(song->chords->GetAt(0)->bassRoot, "E");
}

TEST(MetaPass, HostileValuesAreRefused) {
    const std::string longMarker = "C" + std::string(99, 'S');
    // A tempo of 0 is not among them: it is taken as 120 BPM.
    const MetaEvent events[] = {
        {0, 0x51, {0, 0}},
        {0, 0x51, {1, 2, 3, 4, 5}},
        {0, 0x58, {0, 2, 24, 8}},
        {0, 0x58, {4, 40, 24, 8}},
        {0, 0x58, {4, 255}},
        {0, 0x06, std::vector<uint8_t>(longMarker.begin(), longMarker.end())},
        {0, 0x06, {'C'}},
        {0, 0x59, {}},
    };
    CKMidiData loader;
    std::unique_ptr<ScoreData> song = loader.NewScoreData();
    for (const MetaEvent& e : events)
        loader.DispatchMetaEvent(e.tick, e.type, e.data.empty() ? nullptr : e.data.data(),
                                 static_cast<int32_t>(e.data.size()), 0, song.get());
    // A null payload with a plausible length, and then a valid tempo without a song, must both
    // return without touching anything.
    loader.DispatchMetaEvent(0, 0x51, nullptr, 3, 0, song.get());
    const uint8_t tempo[3] = {0x07, 0xA1, 0x20};
    loader.DispatchMetaEvent(0, 0x51, tempo, 3, 0, nullptr);
    // A map may be absent or present but empty; either way nothing was stored.
    EXPECT_TRUE(!song->tempoMap || song->tempoMap->entries.empty());
    EXPECT_TRUE(!song->meterMap || song->meterMap->entries.empty());
    EXPECT_TRUE(!song->keyMap || song->keyMap->entries.empty());
    // The long marker does become a chord, with its quality lower-cased and cut from 99 to 63
    // characters. The one-letter marker after it adds no entry.
    ASSERT_EQ(song->chords->entries.size(), 1u);
    EXPECT_EQ(std::string(song->chords->GetAt(0)->quality), std::string(63, 's'));
    song->songEndTick = 1000;
    // Fills the maps left empty with defaults: 500000 microseconds per quarter, which is 120 BPM,
    // and a numerator of 4.
    song->PrepareAfterLoad();
    EXPECT_EQ(song->tempoMap->entries[0]->usPerQuarter, 500000);
    EXPECT_EQ(song->meterMap->entries[0]->numerator, 4);
}

// One event of a given length, and whether both readers are expected to accept it.
struct ShortMetaCase {
    uint8_t type;
    std::vector<uint8_t> data;
    bool taken;
};

// The song maps and the track reader take tempo, time and key signatures only whole: 3, 4 and 2 bytes.
TEST(MetaPass, ShortTempoTimeAndKeySignaturesAreIgnored) {
    // The complete payloads differ from the defaults, so an accepted event can be told from an
    // ignored one: 0x0927C0 is 600000 rather than 500000, and 0xFE is -2.
    const ShortMetaCase cases[] = {
        {0x51, {0x09}, false},       {0x51, {0x09, 0x27}, false},       {0x51, {0x09, 0x27, 0xC0}, true},
        {0x58, {3}, false},          {0x58, {3, 3}, false},             {0x58, {3, 3, 24}, false},
        {0x58, {3, 3, 24, 8}, true}, {0x59, {0xFE}, false},             {0x59, {0xFE, 1}, true},
    };
    for (const ShortMetaCase& c : cases) {
        const std::string label = std::to_string(c.type) + "/" + std::to_string(c.data.size());
        CKMidiData loader;
        std::unique_ptr<ScoreData> song = loader.NewScoreData();
        song->ticksPerQuarter = 96;
        loader.DispatchMetaEvent(480, c.type, c.data.data(), static_cast<int32_t>(c.data.size()), 0, song.get());
        // Stays 0 when the map was never created, which counts as ignored.
        size_t entries = 0;
        if (c.type == 0x51 && song->tempoMap) entries = song->tempoMap->entries.size();
        if (c.type == 0x58 && song->meterMap) entries = song->meterMap->entries.size();
        if (c.type == 0x59 && song->keyMap) entries = song->keyMap->entries.size();
        EXPECT_EQ(entries, c.taken ? 1u : 0u) << label;

        testsupport::SmfBuilder b;
        b.Division(96);
        b.Track().Meta(0, c.type, c.data).NoteOn(0, 0, 60, 90).NoteOff(96, 0, 60);
        CMidiStream stream;
        // A short event must not make the load fail; the file still loads and only the event is
        // dropped.
        ASSERT_EQ(testsupport::LoadStream(b.Build(), &stream), 0) << label;
        const CMidiTrack* track = stream.Tracks().FirstTrack();
        ASSERT_NE(track, nullptr) << label;
        if (c.type == 0x51) {
            // The first track's default tempo, then the file's when taken.
            EXPECT_EQ(stream.Tracks().Tempos().Size(), c.taken ? 2u : 1u) << label;
            // The default tempo keeps the container from being empty, so there is a last entry to
            // read.
            EXPECT_EQ(std::prev(stream.Tracks().Tempos().end())->second, c.taken ? 600000u : 500000u) << label;
        }
        if (c.type == 0x58) {
            EXPECT_EQ(track->timeSigNumerator, c.taken ? 3 : 0) << label;
        }
        if (c.type == 0x59) {
            // An ignored key leaves -100, which is outside the -7 to 7 range of key signatures and
            // so cannot be mistaken for the 0 of C major.
            EXPECT_EQ(track->keySignature, c.taken ? -2 : -100) << label;
        }
    }
}

}  // namespace
