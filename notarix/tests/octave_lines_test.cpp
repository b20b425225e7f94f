#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "drawing_test_fixture.h"
#include "layout/glyph_index.h"
#include "layout/octave_runs.h"
#include "layout/text_measure.h"

namespace {

using drawingtest::Rec;
using drawingtest::Records;

class OctaveLinesTest : public drawingtest::DrawingTest {
protected:
    void SetUp() override {
        for (int k = 0; k < 4; ++k) lines.push_back(builder.NoteLine(0, 120 * k, 84, 120, 6));
        for (int k = 0; k < 4; ++k) lines.push_back(builder.NoteLine(0, 480 + 120 * k, 84, 120, 6));
        Layout();
        layout->show8vaCopy = 1;
        layout->scaledFlag = 0x445566;
        layout->staffFontSize = 12;
        track->systemStarts = {0, 3};
    }
    void Run(int first, int last, int shift) {
        for (int k = first; k <= last; ++k) {
            lines[k]->octaveShift = static_cast<int8_t>(shift);
            lines[k]->flags = k == first ? 0x10 : k == last ? 0x40 : 0x20;
        }
    }
    void Draw(int v) {
        list.Clear();
        track->DrawOctaveLines(&list, layout, Measure(v), 500);
    }
    std::vector<char16_t> GlyphCodes() const {
        std::vector<char16_t> out;
        for (const Rec& r : Records(list, kNoteItemGlyph)) out.push_back(r.text[0]);
        return out;
    }

    std::vector<CKScoreNoteLine*> lines;
};

TEST_F(OctaveLinesTest, LabelsByShift) {
    const struct {
        int shift;
        std::vector<char16_t> codes;
    } cases[] = {
        {-1, {SymbolGlyphTable[0][0], SymbolGlyphTable[0][1]}}, {1, {SymbolGlyphTable[0][0], SymbolGlyphTable[0][2]}},
        {-2, {SymbolGlyphTable[4][0], SymbolGlyphTable[4][1]}}, {2, {SymbolGlyphTable[4][0], SymbolGlyphTable[4][2]}},
        {3, {SymbolGlyphTable[4][3], SymbolGlyphTable[0][2]}},  {-4, {SymbolGlyphTable[4][4], SymbolGlyphTable[0][1]}},
    };
    for (const auto& c : cases) {
        Run(0, 2, c.shift);
        Draw(0);
        EXPECT_EQ(GlyphCodes(), c.codes) << c.shift;
        for (const Rec& r : Records(list)) EXPECT_EQ(r.colour, 0x445566u);
    }
}

TEST_F(OctaveLinesTest, DashesOfFiveWithGapsOfTwoAndAHookTowardTheStaff) {
    for (int shift : {-1, 2}) {
        Run(0, 2, shift);
        Draw(0);
        const auto glyphs = Records(list, kNoteItemGlyph);
        ASSERT_EQ(glyphs.size(), 2u);
        const auto segments = Records(list, kNoteItemLine);
        ASSERT_GE(segments.size(), 4u);
        // The next head stands at the run's end: the hook keeps a line space clear of it.
        const int runEnd = LineX(0, lines[3]) - track->GetLineSpace();
        const int labelEnd = glyphs[1].x[0] + 10;
        const int lineY = segments[0].y[0];
        EXPECT_EQ(segments[0].x[0], labelEnd);
        for (size_t k = 0; k + 2 < segments.size(); ++k) {
            EXPECT_LE(segments[k].x[1] - segments[k].x[0], 5);
            EXPECT_EQ(segments[k].y[0], lineY);
            if (k + 3 < segments.size()) {
                EXPECT_EQ(segments[k + 1].x[0] - segments[k].x[0], 7);
            }
        }
        const Rec& flat = segments[segments.size() - 2];
        const Rec& hook = segments.back();
        EXPECT_EQ(flat.x[0], runEnd - 5);
        EXPECT_EQ(flat.x[1], runEnd);
        EXPECT_EQ(hook.x[0], runEnd);
        EXPECT_EQ(hook.x[1], runEnd);
        EXPECT_EQ(hook.y[1] - hook.y[0], shift < 0 ? 8 : -8) << "two thirds of the hook length, toward the staff";
        if (shift < 0) {
            EXPECT_LE(lineY, 500 - layout->scaledBase3);
        } else {
            EXPECT_GE(lineY, 500 + 5 * track->GetLineSpace() + layout->scaledBase3);
        }
    }
}

// A run's hook stands between notes: a line space before the head that follows the run (in
// either voice, its accidental counted), halfway between that head and the run's last one where
// they stand closer, and at the end of the last note less 5 where none follows in the measure.
TEST_F(OctaveLinesTest, TheHookStandsBetweenNotes) {
    const int ls = track->GetLineSpace();
    const int spacing = LineX(0, lines[3]) - LineX(0, lines[2]);
    const struct {
        const char* what;
        int last;          // last line of the run from line 0
        int accidental;    // of the head after the run
        int headWidth;     // of every head
        bool otherVoice;   // the head after the run is in the second voice
    } cases[] = {
        {"a head follows", 2, 0, 10, false},
        {"a head with a flat follows", 2, 4, 10, false},
        {"heads closer than two line spaces", 2, 0, spacing - 16, false},
        {"the run ends the measure", 3, 0, 10, false},
        {"a head of the other voice follows", 2, 0, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scope.measurer.Sizes().glyphWidth = c.headWidth;
        ClearGlyphSizeCache();
        for (CKScoreNoteLine* line : lines) {
            line->octaveShift = 0;
            line->flags = 0;
            track->GetNote(line->GetNoteIndex(0))->accidental = 0;
        }
        Run(0, c.last, 1);
        CKScoreNoteLine* next = c.last + 1 < 4 ? lines[c.last + 1] : nullptr;
        if (next != nullptr) track->GetNote(next->GetNoteIndex(0))->accidental = static_cast<uint8_t>(c.accidental);
        if (c.otherVoice && next != nullptr) {
            // Voice 1 rests where the head stood; the head moves to voice 2.
            next->kind = CKScoreNoteLine::kRest;
            next->entries.clear();
            CKScoreNoteLine* other = builder.NoteLine(1, next->tick, 60, next->duration, 6);
            builder.IndexByPart();
            ASSERT_EQ(Measure(0)->lineCount[1], 1) << other->tick;
        }
        Draw(0);
        const auto segments = Records(list, kNoteItemLine);
        ASSERT_GE(segments.size(), 2u);
        const int hook = segments.back().x[0];
        const int lastRight = LineX(0, lines[c.last]) + c.headWidth;
        if (next == nullptr) {
            EXPECT_EQ(hook, track->GetTickX(Measure(0), 480) - 5);
            continue;
        }
        const int nextLeft = LineX(0, next) - (c.accidental != 0 ? c.headWidth : 0);
        const bool close = nextLeft - lastRight < 2 * ls;
        EXPECT_EQ(close, c.headWidth != 10) << "spacing " << spacing;
        EXPECT_EQ(hook, close ? (lastRight + nextLeft) / 2 : nextLeft - ls);
        EXPECT_GT(hook, lastRight);
        EXPECT_LT(hook, nextLeft);
    }
}

// A line under the staff passes under the second voice's rest below a note of its run: the rest
// stands three spaces under the note's head and reaches a space and a half further.
TEST_F(OctaveLinesTest, ALineUnderTheStaffPassesUnderASecondVoiceRest) {
    const int ls = track->GetLineSpace();
    const int labelHeight = 2 * ls;
    scope.measurer.Sizes().glyphHeight = 400;
    ClearGlyphSizeCache();
    Measure(0)->yShift = 500 - track->GetStaffTopY(layout);
    for (bool rest : {false, true}) {
        SCOPED_TRACE(rest ? "a rest under the run" : "no rest");
        Run(0, 1, 1);
        CKScoreNoteLine* under = builder.Rest(1, lines[1]->tick, lines[1]->duration, 3);
        under->crossIndex = rest ? 1 : -1;
        builder.IndexByPart();
        Draw(0);
        const auto segments = Records(list, kNoteItemLine);
        ASSERT_FALSE(segments.empty());
        const int noteY = track->GetNoteY(track->GetNote(lines[1]->GetNoteIndex(0)), layout, Measure(0), false);
        const int restBottom = noteY + 3 * ls + 3 * ls / 2;
        const int plain = std::max(500 + 5 * ls + layout->scaledBase3, noteY + 2 * labelHeight);
        EXPECT_EQ(segments.front().y[0], rest ? std::max(plain, restBottom + 2 * labelHeight) : plain);
        track->noteLines[1].clear();
        builder.IndexByPart();
    }
}

// A line carried over a bar line goes on from the bar line at the height of the farthest ink of
// all its pieces, so it reads as one line.
TEST_F(OctaveLinesTest, RunOverABarLineIsOneLineWithOneLabel) {
    for (int v : {0, 1}) Measure(v)->yShift = 500 - track->GetStaffTopY(layout);
    // The second measure opens with a rest: its first head stands right of the bar line.
    lines[4]->kind = CKScoreNoteLine::kRest;
    lines[4]->entries.clear();
    for (int shift : {-1, 1}) {
        SCOPED_TRACE(shift);
        Run(2, 5, shift);
        // The second measure's head stands farther out than the first's.
        CKScoreNote* far = track->GetNote(lines[5]->GetNoteIndex(0));
        const int position = far->position;
        far->position = static_cast<int16_t>(position + (shift < 0 ? 6 : -20));
        Draw(0);
        EXPECT_EQ(Records(list, kNoteItemGlyph).size(), 2u);
        auto segments = Records(list, kNoteItemLine);
        ASSERT_FALSE(segments.empty());
        EXPECT_LE(segments.back().x[1], Measure(0)->x + Measure(0)->width);
        EXPECT_EQ(segments.back().y[0], segments.back().y[1]) << "no hook before the run ends";
        const int firstY = segments.front().y[0];
        Draw(1);
        EXPECT_EQ(Records(list, kNoteItemGlyph).size(), 0u);
        EXPECT_EQ(Records(list, kNoteItemText).size(), 0u);
        segments = Records(list, kNoteItemLine);
        ASSERT_GE(segments.size(), 2u);
        EXPECT_EQ(segments.front().x[0], Measure(1)->x) << "from the bar line";
        EXPECT_EQ(segments.front().y[0], firstY) << "at one height";
        EXPECT_NE(segments.back().y[1], segments.back().y[0]) << "the hook at the run end";
        far->position = static_cast<int16_t>(position);
        Draw(0);
        EXPECT_NE(Records(list, kNoteItemLine).front().y[0], firstY) << "the far head set the height";
    }
}

// The runs of both voices whose heads overlap in time are one line with one label; its hook
// stands before the next head of either voice, even one struck while its last note sounds.
TEST_F(OctaveLinesTest, BothVoicesRunsAreOneLineEndingBeforeTheNextHead) {
    Run(0, 3, 1);
    CKScoreNoteLine* under = builder.NoteLine(1, 120, 84, 240, 9);
    under->octaveShift = 1;
    under->flags = 0x10;
    CKScoreNoteLine* after = builder.NoteLine(1, 420, 60, 60, 3);
    builder.IndexByPart();
    Draw(0);
    EXPECT_EQ(Records(list, kNoteItemGlyph).size(), 2u) << "one label";
    const auto segments = Records(list, kNoteItemLine);
    ASSERT_GE(segments.size(), 2u);
    const int hooks = static_cast<int>(std::count_if(segments.begin(), segments.end(), [](const Rec& r) {
        return r.x[0] == r.x[1] && r.y[0] != r.y[1];
    }));
    EXPECT_EQ(hooks, 1);
    EXPECT_LT(segments.back().x[0], LineX(0, after)) << "before the head struck inside the last note";
    EXPECT_GT(segments.back().x[0], LineX(0, lines[3]));
}

TEST_F(OctaveLinesTest, EachShiftGetsItsOwnLabelAndLine) {
    Run(0, 0, -1);  // a run of one line, never marked as ended
    Run(1, 3, -2);
    Draw(0);
    EXPECT_EQ(GlyphCodes(), (std::vector<char16_t>{SymbolGlyphTable[0][0], SymbolGlyphTable[0][1],
                                                   SymbolGlyphTable[4][0], SymbolGlyphTable[4][1]}));
    const int secondLabel = Records(list, kNoteItemGlyph)[2].x[0];
    const int firstEnd = LineX(0, lines[1]) - track->GetLineSpace();
    const auto segments = Records(list, kNoteItemLine);
    const auto hook = std::find_if(segments.begin(), segments.end(),
                                   [](const Rec& r) { return r.x[0] == r.x[1] && r.y[0] != r.y[1]; });
    ASSERT_NE(hook, segments.end());
    EXPECT_EQ(hook->x[0], firstEnd) << "the first run ends with a hook at its own line";
    for (auto it = segments.begin(); it <= hook; ++it) EXPECT_LE(it->x[1], secondLabel);
}

// A line carried into a system starts there with its label in parentheses; one that begins
// there has its plain label.
TEST_F(OctaveLinesTest, ARunCarriedOverASystemBreakGetsItsLabelInParentheses) {
    track->systemStarts = {0, 1};
    for (int firstLine : {2, 4}) {
        SCOPED_TRACE(firstLine);
        for (CKScoreNoteLine* line : lines) {
            line->octaveShift = 0;
            line->flags = 0;
        }
        Run(firstLine, 5, 1);
        Draw(1);
        const auto glyphs = Records(list, kNoteItemGlyph);
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(glyphs.size(), 2u);
        if (firstLine == 4) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, u"(");
        EXPECT_EQ(texts[1].text, u")");
        EXPECT_LT(texts[0].x[0], glyphs[0].x[0]);
        EXPECT_GT(texts[1].x[0], glyphs[1].x[0]);
        const auto segments = Records(list, kNoteItemLine);
        ASSERT_FALSE(segments.empty());
        EXPECT_GT(segments.front().x[0], texts[1].x[0]) << "the dashes after the label";
    }
}

TEST_F(OctaveLinesTest, TracksThatDrawNone) {
    Run(0, 2, -1);
    layout->show8vaCopy = 0;
    Draw(0);
    EXPECT_EQ(list.Count(), 0u) << "switch off";
    track->flags = CKBaseTrack::kFixedTreble;
    Draw(0);
    EXPECT_GT(list.Count(), 0u) << "rhythm tracks always";
    layout->show8vaCopy = 1;
    for (uint32_t trackFlags : {CKBaseTrack::kGuitarTab, CKBaseTrack::kUkuleleTab, CKBaseTrack::kLowBass}) {
        track->flags = trackFlags;
        Draw(0);
        EXPECT_EQ(list.Count(), 0u) << trackFlags;
    }
    track->flags = CKBaseTrack::kInitialFlags;
    Measure(0)->noAccidentals = 1;
    Draw(0);
    EXPECT_EQ(list.Count(), 0u);
}


// The line keeps close to the run's highest (lowest) ink, whether the measurer answers a
// label's own height or the notation font's whole cell, and with stem ends below the staff.
TEST_F(OctaveLinesTest, TheLineKeepsCloseToTheRunsInk) {
    const int ls = track->GetLineSpace();
    const struct {
        int shift;
        int glyphHeight;
        int stemPosition;  // stem end position of every run line; stems toward the line when set
        bool withStems;
    } cases[] = {
        {-1, 20, 0, false}, {-1, 400, 0, false}, {1, 400, 0, false}, {-1, 20, -3, true}, {-1, 400, -4, true},
        {1, 20, 12, true},
    };
    Measure(0)->yShift = 500 - track->GetStaffTopY(layout);
    for (const auto& c : cases) {
        scope.measurer.Sizes().glyphHeight = c.glyphHeight;
        ClearGlyphSizeCache();
        Run(0, 2, c.shift);
        int ink = c.shift < 0 ? 500 : 500 + 4 * ls;
        for (int k = 0; k <= 2; ++k) {
            lines[k]->stemDir2 = c.withStems ? (c.shift < 0 ? 1 : 2) : 0;
            lines[k]->stemTop = lines[k]->stemBottom = static_cast<uint16_t>(c.stemPosition);
            const int noteY = track->GetNoteY(track->GetNote(lines[k]->GetNoteIndex(0)), layout, Measure(0), false);
            const int tip = track->GetPositionY(layout, Measure(0), c.stemPosition, false) +
                            (c.shift < 0 ? -track->GetStemLength() : track->GetStemLength());
            ink = c.shift < 0 ? std::min({ink, noteY, c.withStems ? tip : noteY})
                              : std::max({ink, noteY, c.withStems ? tip : noteY});
        }
        Draw(0);
        const auto segments = Records(list, kNoteItemLine);
        ASSERT_FALSE(segments.empty());
        const int lineY = segments.front().y[0];
        if (c.shift < 0) {
            EXPECT_LT(lineY, ink) << c.glyphHeight << " " << c.stemPosition;
            EXPECT_GE(lineY, ink - 2 * ls - layout->scaledBase3) << c.glyphHeight << " " << c.stemPosition;
        } else {
            EXPECT_GT(lineY, ink) << c.glyphHeight << " " << c.stemPosition;
            EXPECT_LE(lineY, ink + 4 * ls + layout->scaledBase3) << c.glyphHeight << " " << c.stemPosition;
        }
    }
}

// The lyric room reckons with the lines under the staff in measures with lyrics, at their lowest:
// labels of the largest height.
TEST_F(OctaveLinesTest, TheLyricRoomCountsLinesUnderTheStaffOverLyrics) {
    scope.measurer.Sizes().glyphHeight = 400;
    ClearGlyphSizeCache();
    Measure(0)->yShift = 500 - track->GetStaffTopY(layout);
    const struct {
        int shift;
        int hasLyric;
        bool counted;
    } cases[] = {{1, 1, true}, {2, 1, true}, {1, 0, false}, {-1, 1, false}};
    for (const auto& c : cases) {
        Run(0, 2, c.shift);
        Measure(0)->hasLyric = c.hasLyric;
        Draw(0);
        const auto segments = Records(list, kNoteItemLine);
        ASSERT_FALSE(segments.empty());
        const int lowest = LowestOctaveLineOverLyrics(*track, *layout);
        EXPECT_EQ(lowest, c.counted ? segments.front().y[0] - Measure(0)->yShift : 0) << c.shift << " " << c.hasLyric;
    }
}

}  // namespace
