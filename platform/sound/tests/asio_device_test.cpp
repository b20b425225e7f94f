// Device type 4: the engine plays through an ASIO driver registered in a private registry.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "engine_fixture.h"
#include "platform/win/test_support/sim_root.h"
#include "tests/support/tone_measure.h"
#include "tests/support/wav_reader.h"

namespace soundtest {
namespace {

std::atomic<int> g_position{0};

void OnMessage(int32_t code, int32_t, int32_t lParam) {
    if (code == SQ_MSG_PLAY_POSITION) g_position = lParam;
}

void Register(const std::string& library) {
    std::string command = std::string("'") + REGSVR_PATH + "' '" + library + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void ClearDriverEnvironment() {
    for (const char* name : {"KSIM_CONFIG", "CASIM_CONFIG", "SONTEQ_ASIO_DRIVER", "ASIO_FIXTURE_RESET_AFTER",
                             "ASIO_FIXTURE_TIMEINFO", "ASIO_FIXTURE_LOG"})
        unsetenv(name);
}

double Rms(const std::vector<double>& samples, size_t first, size_t count) {
    double sum = 0;
    for (size_t i = first; i < first + count; ++i) sum += samples[i] * samples[i];
    return std::sqrt(sum / static_cast<double>(count));
}

class SoundEngineAsio : public ::testing::Test {
protected:
    void SetUp() override {
        ClearDriverEnvironment();
        SQT_UseDeviceBackends();
        g_position = 0;
    }
    void TearDown() override {
        SQ_CloseAudioDevice();
        SQ_Terminate();
        SQ_SetCallback(nullptr);
        ClearDriverEnvironment();
    }

    void StartEngine() {
        ASSERT_EQ(InitWith(sound_.GeneralDatabase()), 0);
        ASSERT_EQ(SQ_LoadSoundLib(u"Halvorn_Volume"), 0);
        SQ_SetCallback(OnMessage);
    }

    // Opens type 4, then plays the demo song until its position passes ms (false when it does
    // not within a generous bound).
    bool PlayDemoUntil(int ms) {
        if (SQ_SetAudioDevice(SQ_DEVICE_ASIO, 0, 2, -1, -1) != 0) return false;
        if (SQ_OpenMidiFile(U16(DEMO_SONG_PATH).c_str(), 0, 0) != 0) return false;
        SQ_Play();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (g_position.load() < ms) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    winplattest::SimRoot registry_;
    SoundRoot sound_;
};

// What the driver's speakers received is the song: audible in every half second of its start.
TEST_F(SoundEngineAsio, TheDemoSongPlaysThroughDravikIntoItsSpeakers) {
    Register(DRAVIK_PATH);
    EXPECT_EQ(SQ_IsAsioInstalled(), 1);
    StartEngine();
    ASSERT_TRUE(PlayDemoUntil(3000));
    EXPECT_EQ(SQ_GetAudioDevice(), SQ_DEVICE_ASIO);
    SQ_CloseAudioDevice();
    EXPECT_EQ(SQ_GetAudioDevice(), SQ_DEVICE_ASIO);

    testsupport::WavAudio audio;
    ASSERT_TRUE(testsupport::ReadWav(registry_.path() + "/ks/talvern-speakers.wav", audio));
    EXPECT_EQ(audio.rate, 48000u);
    ASSERT_EQ(audio.channels.size(), 2u);
    const size_t half = audio.rate / 2;
    ASSERT_GE(audio.frames(), 5 * half);
    for (size_t window = 0; window < 5; ++window) {
        SCOPED_TRACE("half second " + std::to_string(window));
        EXPECT_GT(Rms(audio.channels[0], window * half, half), 1e-3);
        EXPECT_GT(Rms(audio.channels[1], window * half, half), 1e-3);
    }
}

// Dravik runs at 44100 or 48000 only: an engine at 32000 is converted to the driver's rate, so a
// live A4 still sounds at 440 Hz.
TEST_F(SoundEngineAsio, ADriverKeepingItsOwnRateGetsTheRightPitch) {
    Register(DRAVIK_PATH);
    SQ_SetDbFile(U16(sound_.GeneralDatabase().string()).c_str());
    SoundEngineConfig config{512, 8, 7, 0, 0, 0, 0, 0, 0, 32000};
    ASSERT_EQ(SQ_Init(&config), 0);
    ASSERT_EQ(SQ_LoadSoundLib(u"Halvorn_Volume"), 0);
    ASSERT_EQ(SQ_SetAudioDevice(SQ_DEVICE_ASIO, 0, 2, -1, -1), 0);
    const uint8_t noteOn[3] = {0x90, 69, 110}, noteOff[3] = {0x80, 69, 0};
    SQ_MidiOutShortMsg(noteOn, SQ_KEYBOARD_PORT);
    // The note sounds until the speakers' file (whole while it grows) holds a second and a half,
    // however slowly a busy machine plays it.
    const std::string speakers = registry_.path() + "/ks/talvern-speakers.wav";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    testsupport::WavAudio playing;
    while (!(testsupport::ReadWav(speakers, playing) && playing.frames() >= playing.rate * 3 / 2) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SQ_MidiOutShortMsg(noteOff, SQ_KEYBOARD_PORT);
    SQ_CloseAudioDevice();

    testsupport::WavAudio audio;
    ASSERT_TRUE(testsupport::ReadWav(speakers, audio));
    // 44100 when the driver is fresh; a driver already loaded in this process keeps its last rate.
    ASSERT_TRUE(audio.rate == 44100u || audio.rate == 48000u) << audio.rate;
    ASSERT_GE(audio.frames(), audio.rate);
    // The note's body, clear of its attack.
    std::vector<double> body(audio.channels[0].begin() + audio.rate / 4, audio.channels[0].begin() + audio.rate);
    EXPECT_NEAR(testsupport::DominantFrequency(body, audio.rate, 300, 700, 1), 440, 3);
}

// A driver that asks for a reset is created again and the song goes on.
TEST_F(SoundEngineAsio, AResetRequestCreatesTheDriverAgain) {
    Register(ASIO_FIXTURE_PATH);
    const std::string log = registry_.path() + "/fixture.log";
    setenv("ASIO_FIXTURE_RESET_AFTER", "20", 1);
    setenv("ASIO_FIXTURE_LOG", log.c_str(), 1);
    StartEngine();
    ASSERT_TRUE(PlayDemoUntil(1500));
    EXPECT_EQ(SQ_GetAudioDevice(), SQ_DEVICE_ASIO);
    SQ_CloseAudioDevice();
    std::ifstream in(log);
    int created = 0;
    for (std::string line; std::getline(in, line);) created += line == "getclassobject" ? 1 : 0;
    EXPECT_EQ(created, 2);
}

TEST(SoundEngineAsioChoice, TypeFourNeedsTheChosenDriverInstalled) {
    struct Case {
        bool fixture;
        const char* wanted;
        int installed;
        bool opens;
    };
    const Case cases[] = {
        {false, nullptr, 0, false},
        {true, nullptr, 1, true},
        {true, "asio fixture", 1, true},
        {true, "Missing Driver", 1, false},
    };
    SoundRoot sound;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture ? "fixture, " : "none, ") + (c.wanted ? c.wanted : "-"));
        ClearDriverEnvironment();
        winplattest::SimRoot registry;
        if (c.fixture) Register(ASIO_FIXTURE_PATH);
        if (c.wanted != nullptr) setenv("SONTEQ_ASIO_DRIVER", c.wanted, 1);
        // The null back end stands in for the stream: only the choice is looked at.
        SQT_UseNullBackend();
        ASSERT_EQ(InitWith(sound.GeneralDatabase()), 0);
        EXPECT_EQ(SQ_IsAsioInstalled(), c.installed);
        ASSERT_EQ(SQ_SetAudioDevice(SQ_DEVICE_WASAPI, 0, 2, -1, -1), 0);
        EXPECT_EQ(SQ_SetAudioDevice(SQ_DEVICE_ASIO, 0, 2, -1, -1) == 0, c.opens);
        EXPECT_EQ(SQ_GetAudioDevice(), c.opens ? SQ_DEVICE_ASIO : SQ_DEVICE_WASAPI);
        SQ_Terminate();
    }
    ClearDriverEnvironment();
}

// A refused change leaves the device that was open playing, and the engine names that one;
// with nothing open after a refusal it names none.
TEST(SoundEngineDeviceRefusal, TheOpenDevicePlaysOnAndIsNamed) {
    ClearDriverEnvironment();
    winplattest::SimRoot registry;  // no ASIO driver: type 4 is refused
    SoundRoot sound;
    SQT_UseNullBackend();
    ASSERT_EQ(InitWith(sound.GeneralDatabase()), 0);
    ASSERT_GE(SQ_LoadSoundLib(u"Halvorn_Volume"), 0);
    for (int type : {SQ_DEVICE_WASAPI, SQ_DEVICE_MME}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(SQ_SetAudioDevice(type, 0, 2, -1, -1), 0);
        EXPECT_NE(SQ_SetAudioDevice(SQ_DEVICE_ASIO, 0, 2, -1, -1), 0);
        EXPECT_EQ(SQ_GetAudioDevice(), type);
        const uint8_t on[3] = {0x90, 60, 100}, off[3] = {0x80, 60, 0};
        SQ_MidiOutShortMsg(on, SQ_KEYBOARD_PORT);
        EXPECT_GT(SQT_Advance(200), 0.001f);  // nothing open renders exactly 0
        SQ_MidiOutShortMsg(off, SQ_KEYBOARD_PORT);
        SQT_Advance(3000);
    }
    SQ_CloseAudioDevice();
    EXPECT_NE(SQ_SetAudioDevice(SQ_DEVICE_ASIO, 0, 2, -1, -1), 0);
    EXPECT_EQ(SQ_GetAudioDevice(), 0);
    EXPECT_EQ(SQT_Advance(200), 0.0f);
    // The type a reopen gives is still the one closed last.
    EXPECT_EQ(SQ_SetAudioDevice(SQ_DEVICE_REOPEN, 0, 2, 0, -1), 0);
    EXPECT_EQ(SQ_GetAudioDevice(), SQ_DEVICE_MME);
    SQ_Terminate();
}

}  // namespace
}  // namespace soundtest
