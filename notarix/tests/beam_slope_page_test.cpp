/*
 * Loads a generated song into the running engine, draws its first page and checks the beams
 * through the page records a host would read. The song repeats one rising measure, so its beams
 * should slant alike wherever they land on the page. Loading comes first, then a resize to arrange
 * the page, then a time update to draw it, and only after that are the records read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

constexpr int kNoteValueOfBeams = 0;
constexpr int kStaffLineValue = 5;

// 6/8 measures of two rising eighth groups: C D E and F G A.
std::string WriteRisingEighths(int measures) {
    // With 120 ticks to a quarter, an eighth is 60 and six of them fill the 360 ticks of a 6/8
    // measure. The last argument of TimeSignature is a power of two: 3 stands for 8.
    SmfBuilder b;
    b.Division(120);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 6, 3);
    auto& melody = b.Track().Name("Melody");
    const int keys[] = {60, 62, 64, 65, 67, 69};
    for (int m = 0; m < measures; ++m)
        for (int key : keys) melody.NoteOn(0, 0, key, 100).NoteOff(60, 0, key);
    return b.WriteTempFile("rising_eighths");
}

// The fields compared here, copied out of the packed records.
struct Record {
    int kind, value, id1;
    int x[2], y[2];
};

std::vector<Record> PageRecords() {
    std::vector<Record> records;
    for (int i = 0; i < NX_GetScorePage(); ++i) {
        NoteItem item;
        NX_GetNoteItem(i, &item, 0);
        records.push_back({item.kind, item.value, item.id1, {item.x[0], item.x[1]}, {item.y[0], item.y[1]}});
    }
    return records;
}

// Staff lines share the beam kind, so the value has to be tested as well.
bool IsBeam(const Record& r) { return r.kind == kNoteItemBeam && r.value == kNoteValueOfBeams; }

class BeamSlopePageTest : public StartedEngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartedEngineTest::SetUp());
        ASSERT_EQ(NX_SetMidiFile(U16(WriteRisingEighths(24)).c_str(), 3, false, -1), 1);
        NX_ResizeStaff(1262, 695);
    }
    static std::vector<Record> DrawFirstPage() {
        int x = 0, y = 0;
        NX_UpdateTime(0, &x, &y);
        return PageRecords();
    }
};

// A rising third or fourth of beamed eighths slants by its rise in every system of the page.
TEST_F(BeamSlopePageTest, RisingGroupsSlantAlikeInEverySystem) {
    const std::vector<Record> items = DrawFirstPage();
    std::vector<int> rises;
    int top = 1 << 30, bottom = -(1 << 30);
    for (const Record& item : items) {
        if (!IsBeam(item)) continue;
        // Page y grows downward, so a beam that climbs to the right gives a positive difference.
        rises.push_back(item.y[0] - item.y[1]);
        top = std::min(top, item.y[0]);
        bottom = std::max(bottom, item.y[0]);
    }
    // Also guards rises[0] below, which needs at least one beam.
    ASSERT_GE(rises.size(), 8u);
    const int staffLines = static_cast<int>(std::count_if(
        items.begin(), items.end(), [](const Record& i) { return i.kind == kNoteItemBeam && i.value == kStaffLineValue; }));
    ASSERT_GE(staffLines, 10) << "the page shows at least two systems";
    // The beams must be spread well down the page, or the comparison would stay within one system.
    EXPECT_GT(bottom - top, NX_GetSliderHeight() / 2);
    for (int rise : rises) {
        EXPECT_GT(rise, 0);
        // C to E and F to A both climb two staff steps, so the rises may differ only by rounding.
        EXPECT_NEAR(rise, rises[0], 1);
    }
}

// The arrangement that follows a drawn page gives the stems and beams the page had before.
TEST_F(BeamSlopePageTest, ArrangingAgainAfterDrawingKeepsStemsAndBeams) {
    const std::vector<Record> before = DrawFirstPage();
    // The same size again forces a second arrangement on top of whatever the first draw left in
    // the engine.
    NX_ResizeStaff(1262, 695);
    const std::vector<Record> after = DrawFirstPage();
    // Stops here on a mismatch, since the loop indexes both lists with one counter.
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].kind, after[i].kind) << i;
        EXPECT_EQ(before[i].id1, after[i].id1) << i;
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(before[i].x[k], after[i].x[k]) << i;
            EXPECT_EQ(before[i].y[k], after[i].y[k]) << i;
        }
    }
}

}  // namespace
