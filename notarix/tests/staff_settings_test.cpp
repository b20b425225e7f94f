/*
 * Exercises a CKMidiStaff directly: first the style options it remembers, then the list of tracks
 * it shows. The visibility tests work on a song of three tracks and drive auxList, the ordered
 * list of shown track indices, through SetVisibleTracks, ShowTrack and SelectDefaultTracks.
 * VisibleTrack then reads that list by position and also leaves its result in the staff's
 * current-track slots, which CurrentTrack returns, so a lookup has a side effect that later calls
 * see. The last test covers the pointer-list insertion helper by itself.
 */
#include <gtest/gtest.h>

#include "layout/midi_staff.h"
#include "tests/support/layout_fixture.h"

namespace {

using testsupport::AddTrackLike;
using testsupport::FirstTrack;
using testsupport::MakeSmallSong;

class StaffSettingsTest : public ::testing::Test {
protected:
    testsupport::LayoutTestScope scope;
};

// The print layout keeps the balance-note option off whatever the screen chose, and only a new
// staff style makes the line space be measured again.
TEST_F(StaffSettingsTest, PrintLayoutTurnsTheBalanceNoteOffAndKeepsTheLineSpaceOfTheSameStyle) {
    CKMidiStaff staff;
    staff.SetStyleOptions(2, 3, 1, 0, 4);
    staff.layout.referenceLineSpace = 10;
    // The third argument carries the staff style here, while SetStyleOptions takes it as its
    // fourth. Both are 0 at this point, so the line space of 10 survives; the second call changes
    // it to 1 and the stored value falls back to 0.
    staff.SetPrintLayout(2, 3, 0, 1, 4, 0);
    EXPECT_EQ(staff.styleOptions[StyleOption::BalanceNote], 0);
    EXPECT_EQ(staff.layout.rememberedStyle[StyleOption::BalanceNote], 0);
    EXPECT_EQ(staff.layout.referenceLineSpace, 10);
    staff.SetPrintLayout(2, 3, 1, 1, 4, 0);
    EXPECT_EQ(staff.layout.referenceLineSpace, 0);
}

TEST_F(StaffSettingsTest, StaffStyleChangeClearsReferenceLineSpace) {
    CKMidiStaff staff;
    staff.layout.referenceLineSpace = 10;
    staff.SetStyleOptions(0, 0, 0, 0, 4);
    // A fresh staff already counts as style 0, so setting 0 again is no change and the 10 stays.
    EXPECT_EQ(staff.layout.referenceLineSpace, 10);
    staff.SetStyleOptions(0, 0, 0, 1, 4);
    EXPECT_EQ(staff.layout.referenceLineSpace, 0);
    EXPECT_EQ(staff.layout.rememberedStyle[StyleOption::StaffStyle1], 1);
}

TEST_F(StaffSettingsTest, LanguageCodes) {
    const struct {
        int id;
        // The ids 1042 and 1049 share code 1, so a code cannot be turned back into a single id.
        int code;
    } cases[] = {{1042, 1}, {1041, 2}, {1033, 3}, {2052, 4}, {1049, 1}};
    for (const auto& c : cases) EXPECT_EQ(CKMidiStaff::LanguageTrackCode(c.id), c.code) << c.id;
}

class VisibilityTest : public StaffSettingsTest {
protected:
    void SetUp() override {
        staff = MakeSmallSong();
        scope.Use(*staff);
        // The small song comes with one track; the two added here give the indices 0 to 2 that the
        // tests below count on.
        AddTrackLike(*staff, *FirstTrack(*staff));
        AddTrackLike(*staff, *FirstTrack(*staff));
    }
    // Declared in the derived fixture, so it is destroyed before the scope of the base class,
    // which outlives the staff it was given.
    std::unique_ptr<CKMidiStaff> staff;
};

TEST_F(VisibilityTest, NullIndicesShowAllOrNone) {
    // With a null list the count decides: -1 shows all tracks, 0 shows none. Both return 1, and
    // the shown flag of each track has to follow the list.
    EXPECT_EQ(staff->SetVisibleTracks(nullptr, -1), 1);
    EXPECT_EQ(staff->auxList, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(staff->SetVisibleTracks(nullptr, 0), 1);
    EXPECT_TRUE(staff->auxList.empty());
    EXPECT_EQ(staff->tracks[1]->shown, 0);
}

TEST_F(VisibilityTest, BadIndicesAreDropped) {
    // Three tracks exist, so 7 and -1 are out of range. The rest keep the order given, {2, 0}, not
    // the track order, which is why position 1 of the shown list is track 0 and position 2 holds
    // nothing.
    const int indices[] = {2, 7, -1, 0};
    staff->SetVisibleTracks(indices, 4);
    EXPECT_EQ(staff->auxList, (std::vector<int>{2, 0}));
    EXPECT_EQ(staff->tracks[2]->shown, 1);
    EXPECT_EQ(staff->tracks[1]->shown, 0);
    EXPECT_EQ(staff->VisibleTrack(1), staff->tracks[0].get());
    EXPECT_EQ(staff->VisibleTrack(2), nullptr);
}

TEST_F(VisibilityTest, ShowTrackTwiceChangesNothing) {
    staff->SetVisibleTracks(nullptr, 0);
    // The result tells whether the list changed: 1 when the track is added, 0 when it is already
    // shown or the index is out of range.
    EXPECT_EQ(staff->ShowTrack(1), 1);
    EXPECT_EQ(staff->ShowTrack(1), 0);
    EXPECT_EQ(staff->ShowTrack(9), 0);
    EXPECT_EQ(staff->auxList, std::vector<int>{1});
}

TEST_F(VisibilityTest, PairedHalfCountsRecordPairs) {
    staff->SetVisibleTracks(nullptr, -1);
    EXPECT_EQ(staff->VisibleTrackCount(true), 3);
    // Halving needs both the true argument and overwritePlay. Three shown tracks then give 3 / 2 =
    // 1 whole pair.
    staff->overwritePlay = 1;
    EXPECT_EQ(staff->VisibleTrackCount(true), 1);
    EXPECT_EQ(staff->VisibleTrackCount(false), 3);
}

TEST_F(VisibilityTest, VisibleTrackFillsCurrentSlots) {
    staff->SetVisibleTracks(nullptr, -1);
    staff->VisibleTrack(0);
    staff->VisibleTrack(1);
    EXPECT_EQ(staff->CurrentTrack(0), staff->tracks[0].get());
    EXPECT_EQ(staff->CurrentTrack(1), staff->tracks[1].get());
    // A lookup at position 2 has no slot of its own and must not overwrite slot 1.
    staff->VisibleTrack(2);
    EXPECT_EQ(staff->CurrentTrack(1), staff->tracks[1].get());
}

// Each staff keeps its own current tracks.
TEST_F(VisibilityTest, LookupsOfAnotherStaffLeaveTheCurrentTracks) {
    staff->SetVisibleTracks(nullptr, -1);
    staff->VisibleTrack(0);
    auto other = MakeSmallSong();
    other->auxList = {0};
    other->VisibleTrack(0);
    EXPECT_EQ(other->CurrentTrack(0), FirstTrack(*other));
    EXPECT_EQ(staff->CurrentTrack(0), staff->tracks[0].get());
    // Destroying the other staff must not clear or disturb the slots of this one.
    other.reset();
    EXPECT_EQ(staff->CurrentTrack(0), staff->tracks[0].get());
}

TEST_F(VisibilityTest, DefaultTracksPreferRapTracks) {
    // Track 0 has a voice value and is passed over, so the first track with voice 0 is picked.
    // Once track 2 is marked kRap1 it wins over the earlier track 1, and the new choice replaces
    // the old list.
    staff->tracks[0]->voice = 0x4;
    staff->tracks[1]->voice = 0;
    staff->tracks[2]->voice = 0;
    EXPECT_EQ(staff->SelectDefaultTracks(), 1);
    EXPECT_EQ(staff->auxList, std::vector<int>{1});
    staff->tracks[2]->voice = CKMidiStaff::kRap1;
    EXPECT_EQ(staff->SelectDefaultTracks(), 1);
    EXPECT_EQ(staff->auxList, std::vector<int>{2});
    EXPECT_EQ(staff->FirstRapTrack(), staff->tracks[2].get());
}

TEST_F(VisibilityTest, DeleteTracksEmptiesEverything) {
    staff->SetVisibleTracks(nullptr, -1);
    staff->VisibleTrack(0);
    staff->DeleteTracks();
    EXPECT_TRUE(staff->tracks.empty());
    EXPECT_TRUE(staff->auxList.empty());
    // The slot was filled by the lookup above. Left alone it would point at a deleted track, so
    // DeleteTracks has to empty it as well.
    EXPECT_EQ(staff->CurrentTrack(0), nullptr);
    EXPECT_EQ(staff->SelectDefaultTracks(), 0);
}

TEST(InsertPtrAtTest, InsertsBeforeIndexOrAppends) {
    int a = 1, b = 2, c = 3, d = 4;
    std::vector<int*> list{&a, &b};
    InsertPtrAt(list, 1, &c);
    EXPECT_EQ(list, (std::vector<int*>{&a, &c, &b}));
    // Index 3 equals the size of {a, c, b}, so d is appended. Inserting a second time at 2 then
    // gives {a, c, a, b, d}: a pointer may occur twice.
    InsertPtrAt(list, 3, &d);
    EXPECT_EQ(list.back(), &d);
    InsertPtrAt(list, 2, &a);
    EXPECT_EQ(list[2], &a);
    EXPECT_EQ(list[3], &b);
}

}  // namespace
