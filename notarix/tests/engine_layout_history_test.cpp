// A print gives the same pages whatever was laid out before it: screen layouts of any size,
// no screen layout at all, or an earlier print.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "engine_track_named.h"
#include "score/score_track.h"
#include "tests/support/piano_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::SmfBuilder;

constexpr int kDivision = 480;

// Beamed eighths in both hands with wide leaps; the lower hand lies around middle C, so that it is
// loaded in treble clef and built again in bass clef when shown as the lower staff.
std::string LeapingHands() {
    SmfBuilder b;
    b.Division(kDivision);
    b.Track().Name("Hands").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& right = b.Track().Name("Right");
    auto& left = b.Track().Name("Left");
    constexpr int kRight[] = {84, 62, 79, 57, 88, 60, 74, 55};
    constexpr int kLeft[] = {60, 43, 67, 48, 64, 41, 59, 71};
    const uint32_t eighth = kDivision / 2;
    for (int m = 0; m < 12; ++m) {
        for (int i = 0; i < 8; ++i) {
            const int r = kRight[(i + m) % 8], l = kLeft[(i * 3 + m) % 8];
            right.NoteOn(0, 0, r, 90).NoteOff(eighth, 0, r);
            left.NoteOn(0, 1, l, 80).NoteOn(0, 1, l + 4, 80).NoteOff(eighth, 1, l).NoteOff(0, 1, l + 4);
        }
    }
    return b.WriteTempFile("leaping_hands");
}

std::string PianoSong() {
    const std::string file = testsupport::TempPath("history_piano") + ".mid";
    return testsupport::WriteFile(file, testsupport::BuildPianoSong(16)) ? file : std::string();
}

std::string Describe(const NoteItem& item) {
    std::string s = std::to_string(item.kind) + " f" + std::to_string(item.fontId) + " t";
    for (char16_t c : item.text) {
        if (c == 0) break;
        s += std::to_string(c) + ",";
    }
    for (int k = 0; k < kNoteItemPoints; ++k) s += " " + std::to_string(item.x[k]) + ":" + std::to_string(item.y[k]);
    s += " s" + std::to_string(item.size) + " w" + std::to_string(item.lineWidth) + " c" + std::to_string(item.colour) +
         " v" + std::to_string(item.value) + " fill" + std::to_string(item.fill);
    return s;
}

class LayoutHistoryTest : public MeasuredEngineTest {
protected:
    static CNotarix& Engine() { return *notarix::Engine(); }

    // Loads the song with the history steps run before the load and before the print, and shows
    // the hands; then the records of every print page.
    std::vector<std::vector<std::string>> PrintAfter(const std::string& song,
                                                     const std::function<void()>& beforeLoad,
                                                     const std::function<void()>& beforePrint) {
        Reset();
        beforeLoad();
        EXPECT_EQ(NX_SetMidiFile(U16(song).c_str(), 3, false, -1), 1);
        ShowHands();
        beforePrint();
        std::vector<std::vector<std::string>> pages;
        const int n = NX_BeginPrinting(-1, 0, 1, 1, 3, 1, 1);
        for (int p = 1; p <= n; ++p) {
            std::vector<std::string> records;
            const int count = NX_UpdatePrintPage(p);
            for (int i = 0; i < count; ++i) records.push_back(Describe(Engine().PrintPageList().Item(i)));
            pages.push_back(records);
        }
        NX_EndPrinting();
        return pages;
    }

    // The hands as a piano score: the upper in treble, the lower in bass clef.
    static void ShowHands() {
        const int tracks[2] = {EngineTrackNamed("Right"), EngineTrackNamed("Left")};
        const int clefs[2] = {1, 4};
        EXPECT_EQ(NX_SetVisibleTracks(tracks, clefs, 2), 2);
    }

    // A fresh engine, so that no state of an earlier run is left.
    void Reset() {
        measurer_.reset();
        NX_Terminate();
        ASSERT_EQ(NX_Init(), 0);
        measurer_.emplace();
    }
};

TEST_F(LayoutHistoryTest, PrintPagesDoNotDependOnTheLayoutsBefore) {
    const auto nothing = [] {};
    const struct {
        const char* what;
        std::function<void()> beforeLoad;
        std::function<void()> beforePrint;
    } histories[] = {
        {"no screen layout before the print", [] { Engine().WaitScreenLayouts(true); }, nothing},
        {"screen layouts of other sizes", nothing,
         [] {
             NX_ResizeStaff(640, 480);
             NX_ResizeStaff(1900, 1000);
         }},
        {"an earlier print", nothing,
         [] {
             NX_BeginPrinting(-1, 0, 1, 1, 3, 1, 1);
             NX_UpdatePrintPage(1);
             NX_EndPrinting();
         }},
    };
    for (const std::string& song : {LeapingHands(), PianoSong()}) {
        ASSERT_FALSE(song.empty());
        const auto expected = PrintAfter(song, nothing, nothing);
        ASSERT_FALSE(expected.empty());
        for (const auto& h : histories) {
            SCOPED_TRACE(std::string(h.what) + " of " + song);
            EXPECT_EQ(PrintAfter(song, h.beforeLoad, h.beforePrint), expected);
        }
    }
}

// Ending the wait lays the screen out as the last relayout asked.
TEST_F(LayoutHistoryTest, EndingTheWaitRunsTheWaitingScreenLayout) {
    const std::string song = PianoSong();
    Engine().WaitScreenLayouts(true);
    ASSERT_EQ(NX_SetMidiFile(U16(song).c_str(), 3, false, -1), 1);
    NX_ResizeStaff(900, 700);
    EXPECT_EQ(Engine().Staff()->layout.viewWidth, 0);
    Engine().WaitScreenLayouts(false);
    EXPECT_EQ(Engine().Staff()->layout.viewWidth, 900);
    EXPECT_EQ(Engine().Staff()->layout.viewHeight, 700);
}

}  // namespace
