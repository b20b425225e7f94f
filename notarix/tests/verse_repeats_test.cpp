/*
 * Checks which pairs of verses the relayout pass compares for repeats. Each case marks verses as
 * lude ranges on a song of 40 measures with identical content, runs FindVerseRepeats and compares
 * the recorded runs with the expected start measures and part counts. The fixture must have filled
 * the parts and set the lyric flags and voice bit before the pass runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "layout/midi_staff.h"
#include "layout/relayout_pass.h"
#include "midi/mng_lude.h"
#include "midi/score_data.h"
#include "tests/support/layout_fixture.h"

namespace {

// 4/4 at 120 per quarter and 120 BPM: one measure is 2000 ms.
constexpr int kMeasureMs = 2000;
constexpr uint8_t kFirstVerseType = 100;

struct Verse {
    int first;
    int last;
};

struct RepeatSpan {
    int firstStart;
    int secondStart;
    int partCount;
    bool operator==(const RepeatSpan& o) const {
        return firstStart == o.firstStart && secondStart == o.secondStart && partCount == o.partCount;
    }
    friend std::ostream& operator<<(std::ostream& os, const RepeatSpan& r) {
        return os << "{" << r.firstStart << "->" << r.secondStart << " x" << r.partCount << "}";
    }
};

struct VersePairCase {
    const char* name;
    std::vector<Verse> verses;
    std::vector<RepeatSpan> runs;
    friend void PrintTo(const VersePairCase& c, std::ostream* os) { *os << c.name; }
};

class VersePairWalkTest : public ::testing::TestWithParam<VersePairCase> {
protected:
    void SetUp() override {
        testsupport::SmallSongOptions options;
        options.measures = 40;
        staff = testsupport::MakeSmallSong(options);
        scope.Use(*staff);
        track = testsupport::FirstTrack(*staff);
        testsupport::FillAllParts(*track, {{0, 480, 11}});
        for (auto& line : track->noteLines[0]) line->hasLyric = 1;
        track->voice |= CKMidiStaff::kRap1;
        testsupport::ShowAll(*staff);
    }
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
};

// Every measure is alike, so any two verses of more than three measures repeat each other: which
// runs are recorded shows which verse pairs were compared.
TEST_P(VersePairWalkTest, ComparesEachVerseWithTheNextUnlessItWasTakenAsARepeat) {
    CKMngLude* ludes = staff->GetLudeManager();
    int n = 0;
    // A verse starts 100 ms into its first measure and ends halfway through its last, so neither
    // edge falls on a barline: {10, 18} becomes 20100 to 37000 ms. Types count up from 100, one
    // per verse.
    for (const Verse& v : GetParam().verses)
        ludes->Add(v.first * kMeasureMs + 100, v.last * kMeasureMs + kMeasureMs / 2,
                   static_cast<uint8_t>(kFirstVerseType + n++), nullptr);
    CKRelayoutPass pass(staff.get());
    pass.canJoin = SameMeasureContent;
    pass.FindVerseRepeats();
    std::vector<RepeatSpan> runs;
    // A null list counts as no runs and so equals an empty expectation.
    if (pass.repeatRuns)
        for (const auto& r : *pass.repeatRuns) runs.push_back({r->firstStart, r->secondStart, r->partCount});
    EXPECT_EQ(runs, GetParam().runs);
}

// In the first case the run 0->10 uses up both verses, so the third has no partner and 10->20 is
// absent. In the third case {0, 3} yields no run, so the walk moves on one verse and finds 10->20.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersePairWalkTest,
    ::testing::Values(
        VersePairCase{"RepeatedSecondVerseIsNotComparedAgain", {{0, 8}, {10, 18}, {20, 28}}, {{0, 10, 8}}},
        VersePairCase{"FourVersesMakeTwoPairs", {{0, 8}, {10, 18}, {20, 28}, {30, 38}}, {{0, 10, 8}, {20, 30, 8}}},
        VersePairCase{"PairWithoutARunMovesOnByOne", {{0, 3}, {10, 18}, {20, 28}}, {{10, 20, 8}}},
        VersePairCase{"OneVerseOfFewMeasuresFindsNothing", {{0, 8}}, {}}),
    [](const ::testing::TestParamInfo<VersePairCase>& info) { return std::string(info.param.name); });

}  // namespace
