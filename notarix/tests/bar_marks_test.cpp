/*
 * Checks the repeat signs, ending brackets and navigation marks that DrawBarMarks adds to a
 * measure. SetUp lays out a short song in print mode with fixed metrics, a test sets barFlags on a
 * measure, and Draw records the result in the display list. The expected coordinates are built
 * from the same measure fields the drawing uses, so flags and sizes must be set before Draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing_test_fixture.h"
#include "engine/settings.h"
#include "layout/glyph_index.h"

namespace {

using drawingtest::Rec;
using drawingtest::Records;

class BarMarksTest : public drawingtest::DrawingTest {
protected:
    void SetUp() override {
        builder.NoteLine(0, 0, 60, 480, 11);
        Layout();
        layout->layoutFlags = StaffLayout::kPrint;
        layout->metric[DisplayMetric::EndBarWidth] = 3;
        layout->metric[DisplayMetric::BarGap] = 4;
        layout->metric[DisplayMetric::RepeatDotColour] = 0x112233;
        // Top repeats this 300, so the two values must change together.
        for (int v = 0; v < 6; ++v) Measure(v)->yShift = 300;
        // Gives measure 1 a key signature width, so that a mark placed at the measure's left edge
        // instead of after the key signature would fail.
        Measure(1)->keySigWidth = 20;
    }
    void Draw(int v) {
        // The list would otherwise keep the items of an earlier Draw, and tests that draw several
        // times count records.
        list.Clear();
        track->DrawBarMarks(&list, layout, v);
    }
    int Top() { return 300 + track->GetStaffTopY(layout); }
    int Bottom() { return Top() + 4 * track->GetLineSpace(); }
    int Xk(int v) { return Measure(v)->x + Measure(v)->keySigWidth; }
    int Xe(int v) { return Measure(v)->x + Measure(v)->width; }
    std::vector<Rec> Glyphs(char16_t code) const {
        std::vector<Rec> out;
        for (const Rec& r : Records(list, kNoteItemGlyph))
            if (r.text[0] == code) out.push_back(r);
        return out;
    }
};

TEST_F(BarMarksTest, StartRepeatOnTheFirstMeasureDrawsNothing) {
    Measure(0)->barFlags = 0x80 | 0x40;
    Draw(0);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(BarMarksTest, StartRepeatLinesDotsAndWings) {
    Measure(1)->barFlags = 0x80 | 0x40;
    Draw(1);
    const auto lines = Records(list, kNoteItemLine);
    ASSERT_EQ(lines.size(), 4u);
    // The thick bar is EndBarWidth lines side by side, at offsets 0, 1 and 2. The thin line
    // follows BarGap after the last of them, at 2 + 4 = 6, and the dots begin at 2 + 8 = 10.
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(lines[j].x[0], Xk(1) + j);
        EXPECT_EQ(lines[j].y[0], Top());
        EXPECT_EQ(lines[j].y[1], Bottom() + 1);
    }
    EXPECT_EQ(lines[3].x[0], Xk(1) + 2 + 4);
    const int ls = track->GetLineSpace();
    // The dot radius is a fifth of the line space, rounded, and at least 1: a line space of 8
    // gives 1.6 + 0.5, cut to 2.
    const int r = std::max(1, static_cast<int>(ls / 5.0 + 0.5));
    const auto dots = Records(list, kNoteItemEllipse);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].x[0], Xk(1) + 2 + 8);
    EXPECT_EQ(dots[0].x[1] - dots[0].x[0], 2 * r);
    // The dots are centred in the second and third spaces, one on each side of the middle line.
    EXPECT_EQ((dots[0].y[0] + dots[0].y[1]) / 2, Top() + ls + ls / 2);
    EXPECT_EQ((dots[1].y[0] + dots[1].y[1]) / 2, Top() + 2 * ls + ls / 2);
    EXPECT_EQ(dots[0].colour, 0x112233u);
    const auto wings = Records(list, kNoteItemPolygon);
    ASSERT_EQ(wings.size(), 2u);
    EXPECT_EQ(wings[0].x[0], Xk(1));
    EXPECT_EQ(wings[0].y[0], Top());
    EXPECT_EQ(wings[0].y[1], Top() - static_cast<int>(2 * ls * std::sin(0.785)));
    // Drawing must leave the list's current value, line tag and pen at their resting state, or
    // later items would inherit them.
    EXPECT_EQ(list.curValue, 0);
    EXPECT_EQ(list.curLineTag, 1);
    EXPECT_EQ(list.pen, nullptr);
}

TEST_F(BarMarksTest, PianoScoreRepeatsHaveNoWings) {
    scope.view.pianoScore = true;
    Measure(1)->barFlags = 0x2000 | 0x40;
    Draw(1);
    EXPECT_EQ(Records(list, kNoteItemPolygon).size(), 0u);
    EXPECT_EQ(Records(list, kNoteItemEllipse).size(), 2u);
}

TEST_F(BarMarksTest, EndingsAreNumberedOneAndTwo) {
    Measure(2)->barFlags = 0x10000;
    Draw(2);
    auto lines = Records(list, kNoteItemLine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x[0], Xk(2));
    EXPECT_EQ(lines[0].y[1], 300 + 2 * track->GetLineSpace() + 1);
    EXPECT_EQ(lines[1].x[1], Xe(2));
    auto texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"1");
    EXPECT_EQ(texts[0].x[0], Xk(2));

    // The second ending is flagged on measure 2 but drawn with measure 3, the one after it. The
    // assignment also drops the first ending's bit.
    Measure(2)->barFlags = 0x20000;
    Draw(3);
    texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"2");
    EXPECT_EQ(texts[0].x[0], Xk(3) + 5);
    EXPECT_EQ(Records(list, kNoteItemLine).size(), 2u);
}

TEST_F(BarMarksTest, SegnoCodaAndDalSegno) {
    // Some marks need a combination: 0x200 gives a segno only together with the start repeat bits.
    // 0x100000 gives a coda in the measure that follows the flagged one, and with voice bit 0x100
    // a D.S. in the flagged measure itself.
    const struct {
        int measure;
        uint64_t flags;
        uint64_t previousFlags;
        uint32_t voiceBits;
        int segnos;
        int codas;
        bool dalSegno;
    } cases[] = {
        {1, 0x80 | 0x40 | 0x200, 0, 0, 1, 0, false},
        {1, 0x200, 0, 0, 0, 0, false},
        {2, 0x80000, 0, 0, 0, 1, false},
        {2, 0x100 | 0x1000, 0, 0, 1, 0, false},
        {3, 0, 0x100000, 0, 0, 1, false},
        {2, 0x100000, 0, 0x100, 0, 0, true},
        {2, 0x800000, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        for (int v = 0; v < 6; ++v) Measure(v)->barFlags = 1;
        Measure(c.measure)->barFlags = c.flags;
        Measure(c.measure - 1)->barFlags = c.previousFlags;
        // The voice bits are set anew for each case, so the 0x100 of the D.S. case does not reach
        // the next one.
        track->voice = 0x10220 & ~0x100u;
        track->voice |= c.voiceBits;
        Draw(c.measure);
        EXPECT_EQ(Glyphs(SymbolGlyphTable[1][4]).size(), static_cast<size_t>(c.segnos)) << std::hex << c.flags;
        EXPECT_EQ(Glyphs(SymbolGlyphTable[1][6]).size(), static_cast<size_t>(c.codas)) << std::hex << c.flags;
        const auto texts = Records(list, kNoteItemText);
        EXPECT_EQ(texts.size(), c.dalSegno ? 1u : 0u) << std::hex << c.flags;
        // A failed EXPECT does not stop the test, so the size is checked again before the first
        // text is read.
        if (c.dalSegno && !texts.empty()) {
            EXPECT_EQ(texts[0].text, u"D.S");
            EXPECT_EQ(texts[0].colour, 0xFF0000u);
            EXPECT_EQ(texts[0].x[0], Xe(c.measure) - 30);
            EXPECT_GE(texts[0].y[0], Bottom());
        }
        for (const Rec& g : Records(list, kNoteItemGlyph)) EXPECT_EQ(g.colour, 0u);
    }
}

TEST_F(BarMarksTest, EndRepeatMirrorsTheStart) {
    Measure(2)->barFlags = 0x100;
    Draw(2);
    const auto lines = Records(list, kNoteItemLine);
    ASSERT_EQ(lines.size(), 4u);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(lines[j].x[0], Xe(2) - 1 - j);
    // Counted inwards from the right edge: the thick bar takes offsets 1 to 3 and the thin line
    // stands at 7. The dots' boxes, 2r wide, end 2 units left of it.
    const int thin = Xe(2) - 1 - 2 - 4;
    EXPECT_EQ(lines[3].x[0], thin);
    const int r = std::max(1, static_cast<int>(track->GetLineSpace() / 5.0 + 0.5));
    const auto dots = Records(list, kNoteItemEllipse);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].x[0], thin - (2 * r + 2));
    EXPECT_EQ(Records(list, kNoteItemPolygon).size(), 2u);
}

TEST_F(BarMarksTest, OnlyInPrint) {
    Measure(2)->barFlags = 0x100 | 0x10000;
    layout->layoutFlags = StaffLayout::kScreen;
    Draw(2);
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
