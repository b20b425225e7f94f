#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/relayout.h"
#include "layout/midi_staff.h"
#include "midi/midi_stream.h"
#include "score/score_track.h"
#include "tests/support/layout_fixture.h"
#include "tests/support/midi_load.h"
#include "tests/support/test_paths.h"

namespace {

class RebuildTracksTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(testsupport::TestDataDir() + "/demo.mid", std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        CMidiStream stream;
        ASSERT_EQ(testsupport::LoadStream(bytes, &stream), 0);
        staff = std::make_unique<CKMidiStaff>();
        staff->Initialize(1u);
        ASSERT_EQ(staff->LoadMidiStream(&stream), 1);
        ASSERT_EQ(staff->SelectDefaultTracks(), 1);
        staff->layout.maxWidth = 1262;
        staff->layout.maxHeight = 695;
        ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    }
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff;
};

TEST_F(RebuildTracksTest, TransposesTheRapTrackAndArrangesAgain) {
    CKScoreTrack* rap = staff->FirstRapTrack();
    ASSERT_NE(rap, nullptr);
    ASSERT_FALSE(rap->notes.empty());
    std::vector<int> keys;
    for (const auto& note : rap->notes) keys.push_back(note->key);
    // The RAP1 copy is selected only with the second part selector.
    CKScoreTrack* copy = staff->tracks[2].get();
    ASSERT_TRUE(copy->voice & CKMidiStaff::kRap1Copy);
    ASSERT_FALSE(copy->notes.empty());
    const int copyKey = copy->notes[0]->key;

    ASSERT_EQ(staff->RebuildTracks(0, 2, 2, 0, 0, 0, rap->lyricVerse, 1), 1);
    ASSERT_EQ(rap->notes.size(), keys.size());
    for (size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(rap->notes[k]->key, keys[k] + 2);
    EXPECT_EQ(copy->notes[0]->key, copyKey);
    EXPECT_FALSE(rap->noteLines[0].empty());
    EXPECT_EQ(staff->layout.arrangedSize, staff->layout.currentSize);
    EXPECT_FALSE(rap->systemStarts.empty());
}

TEST_F(RebuildTracksTest, CapoOnlyRearranges) {
    CKScoreTrack* rap = staff->FirstRapTrack();
    const int key = rap->notes.front()->key;
    ASSERT_EQ(staff->RebuildTracks(3, 5, 0, 0, 0, 0, rap->lyricVerse, 1), 1);
    EXPECT_EQ(rap->notes.front()->key, key);
    EXPECT_FALSE(rap->systemStarts.empty());
}

TEST_F(RebuildTracksTest, TabTrackShownSecondGetsItsFrets) {
    EXPECT_EQ(staff->UpdateTabTrack(), 0);
    int guitar = -1;
    for (int i = 0; i < static_cast<int>(staff->tracks.size()); ++i)
        if (staff->tracks[i]->flags & CKBaseTrack::kGuitarTab) guitar = i;
    ASSERT_GE(guitar, 0);
    const int shown[] = {0, guitar};
    staff->SetVisibleTracks(shown, 2);
    EXPECT_EQ(staff->UpdateTabTrack(), 1);
    EXPECT_EQ(CurrentTrack(1), staff->tracks[guitar].get());
}

}  // namespace
