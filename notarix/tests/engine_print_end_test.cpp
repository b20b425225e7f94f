// The end of a print shows again what the host had shown before it: its own choice of tracks,
// the view mode and the screen pages.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "engine_track_named.h"
#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

constexpr int kDivision = 480;

// Three hands over eight bars, so that a print of every track differs from the host's choice.
std::string ThreeHands() {
    SmfBuilder b;
    b.Division(kDivision);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    const struct {
        const char* name;
        int channel, key;
    } hands[] = {{"Right", 0, 72}, {"Left", 1, 48}, {"Bass", 2, 36}};
    for (const auto& h : hands) {
        auto& track = b.Track().Name(h.name);
        for (int i = 0; i < 32; ++i) {
            const int key = h.key + (i * 5) % 12;
            track.NoteOn(0, h.channel, key, 90).NoteOff(kDivision, h.channel, key);
        }
    }
    return b.WriteTempFile("print_end_hands");
}

using Record = std::tuple<int, int, int, int, int, int, int, int>;

// What the screen shows at a time: the shown tracks, the view modes and the page's records.
struct Screen {
    std::vector<int> tracks;
    int appliedMode = 0, staffMode = 0;
    std::vector<Record> records;
    bool operator==(const Screen& o) const {
        return tracks == o.tracks && appliedMode == o.appliedMode && staffMode == o.staffMode && records == o.records;
    }
};

Screen ScreenAt(int time) {
    Screen s;
    const CNotarix& engine = *notarix::Engine();
    s.tracks = engine.Staff()->auxList;
    s.appliedMode = engine.AppliedViewMode();
    s.staffMode = engine.Staff()->staffViewMode;
    int x = 0, y = 0;
    NX_UpdateTime(time, &x, &y);
    const int n = NX_GetScorePage();
    for (int i = 0; i < n; ++i) {
        NoteItem item;
        NX_GetNoteItem(i, &item, 0);
        s.records.emplace_back(item.kind, item.value, item.id1, item.id2, item.x[0], item.x[1], item.y[0], item.y[1]);
    }
    return s;
}

// Every record of every print page.
std::vector<Record> PrintRecords(int printMode) {
    std::vector<Record> records;
    const int pages = NX_BeginPrinting(printMode, 0, 1, 1, 3, 1, 1);
    for (int p = 1; p <= pages; ++p) {
        const int n = NX_UpdatePrintPage(p);
        for (int i = 0; i < n; ++i) {
            NoteItem item;
            NX_GetNoteItem(i, &item, 0);
            records.emplace_back(item.kind, item.value, item.id1, item.id2, item.x[0], item.x[1], item.y[0], item.y[1]);
        }
    }
    NX_EndPrinting();
    return records;
}

class PrintEndTest : public MeasuredEngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MeasuredEngineTest::SetUp());
        ASSERT_EQ(NX_SetMidiFile(U16(ThreeHands()).c_str(), 3, false, -1), 1);
        NX_ResizeStaff(1262, 695);
    }
};

TEST_F(PrintEndTest, EndingAPrintShowsTheHostsChoiceAgain) {
    const int right = EngineTrackNamed("Right"), left = EngineTrackNamed("Left"), bass = EngineTrackNamed("Bass");
    const struct {
        const char* what;
        std::vector<int> tracks, clefs;
        int printMode;
    } cases[] = {
        {"one hand, printed in the song's mode", {left}, {4}, 3},
        {"two hands, printed with every track", {bass, right}, {4, 1}, 19},
        {"one hand, printed in the first mode", {bass}, {0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(NX_SetVisibleTracks(c.tracks.data(), c.clefs.data(), static_cast<int>(c.tracks.size())),
                  static_cast<int>(c.tracks.size()));
        const Screen before = ScreenAt(6000);
        ASSERT_EQ(before.tracks, c.tracks);
        ASSERT_FALSE(before.records.empty());

        const int pages = NX_BeginPrinting(c.printMode, 0, 1, 1, 3, 1, 1);
        ASSERT_GT(pages, 0);
        EXPECT_NE(notarix::Engine()->Staff()->auxList, c.tracks);
        for (int p = 1; p <= pages; ++p) NX_UpdatePrintPage(p);
        NX_EndPrinting();

        EXPECT_TRUE(ScreenAt(6000) == before);
    }
}

// A second start of a print keeps what the first one found on the screen.
TEST_F(PrintEndTest, ASecondStartKeepsTheScreenOfTheFirst) {
    const int left = EngineTrackNamed("Left");
    ASSERT_EQ(NX_SetVisibleTracks(&left, nullptr, 1), 1);
    const Screen before = ScreenAt(3000);
    ASSERT_GT(NX_BeginPrinting(19, 0, 1, 1, 3, 1, 1), 0);
    ASSERT_GT(NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1), 0);
    NX_EndPrinting();
    EXPECT_TRUE(ScreenAt(3000) == before);
}

// A practice screen pairs each staff with a record staff or hides the record staves; a print
// has no record staves, so its staves are joined and braced as the song's, and the screen's
// display comes back after it.
TEST_F(PrintEndTest, APrintJoinsTheSongsStavesWhateverRecordDisplayTheScreenShows) {
    const std::vector<Record> song = PrintRecords(3);
    ASSERT_FALSE(song.empty());
    for (int state : {1, 2}) {
        SCOPED_TRACE(state);
        NX_SetRtOverWritePlayState(state);
        // Without record staves the state takes no room, so nothing lays the screen out again.
        NX_ResizeStaff(1262, 695);
        const Screen before = ScreenAt(3000);
        EXPECT_TRUE(PrintRecords(3) == song);
        EXPECT_EQ(notarix::Engine()->Staff()->overwritePlay, state);
        EXPECT_TRUE(ScreenAt(3000) == before);
    }
    NX_SetRtOverWritePlayState(0);
}

}  // namespace
