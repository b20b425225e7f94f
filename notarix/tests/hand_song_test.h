// Engine tests over two-hand songs built in memory and loaded from a folder of the test's own.
#ifndef NOTARIX_TESTS_HAND_SONG_TEST_H
#define NOTARIX_TESTS_HAND_SONG_TEST_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "engine_fixture.h"
#include "tests/support/smf_builder.h"

class HandSongTest : public MeasuredEngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MeasuredEngineTest::SetUp());
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = ::testing::TempDir() + test->test_suite_name() + "_" + test->name();
        std::filesystem::create_directories(dir_);
    }
    // Writes the song into the folder and loads it as a host opens a file; the load's answer.
    int LoadSong(const testsupport::Bytes& bytes) {
        const std::string path = dir_ + "/song.mid";
        EXPECT_TRUE(testsupport::WriteFile(path, bytes));
        return NX_SetMidiFile(U16(path).c_str(), 3, false, -1);
    }

    std::string dir_;
};

// "Left Hand" (channel 0), "Right Hand" (channel 1) and "RAP1" (channel 2), eight quarters each at
// division 96: RAP1 follows the song-file convention.
inline testsupport::Bytes HandsAndRapSong() {
    testsupport::SmfBuilder b;
    b.Division(96);
    b.Track().Tempo(0, 500000).TimeSignature(0, 4, 2);
    const std::pair<const char*, std::pair<int, int>> tracks[] = {
        {"Left Hand", {0, 40}}, {"Right Hand", {1, 80}}, {"RAP1", {2, 62}}};
    for (const auto& [name, where] : tracks) {
        auto& t = b.Track().Name(name);
        for (int i = 0; i < 8; ++i) t.NoteOn(0, where.first, where.second, 90).NoteOff(96, where.first, where.second);
    }
    return b.Build();
}

#endif
