/*
 * Holds the checked-in demo song to the bytes its builder makes, then loads those bytes into a
 * stream, checks tracks, signatures, lyrics and length, and writes them back to the same bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "midi/midi_stream.h"
#include "tests/support/demo_song.h"
#include "tests/support/midi_load.h"
#include "tests/support/test_paths.h"

namespace {

TEST(DemoSong, CheckedInFileMatchesTheBuilder) {
    std::ifstream in(testsupport::TestDataDir() + "/demo.mid", std::ios::binary);
    ASSERT_TRUE(in) << "tests/data/demo.mid is missing; write it with make_demo";
    // The extra parentheses keep this a variable definition; without them the line would declare a
    // function.
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, testsupport::BuildDemoSong()) << "rebuild tests/data/demo.mid with make_demo";
}

TEST(DemoSong, LoadsAndWritesBackUnchanged) {
    std::vector<uint8_t> bytes = testsupport::BuildDemoSong();
    CMidiStream s;
    ASSERT_EQ(testsupport::LoadStream(bytes, &s), 0);
    ASSERT_EQ(s.Tracks().TrackCount(), 3);
    const CMidiTrack* conductor = s.Tracks().FirstTrack();
    EXPECT_EQ(conductor->timeSigNumerator, 4);
    EXPECT_EQ(conductor->timeSigDenominator, 4);
    EXPECT_EQ(conductor->keySignature, 0);
    int lyrics = 0;
    for (const CMidiEvent* e : testsupport::TrackEvents(s.Tracks().TrackAt(2)))
        if (e->AsMeta() && e->AsMeta()->metaType == 0x05) ++lyrics;
    EXPECT_EQ(lyrics, 16);  // 14 syllables and 2 line ends
    // At 120 beats a minute a beat lasts 500 ms, so 16 beats give 8000.
    EXPECT_EQ(SamplesToMs(s.SongLength()), 8000);  // 16 beats at 120 per minute
    EXPECT_EQ(testsupport::WriteStream(&s), bytes);
}

}  // namespace
