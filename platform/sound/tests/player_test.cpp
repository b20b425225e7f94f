/*
 * Plays short MIDI songs through the engine's SQ_ calls and checks positions, tempo, player states
 * and MIDI events. Typically a test opens a song, starts it, moves engine time on with SQT_Advance
 * and reads back the reports or the event log. Reports and log pile up until SQT_ClearLog, so a
 * test clears them before a stretch it wants to judge alone.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine_fixture.h"
#include "tests/support/smf_builder.h"

namespace soundtest {
namespace {

class PlayerTest : public EngineTest {
protected:
    // Clearing at the end drops what opening logged, so counts in the tests start at their own
    // first call. A failed ASSERT here leaves this helper but not the calling test.
    void OpenTempoSong() {
        ASSERT_EQ(OpenSong(TempoChangeSong()), 0);
        auto measures = TempoChangeMeasures();
        SQ_SetScorePartInfo(measures.data(), static_cast<int>(measures.size()));
        SQT_ClearLog();
    }
    // Yields -1 when nothing was reported, which no expected position can match.
    static int LastPosition() {
        auto reports = MessagesWithCode(SQ_MSG_PLAY_POSITION);
        return reports.empty() ? -1 : reports.back().lParam;
    }
};

// Note-ons minus note-offs per port, channel and key in the log.
std::map<std::vector<int>, int> Sounding() {
    std::map<std::vector<int>, int> sounding;
    const Json::Value log = Log();
    for (const Json::Value& e : log["events"]) {
        // An event holds time, port, status byte, key and velocity in that order. Status 0x99
        // splits into kind 0x90 and channel 9.
        int kind = e[2].asInt() & 0xF0;
        std::vector<int> key{e[1].asInt(), e[2].asInt() & 0x0F, e[3].asInt()};
        // A note-on with velocity 0 is a note-off in MIDI, so it falls through to the decrement.
        if (kind == 0x90 && e[4].asInt() > 0) ++sounding[key];
        else if (kind == 0x80 || kind == 0x90) --sounding[key];
    }
    // Balanced keys go, but a negative count stays, so a note-off without its note-on also makes
    // the result non-empty.
    for (auto it = sounding.begin(); it != sounding.end();) it = it->second == 0 ? sounding.erase(it) : std::next(it);
    return sounding;
}

TEST_F(PlayerTest, PlayReportsRisingPositionsInSongTime) {
    OpenTempoSong();
    SQ_Play();
    SQT_Advance(3000);
    auto states = MessagesWithCode(SQ_MSG_PLAYER_STATE);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].wParam, SQ_PLAYER_PLAYING);
    auto reports = MessagesWithCode(SQ_MSG_PLAY_POSITION);
    // 150 reports over 3000 ms means one every 20 ms on average, which matches the largest step
    // allowed below.
    ASSERT_GE(reports.size(), 150u);
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].lParam, reports[i - 1].lParam);
        EXPECT_LE(reports[i].lParam - reports[i - 1].lParam, 20);
    }
    EXPECT_NEAR(reports.back().lParam, 3000, 20);
    EXPECT_EQ(SQ_GetCurBpm(), 120);
}

TEST_F(PlayerTest, TempoDeltaChangesTheRateOfSongTime) {
    OpenTempoSong();
    // The delta is added to the song's tempo: 120 + 120 = 240, twice the written speed, so 1000 ms
    // of playing covers 2000 ms of song.
    SQ_SetBpmDelta(120);
    SQ_Play();
    SQT_Advance(1000);
    EXPECT_NEAR(LastPosition(), 2000, 20);
    EXPECT_EQ(SQ_GetCurBpm(), 240);
    // From 4000 the song runs at 60 beats, so the same delta gives 180, three times the speed:
    // 4000 + 3 * 1000 = 7000.
    SQ_Seek(4000);
    SQT_Advance(1000);
    EXPECT_NEAR(LastPosition(), 7000, 30);
    EXPECT_EQ(SQ_GetCurBpm(), 180);
}

// 137 beats a minute, 90 from the second measure, which starts at 1750.004 ms: a host that
// stands at its first beat names 1750.
TEST_F(PlayerTest, TheTempoAtAMeasureStartIsTheNewOne) {
    testsupport::SmfBuilder b;
    b.Division(480);
    // Four quarters of 437501 microseconds last 1750.004 ms, and the second tempo sits at tick
    // 1920 = 4 * 480. Whole milliseconds therefore cannot name the change exactly.
    auto& t = b.Track().Tempo(0, 437501).TimeSignature(0, 4, 2).Tempo(1920, 666667);
    for (int i = 0; i < 8; ++i) t.NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60);
    ASSERT_EQ(OpenSong(b.Build()), 0);
    const struct {
        int ms;
        // The last case seeks back across the change, so the first tempo has to return.
        int bpm;
    } cases[] = {{0, 137}, {1749, 137}, {1750, 90}, {1751, 90}, {1749, 137}};
    for (const auto& c : cases) {
        SQ_Seek(c.ms);
        EXPECT_EQ(SQ_GetCurBpm(), c.bpm) << c.ms;
    }
}

TEST_F(PlayerTest, TempoNeverFallsBelowTenBpm) {
    OpenTempoSong();
    // 120 - 200 would be negative; the tempo stops at 10, a twelfth of 120, so 1000 ms moves the
    // song about 83 ms.
    SQ_SetBpmDelta(-200);
    SQ_Play();
    SQT_Advance(1000);
    EXPECT_EQ(SQ_GetCurBpm(), 10);
    EXPECT_NEAR(LastPosition(), 1000 / 12, 2);
}

TEST_F(PlayerTest, SongEndsAtTheLastMeasureAndHoldsWhilePlaying) {
    OpenTempoSong();
    SQ_Play();
    // Runs one second past the end at 12000.
    SQT_Advance(13000);
    EXPECT_EQ(LastPosition(), 12000);
    SQT_ClearLog();
    SQT_Advance(500);
    auto reports = MessagesWithCode(SQ_MSG_PLAY_POSITION);
    ASSERT_FALSE(reports.empty());
    // Reports keep coming after the end, holding the final position until the pause.
    for (const Message& m : reports) EXPECT_EQ(m.lParam, 12000);
    EXPECT_TRUE(Sounding().empty());
    SQ_Pause(0);
    // Clearing after the pause removes its state message, so the zero below covers the paused
    // stretch alone.
    SQT_ClearLog();
    SQT_Advance(500);
    EXPECT_TRUE(MessagesWithCode(SQ_MSG_PLAY_POSITION).empty());
    EXPECT_EQ(MessagesWithCode(SQ_MSG_PLAYER_STATE).size(), 0u);
}

TEST_F(PlayerTest, PauseAndCloseReportTheirStates) {
    OpenTempoSong();
    SQ_Play();
    SQT_Advance(100);
    SQ_Pause(0);
    SQ_CloseMidiFile(0);
    auto states = MessagesWithCode(SQ_MSG_PLAYER_STATE);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].wParam, SQ_PLAYER_PLAYING);
    EXPECT_EQ(states[1].wParam, SQ_PLAYER_PAUSED);
    EXPECT_EQ(states[2].wParam, SQ_PLAYER_CLOSED);
    EXPECT_TRUE(Sounding().empty());
}

TEST_F(PlayerTest, SeekIntoAHeldNoteLeavesNothingSoundingAndChasesTheProgram) {
    OpenTempoSong();
    SQ_Play();
    const float playing = SQT_Advance(100);
    ASSERT_EQ(Sounding().size(), 1u);
    // Moves the channel off the song's program, so the seek has to send the program again.
    SQ_SetChannelProgram(0, 0, 0, 0, 0);
    SQT_ClearLog();
    SQ_Seek(4100);  // inside the note that starts at 4000
    bool chased = false;
    const Json::Value log = Log();
    // Looks for a program change to 40 on channel 0, stamped with the seek target 4100.
    for (const Json::Value& e : log["events"])
        if (e[2].asInt() == 0xC0 && e[3].asInt() == 40 && e[0].asInt() == 4100) chased = true;
    EXPECT_TRUE(chased);
    SQT_Advance(300);
    // The note began at 4000, before the target, and must not be struck again halfway through.
    EXPECT_TRUE(NoteOns(0).empty());
    EXPECT_NEAR(LastPosition(), 4400, 20);
    // Measured from 300 ms after the seek, which gives the released note time to fade.
    auto rms = SQT_Advance(100);
    EXPECT_LT(rms, playing / 30);  // 30 dB under the note as it played
}

TEST_F(PlayerTest, KeyShiftMovesMelodicNotesOnly) {
    testsupport::SmfBuilder song;
    song.Division(480);
    // Channel 9 carries drums in General MIDI, where a key picks an instrument, so 36 must stay
    // while 60 becomes 62.
    song.Track().Tempo(0, 500000).NoteOn(0, 0, 60, 100).NoteOn(0, 9, 36, 100).NoteOff(960, 0, 60).NoteOff(0, 9, 36);
    ASSERT_EQ(OpenSong(song.Build()), 0);
    SQ_SetKeyShift(2);
    SQ_Play();
    SQT_Advance(200);
    auto ons = NoteOns(0);
    ASSERT_EQ(ons.size(), 2u);
    std::map<int, int> keyByChannel;
    for (const auto& on : ons) keyByChannel[on[2] & 0x0F] = on[3];
    EXPECT_EQ(keyByChannel[0], 62);
    EXPECT_EQ(keyByChannel[9], 36);
    // The shift changes while the note is held. Its note-off must still go to 62; sent to 60 it
    // would leave two unbalanced keys in Sounding.
    SQ_SetKeyShift(0);
    SQT_Advance(1000);
    EXPECT_TRUE(Sounding().empty());
}

TEST_F(PlayerTest, MetronomeClicksOnBeatsInsideItsRange) {
    OpenTempoSong();
    MetronomeInfo metronome{};
    // Reading the settings first keeps the engine's values in fields not set below.
    SQ_GetMetronomeInfo(&metronome);
    metronome.on = 1;
    metronome.note = 33;
    metronome.velocity = 64;
    metronome.startMs = 0;
    metronome.endMs = 2000;
    SQ_SetMetronomeInfo(&metronome);
    SQ_Play();
    SQT_Advance(3000);
    std::vector<int> clicks;
    for (const auto& on : NoteOns(SQ_KEYBOARD_PORT)) {
        EXPECT_EQ(on[2], 0x9F);
        EXPECT_EQ(on[3], 33);
        clicks.push_back(on[0]);
    }
    // Beats at 120 fall every 500 ms. The end of the range is exclusive, so there is no click at
    // 2000.
    EXPECT_EQ(clicks, (std::vector<int>{0, 500, 1000, 1500}));
}

TEST_F(PlayerTest, MissingOrTruncatedSongIsRefusedWithoutReports) {
    EXPECT_EQ(SQ_OpenMidiFile(u"/no/such/song.mid", 0, 0), -1);
    std::vector<uint8_t> bytes = TempoChangeSong();
    bytes.resize(bytes.size() - 20);
    EXPECT_EQ(OpenSong(bytes), -1);
    EXPECT_EQ(OpenSong({}), -1);
    EXPECT_EQ(OpenSong({'M', 'T', 'h', 'd'}), -1);
    SQT_WaitIdle();
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace soundtest
