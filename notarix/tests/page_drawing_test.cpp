/*
 * Checks which systems a staff puts on a page for a given time, and which records drawing leaves
 * in the item lists. Each test calls Make first, since staff and track are null until then, and
 * then either sets the system starts by hand or has RelayoutStaff compute them for a 1262 x 695
 * view. Drawing goes through DrawPage for a whole page, or DrawSystem and DrawGlyph for a part of
 * one. The tests read the resulting records back by kind, value, text and tags, and compare them
 * with positions and counts taken from the track.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/relayout.h"
#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/track_drawing.h"
#include "score/score_part.h"
#include "tests/support/layout_fixture.h"

namespace {

using testsupport::FirstTrack;

// Turns a measure index into a time: four beats of 500 ms. Adding half of it aims at the middle of
// a measure, away from the bar lines, so measure 3 is looked up at 7000.
constexpr int kMeasureMs = 2000;  // 4/4 at 120 BPM

class PageDrawingTest : public ::testing::Test {
protected:
    // Builds the song and fills each part with the same two notes. The track pointer refers into
    // the song that staff owns, so another Make would replace both.
    void Make(int measures) {
        testsupport::SmallSongOptions options;
        options.measures = measures;
        staff = testsupport::MakeSmallSong(options);
        scope.Use(*staff);
        track = FirstTrack(*staff);
        testsupport::FillAllParts(*track, {{0, 240, 6}, {240, 240, 6}});
        testsupport::ShowAll(*staff);
    }
    // One measure per system, three systems per page.
    void OneMeasurePerSystem(int systems) {
        // System s starts at measure s, so system and measure numbers are equal in the tests that
        // use this. The visible part count is cut to the same number, which leaves later measures
        // of the song outside.
        track->systemStarts.clear();
        for (int s = 0; s < systems; ++s) track->systemStarts.push_back(s);
        staff->layout.visiblePartCount = systems;
        staff->layout.coursesPerPage = 3;
    }
    // The pointers refer to the list's own items: use them before the list is drawn into again or
    // goes out of scope.
    std::vector<const NoteItem*> Records(const NoteItemList& list, int kind, int value) const {
        std::vector<const NoteItem*> out;
        for (size_t i = 0; i < list.Count(); ++i)
            if (list.Item(i).kind == kind && list.Item(i).value == value) out.push_back(&list.Item(i));
        return out;
    }
    // Declared before staff, so it is destroyed after it and outlives the song it was given.
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
};

// A system keeps the slot given by its number modulo 3, while the other slots hold neighbours from
// before or after. At measure 3 the top slot has 3 and the middle 4, but the bottom still shows 2.
// At measure 5, in the bottom slot, the top has already moved on to 6. At measure 6 the middle
// slot names 7, although the systems end at 6.
TEST_F(PageDrawingTest, FindPageRollsThePage) {
    Make(8);
    OneMeasurePerSystem(7);
    const struct {
        int measure;
        std::vector<int> courses;
    } cases[] = {
        {3, {3, 4, 2}},
        {5, {6, 4, 5}},
        {4, {3, 4, 5}},
        {0, {0, 1, 2}},
        {6, {6, 7, 5}},
    };
    for (const auto& c : cases) {
        staff->FindPage(c.measure * kMeasureMs + kMeasureMs / 2);
        EXPECT_EQ(staff->courses, c.courses) << "measure " << c.measure;
    }
}

TEST_F(PageDrawingTest, FindPageOutsideTheMeasuresLeavesNoCourses) {
    Make(8);
    OneMeasurePerSystem(7);
    // 14100 lies in measure 7, past the seven measures that have systems.
    staff->FindPage(7 * kMeasureMs + 100);
    EXPECT_TRUE(staff->courses.empty());
    // The time asked for next lies in measure 1, which has a system, so here the empty result
    // comes from the page having room for no courses.
    staff->layout.coursesPerPage = 0;
    staff->FindPage(kMeasureMs);
    EXPECT_TRUE(staff->courses.empty());
}

TEST_F(PageDrawingTest, DrawGlyphCentresInABoxAndOnItsMiddleLine) {
    NoteItemList list;
    scope.Use(list);
    FontHolder font;
    LOGFONTA logFont{};
    logFont.height = 31;
    font.SetLogFont(&logFont);
    list.font = &font;
    const TextExtentSize size = DrawGlyph(&list, 100, 200, u'A', 30);
    // The glyph is 10 wide, so in a box of 30 it starts at 100 + (30 - 10) / 2 = 110. Vertically
    // it is raised by half the font height of 31, rounded up to 16.
    EXPECT_EQ(size.width, 10);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(int{list.Item(0).x[0]}, 110);
    EXPECT_EQ(int{list.Item(0).y[0]}, 200 - 16);
    // A box width of 0 leaves x as given, and the explicit size of 40 takes the place of the
    // font's height: 200 - 40 / 2 = 180.
    DrawGlyph(&list, 100, 200, u'A', 0, 40);
    EXPECT_EQ(int{list.Item(1).x[0]}, 100);
    EXPECT_EQ(int{list.Item(1).y[0]}, 180);
}

TEST_F(PageDrawingTest, StaffLinesByTrackKind) {
    Make(8);
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    const struct {
        uint32_t flags;
        size_t lines;
    } cases[] = {{0, 5}, {CKBaseTrack::kGuitarTab, 6}, {CKBaseTrack::kUkuleleTab, 4}};
    for (const auto& c : cases) {
        // The cases share one track, so the bits of the mask are cleared before a case sets its
        // own.
        track->flags = (track->flags & ~0x1800u) | c.flags;
        staff->layout.lineThickness = 0;
        NoteItemList list;
        scope.Use(list);
        track->DrawSystem(&list, &staff->layout, 0, 0, 1, false);
        // Staff lines are the beam records with value 5; their number tells the kinds of staff
        // apart.
        const auto lines = Records(list, kNoteItemBeam, 5);
        ASSERT_EQ(lines.size(), c.lines);
        for (const NoteItem* line : lines) EXPECT_EQ(int{line->lineWidth}, 1);
        EXPECT_EQ(int{lines[1]->y[0] - lines[0]->y[0]}, track->GetLineSpace());
    }
}

TEST_F(PageDrawingTest, TabSignOnlyInTheFirstSystem) {
    Make(8);
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    track->flags |= CKBaseTrack::kGuitarTab;
    const char16_t tab = SymbolGlyphTable[0][8];
    for (int firstPart : {0, 1}) {
        NoteItemList list;
        scope.Use(list);
        list.font = &staff->layout.fonts[0];
        track->DrawSystem(&list, &staff->layout, 0, firstPart, 1, false);
        int found = 0;
        // Counted rather than merely found, so a sign drawn twice in the first system fails too.
        for (size_t i = 0; i < list.Count(); ++i) found += list.Item(i).text[0] == tab;
        EXPECT_EQ(found, firstPart == 0 ? 1 : 0);
    }
}

TEST_F(PageDrawingTest, AllaBreveReplacesTheClef) {
    Make(8);
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    CKScorePart* first = track->GetVisiblePart(0);
    // Both the part's own time signature and the shown one are set to 2/2, so the two agree.
    first->timeSig[0] = first->shownTimeSig[0] = 2;
    first->timeSig[1] = first->shownTimeSig[1] = 2;
    NoteItemList list;
    scope.Use(list);
    list.font = &staff->layout.fonts[0];
    track->DrawSystem(&list, &staff->layout, 0, 0, 1, false);
    const int top = track->SystemStaffTop(&staff->layout, 0);
    bool allaBreve = false, clef = false;
    for (size_t i = 0; i < list.Count(); ++i) {
        const NoteItem& item = list.Item(i);
        if (item.text[0] == SymbolGlyphTable[2][6]) {
            allaBreve = true;
            // Two line spaces below the top is the middle of the five lines. The record stands
            // half the font height above it, rounded to the nearest whole number: a height of 31
            // gives 16.
            const int half = static_cast<int>(staff->layout.fonts[0].Font()->height / 2.0 + 0.5);
            EXPECT_EQ(int{item.y[0]}, top + 2 * track->GetLineSpace() - half);
        }
        clef = clef || item.text[0] == SymbolGlyphTable[0][3];
    }
    // Without this the position check in the loop could be passed over unnoticed when no such
    // glyph is drawn.
    EXPECT_TRUE(allaBreve);
    EXPECT_FALSE(clef);
}

TEST_F(PageDrawingTest, DrawPageDrawsTheCoursesOfThePage) {
    Make(8);
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    NoteItemList page, wipe;
    scope.Use(page);
    scope.Use(wipe);
    ItemBox rect{};
    ASSERT_EQ(staff->DrawPage(kMeasureMs / 2, &page, &wipe, nullptr, &rect), 1);
    EXPECT_EQ(rect.right, 1262);
    EXPECT_EQ(rect.bottom, 695);
    size_t drawn = 0;
    // Courses can name systems past the last one. Those draw nothing, so only existing systems
    // count towards the five lines each.
    for (int s : staff->courses) drawn += s < static_cast<int>(track->systemStarts.size());
    EXPECT_EQ(Records(page, kNoteItemBeam, 5).size(), 5 * drawn);
    EXPECT_EQ(staff->DrawPage(0, nullptr, nullptr, nullptr, nullptr), 0);
    // The song ends at 16000, far before this time. The call still succeeds, but it leaves no
    // courses and no records of the page drawn before.
    ASSERT_EQ(staff->DrawPage(100 * kMeasureMs, &page, &wipe, nullptr, &rect), 1);
    EXPECT_TRUE(staff->courses.empty());
    EXPECT_EQ(page.Count(), 0u);
}

TEST_F(PageDrawingTest, RecordTracksWithOverwritePlayAreOnlyRemoved) {
    Make(8);
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    NoteItemList page, wipe;
    scope.Use(page);
    scope.Use(wipe);
    ASSERT_EQ(staff->DrawPage(kMeasureMs / 2, &page, &wipe, nullptr, nullptr), 1);
    size_t ownTagged = 0;
    for (size_t i = 0; i < page.Count(); ++i) ownTagged += page.Item(i).tag1 == 0 && page.Item(i).tag2 == 0;
    // With nothing to remove, the count compared below would prove nothing.
    ASSERT_GT(ownTagged, 0u);
    const size_t before = page.Count();
    staff->recordTrackCount = 1;
    staff->overwritePlay = 1;
    staff->DrawRecordTracks(&page, 0, 0, kMeasureMs / 2);
    // The count falls by exactly the records with both tags 0, so the call adds none of its own
    // while overwritePlay is set.
    EXPECT_EQ(page.Count(), before - ownTagged);
    for (size_t i = 0; i < page.Count(); ++i)
        EXPECT_FALSE(page.Item(i).tag1 == 0 && page.Item(i).tag2 == 0);
}

// Measure numbers are counted on from page to page; any page order gives the rescanned numbers.
TEST_F(PageDrawingTest, MeasureNumbersMatchARescanInAnyPageOrder) {
    Make(80);
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    staff->layout.showAllPartNumbers = 1;
    // Gives three measures an explicit repeat count, one positive, one zero and one negative, so
    // that the numbering meets each sign.
    for (const auto& [visible, count] : {std::pair{3, 3}, {10, 0}, {17, -1}}) {
        CKScorePart* part = track->GetVisiblePart(visible);
        part->barFlags |= CKScorePart::kExplicitRepeatCount;
        part->repeatCount = count;
    }
    const int systems = static_cast<int>(track->systemStarts.size());
    const int perPage = staff->layout.coursesPerPage;
    // More than two pages are needed for going forwards, going backwards and jumping to differ.
    ASSERT_GT(systems, 2 * perPage);
    std::vector<int> order;
    for (int s = 0; s < systems; s += perPage) order.push_back(s);
    // Visits the pages forwards, then backwards, then jumps. With page starts 0, 3, 6, 9 the order
    // is 0, 3, 6, 9, 9, 6, 3, 0, and finally the entry at 8 / 4 = 2, which is 6. The last page is
    // thus drawn twice running.
    for (int k = static_cast<int>(order.size()) - 1; k >= 0; --k) order.push_back(order[k]);
    order.push_back(order[order.size() / 4]);
    int numbered = 0;
    for (int system : order) {
        const int time = track->GetSystemStart(system) * kMeasureMs + kMeasureMs / 2;
        NoteItemList page, wipe;
        scope.Use(page);
        scope.Use(wipe);
        ASSERT_EQ(staff->DrawPage(time, &page, &wipe, nullptr, nullptr), 1);
        for (size_t i = 0; i < page.Count(); ++i) {
            const NoteItem& item = page.Item(i);
            // Texts with a negative tag1 name no measure and are passed over.
            if (item.kind != kNoteItemText || item.tag1 < 0) continue;
            // Copies up to the first zero, or the whole array if there is none. Narrowing each
            // unit to char loses nothing for digits.
            const std::string text(std::begin(item.text), std::find(std::begin(item.text), std::end(item.text), 0));
            // The expected number is counted afresh for the measure, independent of the pages
            // drawn before.
            EXPECT_EQ(text, std::to_string(1 + track->CountFirstEndingParts(item.tag1)))
                << "measure " << item.tag1 << ", page at system " << system;
            ++numbered;
        }
    }
    EXPECT_GT(numbered, systems);
}

// The grade page: the strip of the time's system with a number on every measure; the second
// row (the third list) holds the notes alone, without staff furniture.
TEST_F(PageDrawingTest, GradePageNumbersEveryMeasure) {
    Make(8);
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    staff->layout.gradeViewMode = 1;
    // Both the mode and the layout flag are set before the grade page is drawn.
    staff->layout.layoutFlags |= StaffLayout::kGradeView;
    NoteItemList page, wipe, third;
    scope.Use(page);
    scope.Use(wipe);
    scope.Use(third);
    const int measure = 6;
    ItemBox rect{};
    ASSERT_EQ(staff->DrawPage(measure * kMeasureMs + 10, &page, &wipe, &third, &rect), 1);
    const int system = track->GetSystemOfPart(measure);
    ASSERT_EQ(staff->courses, std::vector<int>{system});
    const int first = track->GetSystemStart(system);
    // The system's end is held to the last visible measure, as the final system may reach further.
    const int last = std::min(track->GetSystemEndPart(first), static_cast<int>(track->visibleParts.size()) - 1);
    EXPECT_EQ(staff->layout.pagePartRange[2], first);
    EXPECT_EQ(staff->layout.pagePartRange[3], last);
    std::vector<int> numbered;
    for (size_t i = 0; i < page.Count(); ++i)
        if (page.Item(i).kind == kNoteItemText) numbered.push_back(page.Item(i).tag1);
    std::vector<int> expected;
    for (int m = first; m <= last; ++m) expected.push_back(m);
    // Comparing whole lists also checks the order, that no number appears twice and that the page
    // has no other text.
    EXPECT_EQ(numbered, expected);
    EXPECT_EQ(Records(page, kNoteItemBeam, 5).size(), 5u);
    EXPECT_TRUE(Records(third, kNoteItemBeam, 5).empty());
    EXPECT_EQ(staff->DrawPage(0, &page, &wipe, &third, &rect), 1);
    // The same call that succeeded in mode 1 must answer 0 in mode 2.
    staff->layout.gradeViewMode = 2;
    EXPECT_EQ(staff->DrawPage(0, &page, &wipe, &third, &rect), 0);
}

TEST_F(PageDrawingTest, PositionsWithoutAShownTrackAreZero) {
    Make(2);
    staff->SetVisibleTracks(nullptr, 0);
    // Starts away from zero, and is reset before the second call, so the checks show that each
    // call writes the zeros itself.
    ItemPoint pos{5, 5};
    staff->ClockToPos(100, &pos);
    EXPECT_EQ(pos.x, 0);
    EXPECT_EQ(pos.y, 0);
    pos = {5, 5};
    staff->TimeToPos(100, &pos);
    EXPECT_EQ(pos.x, 0);
    EXPECT_EQ(pos.y, 0);
}

}  // namespace
