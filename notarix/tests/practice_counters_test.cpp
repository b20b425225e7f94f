/*
 * Checks the track's counting queries on notes and rest lines put in by hand, with no recording or
 * matching run. Each test fills in the match result, group and score itself, then asks the track
 * for a tick range, a count or a whole-rest answer. The fixture's staff owns the track, so
 * rebuilding the song replaces both, and tests that loop over cases rebuild it to start without
 * the earlier notes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/settings.h"
#include "tests/support/hand_lines.h"
#include "tests/support/song_fixture.h"

namespace {

class PracticeCountersTest : public ::testing::Test {
protected:
    void Make(int ticksPerQuarter = 120) {
        testsupport::SmallSongOptions options;
        options.ticksPerQuarter = ticksPerQuarter;
        staff = testsupport::MakeSmallSong(options);
        // The old track goes with the old staff, so the pointer is fetched again after every
        // rebuild.
        track = testsupport::FirstTrack(*staff);
    }
    void SetUp() override {
        notarix::ResetSettings();
        Make();
    }
    void TearDown() override { notarix::ResetSettings(); }

    CKScoreNote* AddNote(int tick, int duration = 60, int result = 0, int group = 0, int score = -1) {
        auto* note = new CKScoreNote;
        note->tick = tick;
        note->duration = duration;
        note->matchResult = result;
        note->matchGroup = group;
        note->practiceScore = score;
        track->InsertNote(note);
        return note;
    }

    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
};

TEST_F(PracticeCountersTest, TickRangeStartsOneBaseUnitEarly) {
    struct Case {
        int ticksPerQuarter;
        int baseDenominator;
        int from;
    };
    // The base unit is four quarters divided by baseDenominator: 480 * 4 / 32 = 60 and 960 * 4 /
    // 16 = 240. For 8 * 4 / 64 the quotient is below one tick, and one tick is still taken off.
    const Case cases[] = {{480, 32, 1000 - 60}, {120, 32, 1000 - 15}, {960, 16, 1000 - 240}, {8, 64, 1000 - 1}};
    for (const Case& c : cases) {
        Make(c.ticksPerQuarter);
        staff->scoreData->baseDenominator = c.baseDenominator;
        AddNote(1000, 100);
        // Ends at 2100, later than the last note's 1500 + 200 = 1700, so the two ways of finding
        // the end differ.
        AddNote(1200, 900);
        AddNote(1500, 200);
        int from = 0;
        int to = 0;
        EXPECT_NE(track->GetNoteTickRange(&from, &to), 0);
        EXPECT_EQ(from, c.from) << c.ticksPerQuarter;
        EXPECT_EQ(to, 1700) << "the last note's end, not the latest end";
    }
}

TEST_F(PracticeCountersTest, TickRangeOfNoNotesLeavesTheOutputs) {
    int from = 7;
    int to = 9;
    EXPECT_EQ(track->GetNoteTickRange(&from, &to), 0);
    EXPECT_EQ(from, 7);
    EXPECT_EQ(to, 9);
}

TEST_F(PracticeCountersTest, NotesInRangeIncludeBothEnds) {
    for (int tick : {0, 480, 960, 961}) AddNote(tick);
    EXPECT_EQ(track->CountNotesInRange(0, 960), 3);
    EXPECT_EQ(track->CountNotesInRange(481, 961), 2);
    EXPECT_EQ(track->CountNotesInRange(-100, -1), 0);
    EXPECT_EQ(track->CountNotesInRange(962, 2000), 0);
}

TEST_F(PracticeCountersTest, GroupedResultsCountOncePerRunOfAGroup) {
    struct Case {
        const char* name;
        std::vector<int> results;
        std::vector<int> groups;
        int query;
        int expected;
    };
    // For result 4, a note is skipped when the note just before it has the same nonzero group,
    // whatever that note's own result: 4, 1, 4 in group 7 counts one. A group that returns after
    // another counts again, so 7, 8, 7 gives three.
    const Case cases[] = {
        {"groupsSevenSevenZero", {4, 4, 4}, {7, 7, 0}, 4, 2},
        {"groupZeroCountsEvery", {4, 4}, {0, 0}, 4, 2},
        {"predecessorOfAnyResult", {4, 1, 4}, {7, 7, 7}, 4, 1},
        {"groupComesBack", {4, 4, 4}, {7, 8, 7}, 4, 3},
        {"otherResultsIgnoreGroups", {1, 1, 3}, {7, 7, 7}, 1, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        for (size_t i = 0; i < c.results.size(); ++i) AddNote(static_cast<int>(i) * 120, 60, c.results[i], c.groups[i]);
        EXPECT_EQ(track->CountNotesByMatch(c.query), c.expected) << c.name;
    }
}

TEST_F(PracticeCountersTest, PartialHitsCountFromScoreEighty) {
    // Result 1 counts even with the default score of -1, and result 3 needs 80. Results 4 and 0 do
    // not count, even at 100.
    AddNote(0, 60, 1);
    AddNote(120, 60, 3, 0, 80);
    AddNote(240, 60, 3, 0, 79);
    AddNote(360, 60, 4, 0, 100);
    AddNote(480, 60, 0, 0, 100);
    EXPECT_EQ(track->CountHitNotes(), 2);
}

TEST_F(PracticeCountersTest, WholeRestPartHoldsOneWholeMeasureRestLine) {
    testsupport::AddRestLine(*track, 0, 0, 480, CKScoreNoteLine::kMeasureRest);
    testsupport::AddRestLine(*track, 0, 480, 480);
    // This line is flagged as a measure rest, yet the part also holds the rest at 1200, so the
    // flag alone is not enough.
    testsupport::AddRestLine(*track, 0, 960, 240, CKScoreNoteLine::kMeasureRest);
    testsupport::AddRestLine(*track, 0, 1200, 240);
    testsupport::AddRestLine(*track, 0, 1440, 480, CKScoreNoteLine::kMeasureRest);
    testsupport::IndexLinesByTick(*track);
    EXPECT_TRUE(track->IsPartWholeRest(0));
    EXPECT_FALSE(track->IsPartWholeRest(1)) << "a plain rest";
    EXPECT_FALSE(track->IsPartWholeRest(2)) << "two lines";
    EXPECT_TRUE(track->IsPartWholeRest(99)) << "clamped to the last part";
    EXPECT_TRUE(track->IsPartWholeRest(-4)) << "clamped to the first part";
    // With no parts left there is nothing to clamp to, and the answer is false.
    track->parts.clear();
    EXPECT_FALSE(track->IsPartWholeRest(0));
}

}  // namespace
