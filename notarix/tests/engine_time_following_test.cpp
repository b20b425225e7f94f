/*
 * Checks how the engine follows a play time: which page it renders, where the play position
 * stands, and which rectangles light up around the sounding notes, syllables and chords. The tests
 * build small MIDI songs with SmfBuilder, load them through Load and drive the NX_ functions,
 * sometimes reaching into notarix::Engine() to read the layout or to change score lines by hand.
 * NX_UpdateTime comes first in most of them, because it renders the page that the record, note
 * list and area queries are then checked against. In the area table, kind 0 is a chord name, 1 a
 * note and 2 a lyric. The songs run at 120 BPM with 480 ticks per quarter, so a measure is 1920
 * ticks or 2000 ms, and times and ticks in the tests convert by that ratio.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/track_draw_state.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tests/support/demo_song.h"
#include "tests/support/fake_measurer.h"
#include "tests/support/test_paths.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

// Measures of 4/4 at 480 ticks per quarter and 120 BPM (2000 ms each), one whole note each,
// with `chord` keys sounding together in the first measure and a rest in the second.
std::string Song(int measures, const std::vector<int>& chord = {60}) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(static_cast<uint32_t>(1920 * measures));
    auto& melody = b.Track().Name("Melody");
    for (int key : chord) melody.NoteOn(0, 0, key, 100);
    // The builder takes delta ticks, so the first note-off carries the whole 1920 and the others
    // follow with 0; the chord ends together.
    for (size_t k = 0; k < chord.size(); ++k) melody.NoteOff(k == 0 ? 1920 : 0, 0, chord[k]);
    // Measure index 2 starts with a delta of 1920, which leaves the second measure (2000 to 4000
    // ms) empty. Later notes follow without a gap: index 2 gives key 62 at tick 3840, index 3
    // gives key 63 at tick 5760.
    for (int m = 2; m < measures; ++m) melody.NoteOn(m == 2 ? 1920 : 0, 0, 60 + m % 12, 100).NoteOff(1920, 0, 60 + m % 12);
    return b.WriteTempFile("following");
}

class EngineTimeFollowingTest : public StartedEngineTest {
protected:
    // A fatal assertion in a helper returns from the helper alone, so after a failed load the
    // calling test still runs on.
    void Load(const std::string& path) { ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1); }
    static PageInfo Page() {
        PageInfo info{};
        NX_GetPageInfo(&info);
        return info;
    }

    testsupport::FakeMeasurer measurer_;
};

TEST_F(EngineTimeFollowingTest, ResizeBeforeALoadOnlyStoresTheSize) {
    // With no song there is nothing to lay out, so the call reports 0 records, yet the size must
    // survive until the load below.
    EXPECT_EQ(NX_ResizeStaff(800, 600), 0);
    Load(Song(8));
    EXPECT_EQ(notarix::Engine()->Staff()->layout.viewWidth, 800);
    EXPECT_EQ(notarix::Engine()->Staff()->layout.viewHeight, 600);
    const int first = NX_ResizeStaff(800, 600);
    EXPECT_GT(first, 0);
    // An increment waits for the next relayout: the same size again lays out anew.
    const LOGFONTA* dynamics = notarix::Engine()->Staff()->layout.fonts[8].Font();
    ASSERT_NE(dynamics, nullptr);
    // The height is copied out as a number because the comparison further down comes after a
    // relayout, where the font is fetched again instead of being read through the earlier pointer.
    const int before = dynamics->height;
    NX_SetIncreaseDynMark(5);
    EXPECT_EQ(notarix::Engine()->Staff()->layout.fonts[8].Font()->height, before);
    EXPECT_EQ(NX_ResizeStaff(800, 600), first);
    // The larger font has the smaller number: a negative LOGFONTA height means a character height,
    // so growth moves it further below zero.
    EXPECT_LT(notarix::Engine()->Staff()->layout.fonts[8].Font()->height, before);
}

TEST_F(EngineTimeFollowingTest, FirstUpdateRendersAndLaterOnesInTheSameSystemDoNot) {
    Load(Song(8));
    int x0 = -1, y0 = -1;
    const int count = NX_UpdateTime(0, &x0, &y0);
    EXPECT_GT(count, 0);
    EXPECT_EQ(count, NX_GetScorePage());
    int x1 = -1, y1 = -1;
    // 4500 ms lies in the third measure, still in the first system. The page stands, so the result
    // is 0, but the position is written all the same and has moved right.
    EXPECT_EQ(NX_UpdateTime(4500, &x1, &y1), 0);
    EXPECT_GT(x1, x0);

    int x = 1234, y = 5678;
    // A negative time renders nothing and leaves both outputs as the caller set them, unlike
    // NX_TimeToPos, which writes a pair for negative times.
    EXPECT_EQ(NX_UpdateTime(-1, &x, &y), 0);
    EXPECT_EQ(x, 1234);
    EXPECT_EQ(y, 5678);
}

TEST_F(EngineTimeFollowingTest, PagesChangeOnlyWhenThePlayEntersAnotherSystem) {
    Load(Song(60));
    ASSERT_EQ(NX_ResizeStaff(1024, 720) > 0, true);
    // Starts at -2 so that it differs from a real system index and also from -1; the first update
    // must therefore count as a change and render.
    int previousSystem = -2;
    int renders = 0;
    // 60 measures of 2000 ms make 120000 ms. Steps of 250 ms give eight updates per measure, so
    // most updates stay inside a system and must return 0.
    for (int t = 0; t < 120000; t += 250) {
        int x = 0, y = 0;
        const int result = NX_UpdateTime(t, &x, &y);
        const int system = Page().currentSystem;
        // Checks both directions: a render without a system change fails, and so does a system
        // change without a render.
        EXPECT_EQ(result != 0, system != previousSystem) << "at " << t;
        if (result != 0) ++renders;
        previousSystem = system;
    }
    EXPECT_GT(renders, 2);
}

// The play position stands in the system that holds its measure, whichever system the page drew last.
TEST_F(EngineTimeFollowingTest, ThePositionOfATimeIsInTheSystemOfItsMeasure) {
    Load(Song(60));
    ASSERT_GT(NX_ResizeStaff(1024, 720), 0);
    // The first pass records the system of each measure, sampled 500 ms after its bar line to stay
    // clear of the boundary.
    std::vector<int> systemOf;
    for (int m = 0; m < 60; ++m) {
        int x = 0, y = 0;
        NX_UpdateTime(m * 2000 + 500, &x, &y);
        systemOf.push_back(Page().currentSystem);
    }
    int x = 0, y = 0;
    // Goes back to the start, so that the page begins at the first system again before its number
    // of rows is read.
    NX_UpdateTime(0, &x, &y);
    const int rows = Page().linesPerPage;
    ASSERT_GT(rows, 1);
    // Holds the y of each system on the first page; -1 means that no measure of it has been seen
    // yet.
    std::vector<int> rowY(static_cast<size_t>(rows), -1);
    // Stops at the first measure whose system lies beyond the first page, which also keeps the
    // index into rowY in range.
    for (int m = 0; m < 60 && systemOf[static_cast<size_t>(m)] < rows; ++m) {
        const int system = systemOf[static_cast<size_t>(m)];
        NX_TimeToPos(m * 2000 + 500, &x, &y);
        SCOPED_TRACE("measure " + std::to_string(m + 1) + ", system " + std::to_string(system));
        // The first measure of a system sets the y, and the remaining measures of that system must
        // match it. Measures come in order, so the row above is already filled when the next
        // system is compared with it.
        if (rowY[static_cast<size_t>(system)] < 0) rowY[static_cast<size_t>(system)] = y;
        EXPECT_EQ(y, rowY[static_cast<size_t>(system)]);
        if (system > 0) {
            EXPECT_GT(y, rowY[static_cast<size_t>(system - 1)]);
        }
        // The update gives the same position as the query.
        int ux = 0, uy = 0;
        // This also moves the current system on, so the next query of the loop runs against a page
        // left by another time and must still give the y of its own row.
        NX_UpdateTime(m * 2000 + 500, &ux, &uy);
        EXPECT_EQ(uy, y);
    }
    EXPECT_GT(rowY[1], rowY[0]);
}

TEST_F(EngineTimeFollowingTest, ATimePastTheEndShowsTheLastMeasure) {
    Load(Song(8));
    int x = 0, y = 0;
    NX_UpdateTime(50000, &x, &y);
    const PageInfo info = Page();
    EXPECT_EQ(info.totalTime, 16000);
    // Measures count from 0, so 7 is the last of eight. The time 50000 is clamped to it, while
    // totalTime stays at 8 * 2000 = 16000.
    EXPECT_EQ(info.currentPart, 7);
    EXPECT_GT(info.linesPerPage, 0);
    EXPECT_GT(info.systemCount, 0);
}

TEST_F(EngineTimeFollowingTest, CopyOutLeavesSlotsOfMissingRecordsUntouched) {
    Load(Song(8));
    NX_UpdateTime(0, nullptr, nullptr);
    const int n = NX_GetScorePage();
    ASSERT_GT(n, 0);
    std::vector<NoteItem> buffer(n + 3);
    // Fills the slots with a known byte pattern, so that a slot the engine did not write can be
    // told from one it did.
    std::memset(buffer.data(), 0xAB, buffer.size() * sizeof(NoteItem));
    // A negative index asks for that many records from the start of the page. Here it asks for
    // three more than exist, so slots n to n + 2 must keep the pattern.
    NX_GetNoteItem(-(n + 3), buffer.data(), 0);
    NoteItem marked;
    std::memset(&marked, 0xAB, sizeof marked);
    for (int i = 0; i < n; ++i) EXPECT_NE(std::memcmp(&buffer[i], &marked, sizeof marked), 0) << i;
    for (int i = n; i < n + 3; ++i) EXPECT_EQ(std::memcmp(&buffer[i], &marked, sizeof marked), 0) << i;

    NoteItem one = marked;
    // A non-negative index asks for a single record; one past the end must write nothing.
    NX_GetNoteItem(n + 5, &one, 0);
    EXPECT_EQ(std::memcmp(&one, &marked, sizeof marked), 0);
    // INT32_MIN has no positive counterpart in 32 bits, so treating it as a negated count must not
    // overflow into a copy.
    NX_GetNoteItem(INT32_MIN, &one, 0);
    EXPECT_EQ(std::memcmp(&one, &marked, sizeof marked), 0);
    NX_GetNoteItem(-1, nullptr, 0);
}

TEST_F(EngineTimeFollowingTest, PositionsOfNegativeTimesAndClocksAreTheStoredPair) {
    Load(Song(8));
    int x = 77, y = 77;
    // The outputs start at 77, so reading 0 afterwards proves that the call wrote them.
    NX_TimeToPos(-5, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    x = y = 77;
    NX_ClockToPos(-5, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    NX_TimeToPos(3000, &x, &y);
    int cx = 0, cy = 0;
    NX_ClockToPos(2880, &cx, &cy);
    EXPECT_GT(x, 0);
    EXPECT_LE(x, notarix::Engine()->Staff()->layout.totalWidth);
}

TEST_F(EngineTimeFollowingTest, HighlightAreasOfChordsAndRests) {
    Load(Song(8, {60, 64, 67}));
    NX_UpdateTime(0, nullptr, nullptr);
    int count = -1;
    int noteCount = 0;
    // 500 ms is inside the first measure. The three keys share one line of the score, so they give
    // one area and not three.
    const WipeAreaTable* table = NX_GetCurWipeArea(500, &count, &noteCount, nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(table->kind[0], 1);
    EXPECT_LT(table->top[0], table->bottom[0]);
    EXPECT_LT(table->left[0], table->right[0]);
    const int chordHeight = table->bottom[0] - table->top[0];
    // The area runs from the highest to the lowest head of the chord, half a step around them:
    // the records the host finds under it are the three heads.
    const int n = NX_GetScorePage();
    std::vector<NoteItem> page(n);
    NX_GetNoteItem(-n, page.data(), 0);
    std::vector<int> heads;
    int highest = INT32_MAX, lowest = INT32_MIN;
    for (int i = 0; i < n; ++i) {
        const NoteItem& item = page[i];
        // Keeps the glyph records that belong to the chord keys; the asserted size of 3 below
        // shows that the filter catches the heads and nothing else.
        if (item.kind != kNoteItemGlyph || item.id1 != 0 || item.value != 0) continue;
        if (item.id2 != 60 && item.id2 != 64 && item.id2 != 67) continue;
        heads.push_back(i);
        const int y = item.y[0];
        // Screen y grows downwards, so the highest head has the smallest y.
        highest = std::min(highest, y);
        lowest = std::max(lowest, y);
    }
    ASSERT_EQ(heads.size(), 3u);
    const int step = notarix::Engine()->Staff()->layout.staffFontSize;
    EXPECT_GE(chordHeight, lowest - highest);
    // The area may exceed the span of the heads by half a step above and half below, one step in
    // all, plus 2 pixels of tolerance.
    EXPECT_LE(chordHeight, lowest - highest + step + 2);
    int found = 0;
    const int* indices = NX_GetPlayNoteList(500, &found, nullptr, nullptr);
    ASSERT_NE(indices, nullptr);
    const std::vector<int> under(indices, indices + found);
    // The list holds indices into the page records, so they can be compared directly with the
    // positions collected from the copied page.
    for (int head : heads) EXPECT_NE(std::find(under.begin(), under.end(), head), under.end()) << head;

    // The rest of the second measure gives nothing.
    table = NX_GetCurWipeArea(2500, &count, nullptr, nullptr);
    // A rest still returns the table, with a count of 0. A null result is kept for times below
    // zero, as checked further down.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(count, 0);

    // A single note (measure 3) is lower than the chord's area.
    table = NX_GetCurWipeArea(4500, &count, nullptr, nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_LT(table->bottom[0] - table->top[0], chordHeight);

    // Preset to -1, so that the 0 below shows the count is written even when no table is returned.
    count = -1;
    EXPECT_EQ(NX_GetCurWipeArea(-1, &count, nullptr, nullptr), nullptr);
    EXPECT_EQ(count, 0);

    // A hidden line gives nothing either.
    CKScoreTrack* track = notarix::Engine()->Staff()->VisibleTrack(0);
    // The flag is set on the line without a new layout or render, so the area query has to look at
    // the line's current flags.
    track->GetNoteLine(track->FindNoteLineAtTime(0, 0, true), 0)->flags |= 0x400;
    ASSERT_NE(NX_GetCurWipeArea(500, &count, nullptr, nullptr), nullptr);
    EXPECT_EQ(count, 0);

    found = -1;
    NX_GetPlayNoteList(500, &found, nullptr, nullptr);
    EXPECT_GE(found, 0);
    EXPECT_LE(found, 64);
}

TEST_F(EngineTimeFollowingTest, AreasBeyondTheTableAreDropped) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(2 * 1920);
    // One note per track, held for two measures, so that all 24 sound at 500 ms. MIDI has 16
    // channels, so tracks 16 to 23 reuse channels 0 to 7, with keys of their own.
    for (int t = 0; t < 24; ++t)
        b.Track().Name("Part" + std::to_string(t)).NoteOn(0, t % 16, 48 + t, 100).NoteOff(2 * 1920, t % 16, 48 + t);
    Load(b.WriteTempFile("crowd"));
    ASSERT_TRUE(NX_SetStaffViewMode(19, true));
    // Each visible track would add one area; fewer than 24 of them might leave the table unfilled
    // and the limit untested.
    ASSERT_GE(NX_GetVisibleTrackCnt(), 24);
    NX_UpdateTime(0, nullptr, nullptr);
    int count = 0;
    const WipeAreaTable* table = NX_GetCurWipeArea(500, &count, nullptr, nullptr);
    ASSERT_NE(table, nullptr);
    // The count stops at the capacity of the table, so a host can loop up to it without leaving
    // the arrays.
    EXPECT_EQ(count, NX_WIPE_AREAS);
    for (int i = 0; i < count; ++i) EXPECT_EQ(table->kind[i], 1);
}

TEST_F(EngineTimeFollowingTest, CountsAndCopiesOfARenderedPageNeedNoManagerLock) {
    Load(Song(8));
    NX_UpdateTime(0, nullptr, nullptr);
    // Two signals order the threads: held says that the lock is taken, release lets the holder
    // give it up.
    std::promise<void> held, release;
    std::thread holder([&] {
        ISync& lock = notarix::Engine()->ManagerLock();
        lock.Enter();
        held.set_value();
        release.get_future().wait();
        lock.Leave();
    });
    // Without this wait the copy could run before the lock is taken and pass without proving
    // anything.
    held.get_future().wait();
    auto copy = std::async(std::launch::async, [] {
        const int n = NX_GetScorePage();
        std::vector<NoteItem> items(n > 0 ? n : 1);
        NX_GetNoteItem(-n, items.data(), 0);
        NX_GetScoreWipe();
        return n;
    });
    // If one of the page calls waited for the manager lock, the copy could not finish while the
    // holder keeps it, and the wait would time out.
    const bool done = copy.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Released and joined before the result is checked. A blocked copy can then finish, so a
    // failure shows as a failed expectation and not as a hang in get() or in the future's
    // destructor.
    release.set_value();
    holder.join();
    EXPECT_TRUE(done);
    EXPECT_GT(copy.get(), 0);
}

TEST_F(EngineTimeFollowingTest, OddViewSizesAndTimesAreSurvived) {
    Load(Song(8));
    const struct {
        int width, height;
    } sizes[] = {{0, 0}, {-5, -5}, {1, 1}, {40, 3000}, {6000, 200}, {1024, 720}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        EXPECT_GE(NX_ResizeStaff(size.width, size.height), 0);
        // The times straddle the first bar line (1999, 2000) and the end of the song (15999,
        // 16000). The last, over a thousand million, leaves little room before an int overflows
        // when it is scaled.
        for (int t : {0, 1999, 2000, 15999, 16000, 1 << 30}) {
            int x = 0, y = 0;
            EXPECT_GE(NX_UpdateTime(t, &x, &y), 0);
            int count = 0;
            NX_GetCurWipeArea(t, &count, nullptr, nullptr);
            EXPECT_GE(count, 0);
            EXPECT_LE(count, NX_WIPE_AREAS);
        }
        PageInfo info{};
        NX_GetPageInfo(&info);
        // The last time of the loop is far past the end, so the current measure must be the eighth
        // whatever the view size.
        EXPECT_EQ(info.currentPart, 7);
    }
}

TEST_F(EngineTimeFollowingTest, GraceNotesWidenTheAreaToTheLeftAndPullItsRightEdge) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(4 * 1920);
    auto& melody = b.Track().Name("Melody");
    for (int q = 0; q < 16; ++q) melody.NoteOn(0, 0, 72, 100).NoteOff(480, 0, 72);
    Load(b.WriteTempFile("quarters"));
    NX_UpdateTime(0, nullptr, nullptr);
    // Returns the two edges by value, so the plain pair stays as measured while later queries run.
    const auto area = [] {
        int count = 0;
        const WipeAreaTable* t = NX_GetCurWipeArea(750, &count, nullptr, nullptr);  // the second quarter
        EXPECT_EQ(count, 1);
        return std::make_pair(t->left[0], t->right[0]);
    };
    const auto plain = area();
    CKMidiEditor& staff = *notarix::Engine()->Staff();
    CKScoreTrack* track = staff.VisibleTrack(0);
    // Tick 480 is 500 ms, the start of the second quarter that the query at 750 ms falls into;
    // index + 1 is the third quarter.
    const int index = track->FindNoteLineAtTime(480, 0, true);
    CKScoreNoteLine* line = track->GetNoteLine(index, 0);
    CKScoreNoteLine* next = track->GetNoteLine(index + 1, 0);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(next, nullptr);
    const int ls = track->GetLineSpace();
    // The cast cuts the fraction: a size of 7 would give 10, not 10.5.
    const int step = static_cast<int>(1.5 * staff.layout.staffSizeCopy1);
    const struct {
        int graces, nextGraces;
    } cases[] = {{1, 0}, {3, 0}, {0, 2}, {2, 1}};
    for (const auto& c : cases) {
        // The counts are set by hand and nothing is laid out again, so the notes keep their places
        // and a moved edge comes from the grace counts alone.
        line->graceCount = c.graces;
        line->firstGrace = -1;
        next->graceCount = c.nextGraces;
        next->firstGrace = -1;
        const auto got = area();
        // The line's own graces move the left edge by half a line space plus one step each, and
        // those of the next line pull in the right edge. With {2, 1} the left moves by ls / 2 + 2
        // * step and the right by ls / 2 + step; with no graces the half space is dropped too.
        EXPECT_EQ(got.first, plain.first - (c.graces ? ls / 2 + c.graces * step : 0)) << c.graces;
        EXPECT_EQ(got.second, plain.second - (c.nextGraces ? ls / 2 + c.nextGraces * step : 0)) << c.nextGraces;
    }
}

TEST_F(EngineTimeFollowingTest, TheDemoSongFollowsMeasureByMeasure) {
    const std::string path = testsupport::TempPath("demo") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::BuildDemoSong()));
    Load(path);
    ASSERT_GT(NX_ResizeStaff(1024, 720), 0);
    int count = 0;
    const ScorePartInfo* parts = NX_GetScorePartInfos(&count);
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(count, NX_GetPartCount());
    std::vector<NoteItem> items;
    for (int i = 0; i < count; ++i) {
        int x = -1, y = -1;
        const int n = NX_UpdateTime(parts[i].startTime, &x, &y);
        // The start of a measure belongs to that measure and not to the one ending there, so the
        // mapping from index to time and back must be exact.
        EXPECT_EQ(NX_TimeToPartNo(parts[i].startTime), i);
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 1024);
        // 0 means the measure lies in the system already current, so there is no new page to copy
        // and items keeps the last one.
        if (n == 0) continue;
        items.resize(n);
        NX_GetNoteItem(-n, items.data(), 0);
    }
    EXPECT_FALSE(items.empty());
}

TEST_F(EngineTimeFollowingTest, PageQueriesAfterALoad) {
    Load(Song(8));
    NX_UpdateTime(0, nullptr, nullptr);
    EXPECT_GT(NX_GetSliderHeight(), 0);
    EXPECT_GT(NX_GetCourseCnt(), 0);
    EXPECT_GT(NX_GetStavesSpace(), 0);
    int channel = -9;
    EXPECT_GE(NX_GetFirstTrackPosY(&channel), 0);
    EXPECT_EQ(channel, 0);
    // The second measure holds nothing but a rest and still counts among the eight.
    EXPECT_EQ(NX_GetVisiblePartCount(), 8);
    FontInfo fonts{};
    NX_GetFontInfo(&fonts);
    EXPECT_GT(fonts.notationSize, 0);
    EXPECT_GT(fonts.lyricSize, 0);
}

}  // namespace

namespace {

// After a quarter, notes of a measure and a half: every bar line is crossed by a tied note.
std::string TiedSong(int measures) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(static_cast<uint32_t>(1920 * measures));
    auto& melody = b.Track().Name("Melody").NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60);
    // Each note lasts six quarters, so starts fall at 480, 3360, 6240 and so on, never on a
    // multiple of 1920. The keys cycle through 67, 68 and 69, so neighbours differ in pitch. A
    // note that would pass the end is left out: with 24 measures the last one stops at tick 43680.
    for (int tick = 480; tick + 2880 <= 1920 * measures; tick += 2880)
        melody.NoteOn(0, 0, 67 + tick / 2880 % 3, 100).NoteOff(2880, 0, 67 + tick / 2880 % 3);
    return b.WriteTempFile("tied");
}

// Adds a song whose notes cross system breaks, with helpers to find a measure or line and to read
// the areas as a list. Tests call RenderSecondSystem first and work relative to the measure it
// returns.
class EngineHighlightRangeTest : public EngineTimeFollowingTest {
protected:
    // Renders the page at the start of the second system; its first measure is returned.
    int RenderSecondSystem() {
        Load(TiedSong(24));
        NX_ResizeStaff(1024, 720);
        const CKScoreTrack* track = Track();
        EXPECT_GE(track->systemStarts.size(), 2u);
        // A fatal assertion cannot be used in a function that returns a value, so failure is
        // reported as -1; callers assert a result above 0, which a second system always exceeds.
        if (track->systemStarts.size() < 2) return -1;
        const int s = track->systemStarts[1];
        NX_UpdateTime(NX_GetTimePosOfPart(s), nullptr, nullptr);
        NX_GetScorePage();
        EXPECT_GE(notarix::Engine()->Staff()->courses.size(), 2u);
        return s;
    }
    static CKScoreTrack* Track() { return notarix::Engine()->Staff()->VisibleTrack(0); }
    static const CKScorePart& Measure(int visible) { return *Track()->GetVisiblePart(visible); }
    // The index of the voice-0 line that sounds at a tick.
    static int LineAt(int tick) { return Track()->FindNoteLineAtTime(tick, 0, true); }
    struct Area {
        int left, top, right, bottom, kind;
    };
    // Turns the table's parallel arrays into one record per area, in table order. A null table
    // gives an empty list.
    static std::vector<Area> Areas(int timeMs) {
        int count = 0;
        const WipeAreaTable* t = NX_GetCurWipeArea(timeMs, &count, nullptr, nullptr);
        std::vector<Area> out;
        for (int i = 0; t != nullptr && i < count; ++i)
            out.push_back({t->left[i], t->top[i], t->right[i], t->bottom[i], t->kind[i]});
        return out;
    }
};

TEST_F(EngineHighlightRangeTest, ATiedNoteOverTwoLinesLightsEachLine) {
    const int s = RenderSecondSystem();
    ASSERT_GT(s, 0);
    const int tick = s * 1920;
    const CKScoreNoteLine* line = Track()->GetNoteLine(LineAt(tick), 0);
    ASSERT_NE(line, nullptr);
    // The note sounding at the bar line began in the measure before, so it is written as several
    // tied lines; with one line alone there would be no break to light across.
    ASSERT_GT(line->tieCount, 1);
    // 10 ms after the break, so the time lies in the second system while the chain began in the
    // first.
    const std::vector<Area> areas = Areas(NX_GetTimePosOfPart(s) + 10);
    ASSERT_EQ(areas.size(), 2u);
    const CKScorePart& lastOfFirst = Measure(s - 1);
    const CKScorePart& firstOfSecond = Measure(s);
    // The first line runs from the note to the end of its system, the second from the start of
    // its system to the end of the chain.
    EXPECT_EQ(areas[0].kind, 1);
    EXPECT_LT(areas[0].left, areas[0].right);
    EXPECT_EQ(areas[0].right, lastOfFirst.x + lastOfFirst.width);
    EXPECT_EQ(areas[1].left, firstOfSecond.x);
    EXPECT_LT(areas[1].left, areas[1].right);
    // Relies on the chain ending inside this measure. With s = 4, the note from tick 6240 to 9120
    // crosses the bar at 7680 and stops before the next one at 9600.
    EXPECT_LT(areas[1].right, firstOfSecond.x + firstOfSecond.width);
    EXPECT_GE(areas[1].top, areas[0].bottom);
    EXPECT_EQ(areas[1].bottom - areas[1].top, areas[0].bottom - areas[0].top);
}

TEST_F(EngineHighlightRangeTest, ASyllableAddsItsAreaUnderTheStaff) {
    const int s = RenderSecondSystem();
    ASSERT_GT(s, 0);
    const int tick = (s + 2) * 1920 + 960;
    CKScoreNoteLine* line = Track()->GetNoteLine(LineAt(tick), 0);
    ASSERT_NE(line, nullptr);
    line->hasLyric = 1;
    // Stands in for what drawing a lyric would store: the left and right x of the syllable, keyed
    // by the line's serial. The area must return exactly these two values.
    DrawStateOf(*Track())->syllables[line->serial] = {300, 340};
    const int time = NX_ConvertClockToTime(tick);
    std::vector<Area> areas = Areas(time);
    ASSERT_FALSE(areas.empty());
    // The lyric area comes after the note areas in the table, so it is the last one.
    const Area& lyric = areas.back();
    EXPECT_EQ(lyric.kind, 2);
    EXPECT_EQ(lyric.left, 300);
    EXPECT_EQ(lyric.right, 340);
    const CKScorePart& measure = Measure(s + 2);
    // The lyric band fills the space between the bottom of the staff area and the bottom of the
    // track, both measured from the row's own shift.
    EXPECT_EQ(lyric.top, measure.yShift + Track()->GetStaffAreaHeight(&measure));
    EXPECT_EQ(lyric.bottom, measure.yShift + Track()->GetHeight());
    EXPECT_LE(areas.front().bottom, lyric.top);

    // Not with view style 2, nor before the drawing stored the syllable's x.
    NX_SetViewStyle(2);
    NX_GetScorePage();
    for (const Area& a : Areas(time)) EXPECT_NE(a.kind, 2);
    NX_SetViewStyle(0);
    NX_GetScorePage();
    // The line is looked up and marked again in case the two style changes replaced it. The erased
    // syllable entry is then the one thing that keeps the lyric area away.
    line = Track()->GetNoteLine(LineAt(tick), 0);
    line->hasLyric = 1;
    DrawStateOf(*Track())->syllables.erase(line->serial);
    for (const Area& a : Areas(time)) EXPECT_NE(a.kind, 2);
}

TEST_F(EngineHighlightRangeTest, AMelismaOverTwoLinesLightsTheSyllableAndItsContinuation) {
    const int s = RenderSecondSystem();
    ASSERT_GT(s, 0);
    const int first = LineAt((s - 1) * 1920 + 10);
    const int last = LineAt(s * 1920 + 1000);
    ASSERT_LT(first, last);
    auto& lines = Track()->noteLines[0];
    // All lines of the melisma carry the same first and last index, so a query on a later line can
    // find its way back to the syllable.
    for (int i = first; i <= last; ++i) {
        lines[i]->melismaFirst = first;
        lines[i]->melismaLast = last;
    }
    lines[first]->hasLyric = 1;
    const CKScorePart& lastOfFirst = Measure(s - 1);
    const int syllableX = lastOfFirst.x + 4;
    DrawStateOf(*Track())->syllables[lines[first]->serial] = {syllableX, syllableX + 30};

    std::vector<Area> lyric;
    // Asks at the last line, which has no syllable itself; the lyric areas must come from the
    // first line, one system earlier.
    for (const Area& a : Areas(NX_ConvertClockToTime(s * 1920 + 1000)))
        if (a.kind == 2) lyric.push_back(a);
    ASSERT_EQ(lyric.size(), 2u);
    EXPECT_EQ(lyric[0].left, syllableX);
    // The syllable was stored as 30 wide, but its area runs on to the end of the system because
    // the melisma continues past the break.
    EXPECT_EQ(lyric[0].right, lastOfFirst.x + lastOfFirst.width);
    const CKScorePart& firstOfSecond = Measure(s);
    EXPECT_EQ(lyric[1].left, firstOfSecond.x);
    EXPECT_GT(lyric[1].right, firstOfSecond.x);
    EXPECT_GT(lyric[1].top, lyric[0].bottom);
}

}  // namespace

namespace {

TEST_F(EngineTimeFollowingTest, TheRapChordUnderThePlayTimeGetsItsArea) {
    SmfBuilder b;
    b.Division(480);
    auto& conductor = b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    // The markers carry delta ticks, so the chords begin at 0, 2000 and 4000 ms. The fourth
    // measure has no marker of its own.
    conductor.Marker(0, "C").Marker(1920, "G7").Marker(1920, "Am").EndOfTrack(4 * 1920);
    auto& rap = b.Track().Name("RAP1");
    for (int m = 0; m < 4; ++m) rap.NoteOn(0, 0, 60 + m, 100).NoteOff(1920, 0, 60 + m);
    Load(b.WriteTempFile("rap_chords"));
    ASSERT_NE(notarix::Engine()->Staff()->FirstRapTrack(), nullptr);
    NX_UpdateTime(0, nullptr, nullptr);
    const struct {
        int time;
        // Whether a chord area is expected: the first three times fall 100 ms into a marked
        // measure, while 7900 is late in the fourth measure, where no chord is lit.
        bool chord;
    } cases[] = {{100, true}, {2100, true}, {4100, true}, {7900, false}};
    for (const auto& c : cases) {
        const int index = notarix::Engine()->Staff()->RapTrackWipe(c.time);
        int count = 0;
        const WipeAreaTable* t = NX_GetCurWipeArea(c.time, &count, nullptr, nullptr);
        ASSERT_NE(t, nullptr) << c.time;
        int chordAreas = 0;
        for (int i = 0; i < count; ++i) {
            // The table also holds the area of the sounding note, so entries of other kinds are
            // passed over.
            if (t->kind[i] != 0) continue;
            ++chordAreas;
            EXPECT_LT(t->left[i], t->right[i]);
            EXPECT_LT(t->top[i], t->bottom[i]);
        }
        EXPECT_EQ(chordAreas, c.chord ? 1 : 0) << c.time;
        // The engine's own lookup must agree with the table: an index of 0 or more exactly when a
        // chord area is given.
        EXPECT_EQ(index >= 0, c.chord) << c.time;
    }
}

}  // namespace
