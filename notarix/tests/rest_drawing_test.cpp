/*
 * Checks where and how DrawRest puts a rest on the staff: its height beside another voice, its
 * dots, the whole-measure and multi-measure forms, the tablature colour, and the hymn setting that
 * leaves it out. A test adds lines to the fixture's measure, runs Layout for the positions, sets
 * by hand the state it is about, and calls DrawRest, which writes records to the shared list. The
 * records are then read back by kind. Tests that draw more than once clear the list in between, so
 * that counts speak for one drawing.
 */
#include <utility>

#include "engine/settings.h"
#include "layout/track_draw_state.h"
#include "midi/text_encoding.h"
#include "note_drawing_fixture.h"
#include "notarix.h"
#include "score/score_marks.h"
#include "tests/support/fixture_index.h"

namespace {

using notetest::Rec;
using notetest::Records;

class RestDrawingTest : public notetest::NoteDrawingTest {
protected:
    // Picks the rests out of the drawn glyphs by the record value 4, so other glyphs, dots, beams
    // and texts in the list do not count.
    std::vector<Rec> Rests() const {
        std::vector<Rec> out;
        for (const Rec& r : Records(list, kNoteItemGlyph))
            if (r.value == 4) out.push_back(r);
        return out;
    }
};

// Each voice's rest leaves the middle line for its own side: code 6 sits two spaces above it, on
// the top line, in the first voice and on the bottom line in the second. Code 9 goes one space up
// in the first voice and is not drawn at all in the second.
TEST_F(RestDrawingTest, RestsOfTwoVoices) {
    CKScoreNoteLine* upper = AddRest(0, 0, 6);
    CKScoreNoteLine* lower = AddRest(1, 0, 9);
    AddLine(1, 240, {2}, 6, 2);
    Layout();
    measure->voiceCount = 2;
    const int middle = StaffTop() + 2 * kLs;
    const struct {
        int voice;
        CKScoreNoteLine* line;
        int valueCode;
        char16_t glyph;
        int y;  // centre line; 0: not drawn
    } cases[] = {
        {0, upper, 6, NoteGlyphTable[16][8], middle - 2 * kLs},
        {0, upper, 9, NoteGlyphTable[17][0], middle - kLs},
        {0, upper, 3, NoteGlyphTable[16][6], middle - 2 * kLs},
        {1, lower, 9, 0, 0},
        {1, lower, 6, NoteGlyphTable[16][8], middle + 2 * kLs},
    };
    // The same two lines are redrawn under other value codes without a new Layout, so x stays that
    // of the line while glyph and height follow the code.
    for (const auto& c : cases) {
        list.Clear();
        c.line->valueCode = static_cast<uint16_t>(c.valueCode);
        track->DrawRest(&list, layout, measure, measure, c.line, c.voice);
        const auto rests = Rests();
        if (c.glyph == 0) {
            // Counts the whole list, not just the rests: a rest left out must leave no record of
            // any kind.
            EXPECT_EQ(list.Count(), 0u) << c.voice << "/" << c.valueCode;
            continue;
        }
        ASSERT_EQ(rests.size(), 1u) << c.voice << "/" << c.valueCode;
        EXPECT_EQ(rests[0].code, c.glyph);
        EXPECT_EQ(rests[0].x[0], X(c.line));
        // The table gives centre lines, while a record's y lies `half` above the centre.
        EXPECT_EQ(rests[0].y[0], c.y - half) << c.voice << "/" << c.valueCode;
        EXPECT_EQ(rests[0].id1, -1);
        EXPECT_EQ(rests[0].listValue, 0);
    }
}

TEST_F(RestDrawingTest, SecondVoiceRestAvoidsTheOtherVoice) {
    AddLine(0, 0, {2, 6}, 6, 1);
    CKScoreNoteLine* rest = AddRest(1, 0, 6);
    Layout();
    measure->voiceCount = 2;
    // Index 0 is a valid crossing with the other voice's chord, and puts the rest three spaces
    // under position 2, the chord's lower head.
    rest->crossIndex = 0;
    track->DrawRest(&list, layout, measure, measure, rest, 1);
    ASSERT_EQ(Rests().size(), 1u);
    EXPECT_EQ(Rests()[0].y[0], Y(2) + 3 * kLs - half);
    // A crossing index past the other voice's lines counts as no crossing; the rest on the
    // bottom line would cover the head there and goes two spaces lower.
    list.Clear();
    rest->crossIndex = 1000;
    track->DrawRest(&list, layout, measure, measure, rest, 1);
    ASSERT_EQ(Rests().size(), 1u);
    // The bottom line is four spaces under the staff top; two more to clear the head make six.
    EXPECT_EQ(Rests()[0].y[0], StaffTop() + 6 * kLs - half);
}

// Position 2 is the bottom line, 10 the top line; a rest moves by whole spaces off the heads.
TEST_F(RestDrawingTest, RestsMoveOffTheOtherVoicesHeads) {
    // Positions 2 to 10 span four spaces, so two positions make one space. The head at -4 is
    // therefore three spaces under the bottom line, far enough for the rest to keep its usual 4 *
    // kLs.
    const struct {
        const char* what;
        int restVoice;
        int restValue;
        int headTick;
        int headPosition;
        int y;  // rest centre, from the staff top
    } cases[] = {
        {"a quarter rest on the top line's head goes two spaces up", 0, 6, 0, 10, -2 * kLs},
        {"a quarter rest clear of a low head stays", 0, 6, 0, 2, 0},
        {"a head further right does not move the rest", 0, 6, 240, 10, 0},
        {"an eighth rest on the bottom line's head goes two spaces down", 1, 3, 0, 2, 6 * kLs},
        {"an eighth rest above a lower head stays", 1, 3, 0, -4, 4 * kLs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from a new fixture; otherwise the heads of the case before would still
        // be in the measure and could push this rest.
        SetUp();
        list.Clear();
        AddLine(1 - c.restVoice, c.headTick, {c.headPosition}, 6, c.restVoice == 0 ? 2 : 1);
        CKScoreNoteLine* rest = AddRest(c.restVoice, 0, c.restValue);
        Layout();
        measure->voiceCount = 2;
        track->DrawRest(&list, layout, measure, measure, rest, c.restVoice);
        ASSERT_EQ(Rests().size(), 1u);
        EXPECT_EQ(Rests()[0].y[0], StaffTop() + c.y - half);
    }
}

// Code 4 has one dot and code 5 two. Past an offset of 10 from the rest's x, the first dot spans 2
// to 6 and the second 8 to 12, so each is 4 wide with a gap of 2. Their centre is one and a half
// spaces under the staff top, between two lines, where a staff line does not hide them.
TEST_F(RestDrawingTest, DottedRestDotsSitHalfASpaceAbove) {
    CKScoreNoteLine* rest = AddRest(0, 0, 4);
    Layout();
    track->DrawRest(&list, layout, measure, measure, rest, 0);
    const auto dots = Records(list, kNoteItemEllipse);
    ASSERT_EQ(dots.size(), 1u);
    const int x = X(rest);
    const int y = StaffTop() + 2 * kLs - kLs / 2;
    EXPECT_EQ(dots[0].x[0], x + 10 + 2);
    EXPECT_EQ(dots[0].x[1], x + 10 + 6);
    EXPECT_EQ(dots[0].y[0], y - 2);
    EXPECT_EQ(dots[0].y[1], y + 2);
    list.Clear();
    rest->valueCode = 5;
    track->DrawRest(&list, layout, measure, measure, rest, 0);
    const auto two = Records(list, kNoteItemEllipse);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].x[0], x + 10 + 8);
    EXPECT_EQ(two[1].x[1], x + 10 + 12);
}

TEST_F(RestDrawingTest, WholeMeasureRestIsCentred) {
    CKScoreNoteLine* rest = AddRest(0, 0, 11);
    Layout();
    // This bit makes it a whole-measure rest: x then comes from the measure's width instead of the
    // rest's own tick. With a content width of 110 the rest would start (110 - 10) / 2 = 50 past
    // the first tick's x.
    rest->flags |= 0x400;
    track->DrawRest(&list, layout, measure, measure, rest, 0);
    const auto rests = Rests();
    ASSERT_EQ(rests.size(), 1u);
    EXPECT_EQ(rests[0].code, GlyphAt(NoteGlyphTable, NoteGlyph::WholeRest));
    EXPECT_EQ(rests[0].x[0], track->GetTickX(measure, measure->startTick) + (measure->GetContentWidth() - 10) / 2);
    EXPECT_EQ(rests[0].y[0], StaffTop() + kLs - half);
    EXPECT_TRUE(Records(list, kNoteItemEllipse).empty());
}

TEST_F(RestDrawingTest, MultiMeasureRestShowsItsCount) {
    CKScoreNoteLine* rest = AddRest(0, 0, 11);
    Layout();
    rest->flags |= 0x400;
    measure->barFlags |= CKScorePart::kExplicitRepeatCount;
    StartDrawingMeasure(*track, 0);
    // A negative repeat count is shown as 0, while 12 is printed as it stands.
    const struct {
        int repeatCount;
        const char16_t* text;
    } cases[] = {{-1, u"0"}, {12, u"12"}};
    for (const auto& c : cases) {
        list.Clear();
        measure->repeatCount = c.repeatCount;
        track->DrawRest(&list, layout, measure, measure, rest, 0);
        EXPECT_EQ(Records(list, kNoteItemBeam).size(), 3u);
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(texts[0].y[0], StaffTop());
    }
    // The list still holds the drawing of the last case, the one with 12 measures.
    const auto bars = Records(list, kNoteItemBeam);
    EXPECT_EQ(bars[0].lineWidth, 2 * (kLs / 4));
    EXPECT_EQ(bars[1].lineWidth, 2 * kLs);
}

// Tablature centres the rest 2.5 spaces down, halfway through the five spaces of a six-line staff,
// instead of on a staff line.
TEST_F(RestDrawingTest, TabRestsAreGrey) {
    CKScoreNoteLine* rest = AddRest(0, 0, 6);
    Layout();
    track->flags |= CKBaseTrack::kGuitarTab;
    track->DrawRest(&list, layout, measure, measure, rest, 0);
    ASSERT_EQ(Rests().size(), 1u);
    EXPECT_EQ(Rests()[0].colour, 0x808080u);
    EXPECT_EQ(Rests()[0].y[0], StaffTop() + static_cast<int>(2.5 * kLs) - half);
}

// An engine over the fixture font folder for the length of a test.
class StartedEngine {
public:
    // The font path is set before NX_Init. A failed start only leaves `started` false, so the test
    // has to assert it before going on.
    StartedEngine() {
        const std::string dir = testsupport::MakeFixtureFontDir(testsupport::FixtureIndex());
        NX_SetFontPath(Utf8ToUtf16String(dir.c_str()).c_str());
        started = NX_Init() == 0;
    }
    // Runs on every way out of the test, a failed assertion included. Copying is deleted because a
    // copy would terminate the engine a second time.
    ~StartedEngine() { NX_Terminate(); }
    StartedEngine(const StartedEngine&) = delete;
    StartedEngine& operator=(const StartedEngine&) = delete;
    bool started = false;
};

// The hymn settings turn on the process-wide flag that skips a rest under a region of the
// second shown track's marks; this staff's own hymn settings stay off.
TEST_F(RestDrawingTest, HymnInfoSkipsARestUnderAMarkOfTheSecondTrack) {
    CKScoreNoteLine* rest = AddRest(0, 0, 6);
    CKScoreTrack* second = testsupport::AddTrackLike(*staff, *track);
    // The two marks together form the region: one with end tick 0 and one with end tick 240,
    // around the rest at tick 0.
    for (const auto& [flagsD, endTick] : {std::pair<uint32_t, int>{0x8, 0}, {0x40, 240}}) {
        auto mark = std::make_unique<ScoreMark>();
        mark->flagsD = flagsD;
        mark->endTick = endTick;
        second->markCopies.push_back(std::move(mark));
    }
    Layout();
    // Ties the staff to the process-wide settings, so that what NX_SetHymnInfo changes below
    // reaches DrawRest.
    staff->UseViewSettings(&notarix::Settings());  // the flag comes through the interface
    StartedEngine engine;
    ASSERT_TRUE(engine.started);
    const struct {
        int hymnOn;
        size_t rests;
    } cases[] = {{0, 1}, {1, 0}, {0, 1}};
    // Off, on and off again: the last case shows that the setting is read at each drawing and that
    // skipping the rest did not remove it.
    for (const auto& c : cases) {
        NX_SetHymnInfo(c.hymnOn, 0, 1);
        list.Clear();
        staff->VisibleTrack(1);
        track->DrawRest(&list, layout, measure, measure, rest, 0);
        EXPECT_EQ(Rests().size(), c.rests) << "hymn " << c.hymnOn;
    }
    // Without a mark over it the rest stays under the flag.
    second->markCopies.clear();
    NX_SetHymnInfo(1, 0, 1);
    list.Clear();
    track->DrawRest(&list, layout, measure, measure, rest, 0);
    EXPECT_EQ(Rests().size(), 1u);
}

}  // namespace
