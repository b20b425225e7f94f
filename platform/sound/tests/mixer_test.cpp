#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine_fixture.h"
#include "tests/support/smf_builder.h"

namespace soundtest {
namespace {

void Send(uint8_t status, uint8_t key, uint8_t velocity, int port) {
    const uint8_t message[3] = {status, key, velocity};
    SQ_MidiOutShortMsg(message, port);
}

// Peak in dBFS of what the null back end renders in ms, as 16-bit samples.
// Without ms, of the file as it is.
double RenderedPeakDb(const std::filesystem::path& wav, int ms) {
    if (ms > 0) {
        if (SQT_SetWavFile(wav.string().c_str()) != 0) return 1000;
        SQT_Advance(ms);
        SQT_SetWavFile(nullptr);
    }
    std::ifstream in(wav, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int peak = 0;
    for (size_t at = 44; at + 1 < bytes.size(); at += 2)
        peak = std::max(peak, std::abs(int(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8))));
    return peak == 0 ? -1000 : 20 * std::log10(peak / 32768.0);
}

using MixerTest = EngineTest;

// At the program's master volume (80), one piano note and a full-velocity ten-note chord held
// by the pedal across the keyboard: the note is clearly heard, the chord stays under full scale.
TEST_F(MixerTest, RenderedLevelsSitBetweenQuietAndFullScale) {
    struct Case {
        std::vector<int> keys;
        int velocity;
        double minDb, maxDb;
    };
    const Case cases[] = {
        {{60}, 90, -28, -18},
        {{21, 28, 36, 43, 52, 60, 67, 76, 88, 108}, 127, -10, -0.3},
    };
    for (const Case& c : cases) {
        SQ_SetMasterVolume(80);
        Send(0xB0, 64, 127, 0);
        for (int key : c.keys) Send(0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(c.velocity), 0);
        const double peak = RenderedPeakDb(root_.Path() / "level.wav", 2000);
        EXPECT_GE(peak, c.minDb) << c.keys.size() << " keys";
        EXPECT_LE(peak, c.maxDb) << c.keys.size() << " keys";
        Send(0xB0, 64, 0, 0);
        for (int key : c.keys) Send(0x80, static_cast<uint8_t>(key), 0, 0);
        SQT_Advance(3000);
    }
}

// A loud band song and a solo piano piece through the output chain as the program has it (the
// master reverb on), 60 s of each. At the
// program's master volume (80 of 127, shown as 63 %) the band song leans on the peak limiter by
// 1 dB or more in at most 1 % of its 10 ms blocks and never by more than 3 dB, and the piano piece
// peaks between -20 and -8 dBFS; at full master the limiter holds the band song down by 6 dB at
// most. The band song is a gathered General MIDI file, where it is installed.
TEST_F(MixerTest, BandSongsSeldomLeanOnTheLimiterAndPianoPiecesAreHeard) {
    const std::string band = "/usr/share/games/openttd/baseset/openmsx/flying_scotsman.mid";
    if (!std::filesystem::exists(band)) GTEST_SKIP() << "no gathered band song at " << band;
    struct Case {
        std::string song;
        int master;
        double heldShare, deepestDb, minPeakDb, maxPeakDb;
    };
    SQ_FxSetBypass(2, 0);
    const Case cases[] = {
        {DEMO_SONG_PATH, 80, 0, 0, -19, -8},
        {band, 80, 0.01, 3, -3, 0},
        {band, 127, 1, 6, -3, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SQ_OpenMidiFile(U16(c.song).c_str(), 0, 0), 0) << c.song;
        SQ_SetMasterVolume(c.master);
        SQ_Play();
        SQT_TakeLimiterGain();
        ASSERT_EQ(SQT_SetWavFile((root_.Path() / "song.wav").string().c_str()), 0);
        int held = 0, blocks = 0;
        double deepestDb = 0;
        for (; blocks < 6000; ++blocks) {
            SQT_Advance(10);
            const double reductionDb = -20 * std::log10(SQT_TakeLimiterGain());
            if (reductionDb >= 1) ++held;
            deepestDb = std::max(deepestDb, reductionDb);
        }
        SQT_SetWavFile(nullptr);
        const double peak = RenderedPeakDb(root_.Path() / "song.wav", 0);
        EXPECT_LE(held, c.heldShare * blocks) << c.song << " at " << c.master;
        EXPECT_LE(deepestDb, c.deepestDb) << c.song << " at " << c.master;
        EXPECT_GE(peak, c.minPeakDb) << c.song << " at " << c.master;
        EXPECT_LE(peak, c.maxPeakDb) << c.song << " at " << c.master;
        SQ_Pause(0);
        SQ_CloseMidiFile(0);
    }
}

TEST_F(MixerTest, KeyboardNoteSoundsAndDiesAway) {
    Send(0x90, 60, 100, SQ_KEYBOARD_PORT);
    EXPECT_GT(SQT_Advance(200), 0.01f);
    Send(0x80, 60, 0, SQ_KEYBOARD_PORT);
    SQT_Advance(2000);
    EXPECT_LT(SQT_Advance(200), 0.0005f);
}

TEST_F(MixerTest, SpeakerAndMasterVolumeScaleTheOutput) {
    EXPECT_EQ(SQ_GetSpeakerVolume(), 100);
    SQ_SetSpeakerVolume(0);
    Send(0x90, 60, 100, SQ_KEYBOARD_PORT);
    EXPECT_EQ(SQT_Advance(200), 0.0f);
    SQ_SetSpeakerVolume(100);
    SQ_SetMasterVolume(0);
    EXPECT_EQ(SQT_Advance(100), 0.0f);
    SQ_SetMasterVolume(127);
    EXPECT_GT(SQT_Advance(100), 0.001f);
}

TEST_F(MixerTest, MutedChannelStaysSilentAndEndsWhatSounds) {
    ASSERT_EQ(OpenSong(TempoChangeSong()), 0);
    SQ_Play();
    EXPECT_GT(SQT_Advance(300), 0.005f);
    SQ_SetChannelMute(1, 0, 0);
    EXPECT_EQ(SQ_GetChannelMute(0, 0), 1);
    SQT_Advance(2000);
    SQT_ClearLog();
    EXPECT_LT(SQT_Advance(1000), 0.0005f);
    EXPECT_TRUE(NoteOns(0).empty());
    SQ_SetChannelMute(0, 0, 0);
    EXPECT_GT(SQT_Advance(1000), 0.005f);
}

struct ProgramCase {
    int drum, bank, program, channel, port;
    int wParam, lParam;
};

TEST_F(MixerTest, ProgramChangesReportTheProgramCode) {
    const ProgramCase cases[] = {
        {0, 0, 40, 2, 0, 2, 40 << 8},
        {1, 0, 0, 9, 0, 9, 1},
        {0, 99, 40, 1, 0, 1, 40 << 8},        // missing bank: bank 0
        {1, 0, 1, 15, 128, 128 * 256 + 15, 1},  // missing kit: the standard kit
        {1, 0, 8, 3, 0, 3, 8 << 8 | 1},        // the room kit of a GM SoundFont
    };
    for (const ProgramCase& c : cases) {
        SQT_ClearLog();
        SQ_SetChannelProgram(c.drum, c.bank, c.program, c.channel, c.port);
        auto reports = MessagesWithCode(SQ_MSG_CHANNEL_PROGRAM);
        ASSERT_EQ(reports.size(), 1u) << c.program;
        EXPECT_EQ(reports[0].wParam, c.wParam) << c.program;
        EXPECT_EQ(reports[0].lParam, c.lParam) << c.drum << " " << c.bank << " " << c.program;
    }
}

TEST_F(MixerTest, MixerSettersReportAndRemember) {
    SQ_SetChannelVolume(64, 3, 0);
    SQ_SetChannelFxLevel(2, 20, 3, 0);
    EXPECT_EQ(SQ_GetChannelVolume(3, 0), 64);
    auto volume = MessagesWithCode(SQ_MSG_CHANNEL_VOLUME);
    auto reverb = MessagesWithCode(SQ_MSG_CHANNEL_REVERB);
    ASSERT_EQ(volume.size(), 1u);
    ASSERT_EQ(reverb.size(), 1u);
    EXPECT_EQ(volume[0].wParam, 3);
    EXPECT_EQ(volume[0].lParam, 64);
    EXPECT_EQ(reverb[0].lParam, 20);
}

TEST_F(MixerTest, OpeningASongReportsItsChannels) {
    ASSERT_EQ(OpenSong(TempoChangeSong()), 0);
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].code, SQ_MSG_SONG_LOADED);
    EXPECT_EQ(messages[1].code, SQ_MSG_CHANNEL_PROGRAM);
    EXPECT_EQ(messages[1].lParam, 10240);
    EXPECT_EQ(messages[2].code, SQ_MSG_CHANNEL_VOLUME);
    EXPECT_EQ(messages[2].lParam, 90);
    EXPECT_EQ(messages[3].code, SQ_MSG_CHANNEL_REVERB);
    EXPECT_EQ(messages[3].lParam, 30);
    for (const Message& m : messages) EXPECT_EQ(m.wParam, 0);
    MidiFileInfo* info = SQ_GetMidInfo();
    EXPECT_EQ(info->portCount, 1);
    EXPECT_EQ(info->ports[0], 0);
}

TEST_F(MixerTest, SongPortsComeFromPortEvents) {
    testsupport::SmfBuilder song;
    song.Division(96);
    song.Track().Port(0, 1).NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60);
    song.Track().Port(0, 3).NoteOn(0, 2, 64, 100).NoteOff(96, 2, 64);
    song.Track().NoteOn(0, 9, 36, 100).NoteOff(96, 9, 36);
    ASSERT_EQ(OpenSong(song.Build()), 0);
    MidiFileInfo* info = SQ_GetMidInfo();
    ASSERT_EQ(info->portCount, 3);
    EXPECT_EQ(info->ports[0], 0);
    EXPECT_EQ(info->ports[1], 1);
    EXPECT_EQ(info->ports[2], 3);
    // Defaults for channels the song does not set: program 0 (drum kit on 9), volume 100, reverb 40.
    auto programs = MessagesWithCode(SQ_MSG_CHANNEL_PROGRAM);
    ASSERT_EQ(programs.size(), 3u);
    EXPECT_EQ(programs[0].wParam, 9);
    EXPECT_EQ(programs[0].lParam, 1);
    EXPECT_EQ(programs[1].wParam, 1 * 256 + 0);
    EXPECT_EQ(programs[2].wParam, 3 * 256 + 2);
    for (const Message& m : MessagesWithCode(SQ_MSG_CHANNEL_VOLUME)) EXPECT_EQ(m.lParam, 100);
    for (const Message& m : MessagesWithCode(SQ_MSG_CHANNEL_REVERB)) EXPECT_EQ(m.lParam, 40);
}

}  // namespace
}  // namespace soundtest
