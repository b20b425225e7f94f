// The last bar of a piece played by a person: keys let go late after the last chord, for less than
// a bar, add no bar (the song still sounds to the last release); a chord struck just before the
// last bar line is written on it, in a bar of its own; a piece written on a grid keeps every bar
// its notes reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "tests/support/meter_songs.h"
#include "tests/support/performed_piano.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::PianoNote;
using testsupport::PianoPiece;

constexpr int kDivision = 480;
constexpr int kUsPerQuarter = 500000;

// Two ways to play: a hand late or early, every note a little off, chords rolled; every note held
// its whole length, so that what is held past the end stays past it.
const testsupport::Performance kTimings[] = {{1, 10, 15, 100, 100, 0}, {2, -20, 15, 100, 100, 25}};

class LastBarTest : public MeasuredEngineTest {
protected:
    // Loads the notes as one piano track; false when the engine does not load them.
    bool Load(const PianoPiece& piece, const std::vector<PianoNote>& notes) {
        const std::string path = testsupport::TempPath("last_bar") + ".mid";
        if (!testsupport::WriteFile(path, testsupport::BuildPianoTrack(notes, "Piano", piece.numerator, 0, kDivision,
                                                                       kUsPerQuarter)))
            return false;
        return NX_SetMidiFile(U16(path).c_str(), 3, false, -1) == 1;
    }
    static int Bars() { return static_cast<int>(notarix::Engine()->Staff()->VisibleTrack(0)->parts.size()); }
    // The latest end of a shown staff's note line.
    static int LastLineEnd() {
        const CKMidiEditor& staff = *notarix::Engine()->Staff();
        int end = 0;
        for (int i = 0; i < staff.VisibleTrackCount(false); ++i)
            for (const auto& voice : staff.VisibleTrack(i)->noteLines)
                for (const auto& line : voice) end = std::max(end, line->tick + line->duration);
        return end;
    }
    static int SongEnd() { return notarix::Engine()->Staff()->scoreData->songEndTick; }
};

int PieceEnd(const PianoPiece& piece) { return piece.bars * piece.numerator * kDivision; }

// The piece with the notes of its last chord held the given ticks past its end.
std::vector<PianoNote> HeldPastTheEnd(const PianoPiece& piece, int over) {
    std::vector<PianoNote> notes = piece.notes;
    for (PianoNote& n : notes)
        if (n.tick + n.length == PieceEnd(piece)) n.length += over;
    return notes;
}

int LastRelease(const std::vector<PianoNote>& notes) {
    int end = 0;
    for (const PianoNote& n : notes) end = std::max(end, n.tick + n.length);
    return end;
}

TEST_F(LastBarTest, KeysLetGoLateAfterTheLastChordAddNoBar) {
    for (const PianoPiece& piece : testsupport::TwoHandPieces())
        for (const auto& how : kTimings)
            for (const int over : {kDivision / 4, kDivision, kDivision * 3 / 2}) {
                SCOPED_TRACE(piece.name + ", seed " + std::to_string(how.seed) + ", held " + std::to_string(over) +
                             " ticks past the end");
                const std::vector<PianoNote> notes =
                    testsupport::Perform(HeldPastTheEnd(piece, over), how, kDivision, kUsPerQuarter);
                ASSERT_TRUE(Load(piece, notes));
                EXPECT_EQ(Bars(), piece.bars);
                EXPECT_EQ(LastLineEnd(), PieceEnd(piece));
                EXPECT_EQ(SongEnd(), LastRelease(notes));
            }
}

// While the last chord sounds on after the last bar line, the page shows the last measure.
TEST_F(LastBarTest, TheSoundAfterTheLastBarLineShowsTheLastMeasure) {
    const PianoPiece piece = testsupport::TwoHandPieces().front();
    ASSERT_TRUE(Load(piece, testsupport::Perform(HeldPastTheEnd(piece, kDivision), kTimings[0], kDivision, kUsPerQuarter)));
    ASSERT_GT(NX_ResizeStaff(1024, 720), 0);
    PageInfo info{};
    NX_GetPageInfo(&info);
    ASSERT_GT(info.totalTime, testsupport::TickToMs(PieceEnd(piece), kDivision, kUsPerQuarter));
    int x = 0, y = 0;
    NX_UpdateTime(info.totalTime - 1, &x, &y);
    NX_GetPageInfo(&info);
    EXPECT_EQ(info.currentPart, piece.bars - 1);
    EXPECT_GT(info.linesPerPage, 0);
    EXPECT_GT(info.systemCount, 0);
    EXPECT_GT(NX_GetScorePage(), 0);
}

// Held on less than a bar after the last bar line, the keys were let go late; held a bar or more,
// the chord is written on into the bars it reaches.
TEST_F(LastBarTest, AChordHeldABarOrMoreAfterTheLastBarLineKeepsTheBar) {
    for (const PianoPiece& piece : testsupport::TwoHandPieces()) {
        const int bar = piece.numerator * kDivision;
        const struct {
            int over;
            int bars;
        } cases[] = {{bar - kDivision / 8, piece.bars}, {bar + kDivision / 8, piece.bars + 2}};
        for (const auto& c : cases) {
            SCOPED_TRACE(piece.name + ", held " + std::to_string(c.over) + " ticks past the end");
            ASSERT_TRUE(Load(piece, testsupport::Perform(HeldPastTheEnd(piece, c.over), kTimings[0], kDivision,
                                                         kUsPerQuarter)));
            EXPECT_EQ(Bars(), c.bars);
        }
    }
}

// Written on a grid, a note held into the next bar is written there: the bar stays.
TEST_F(LastBarTest, AWrittenNoteHeldPastTheLastBarLineKeepsItsBar) {
    for (const PianoPiece& piece : testsupport::TwoHandPieces()) {
        SCOPED_TRACE(piece.name);
        ASSERT_TRUE(Load(piece, HeldPastTheEnd(piece, kDivision)));
        EXPECT_EQ(Bars(), piece.bars + 1);
    }
}

// A last chord struck up to half a 16th before the bar line after the piece is written on that
// bar line, in a bar of its own; struck earlier, it is written in the piece's last bar.
TEST_F(LastBarTest, AChordStruckJustBeforeTheBarLineIsWrittenInTheNextBar) {
    const PianoPiece piece = testsupport::TwoHandPieces().front();
    const struct {
        int early;
        int bars;
    } cases[] = {{50, piece.bars + 1}, {70, piece.bars}};
    for (const auto& c : cases) {
        SCOPED_TRACE("struck " + std::to_string(c.early) + " ticks before the bar line");
        std::vector<PianoNote> notes = testsupport::Perform(piece.notes, kTimings[0], kDivision, kUsPerQuarter);
        for (const int key : {72, 76}) notes.push_back({PieceEnd(piece) - c.early, 2 * kDivision, key, false});
        ASSERT_TRUE(Load(piece, notes));
        EXPECT_EQ(Bars(), c.bars);
    }
}

}  // namespace
