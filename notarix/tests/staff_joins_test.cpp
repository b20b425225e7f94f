// How the staves of a band song join in the view of every note track: each staff stands alone
// with its name before the first system, and a brace joins only the piano's two staves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/glyph_index.h"
#include "midi/text_encoding.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

struct Part {
    const char* name;
    int channel;
    int program;
    int key;
};

// Eleven parts over twelve 4/4 measures: the piano's two hands first, on one channel.
const Part kBand[] = {
    {"Piano RH", 0, 0, 72},   {"Piano LH", 0, 0, 48},   {"Acoustic Guitar", 1, 25, 60},
    {"Bass", 2, 33, 36},      {"Strings", 3, 48, 67},   {"Trumpet", 4, 56, 74},
    {"Alto Sax", 5, 65, 65},  {"Flute", 6, 73, 79},     {"Organ", 7, 19, 55},
    {"Violin", 8, 40, 76},    {"Drums", 9, 0, 36},
};

std::string WriteBandSong() {
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("Band Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    for (const Part& p : kBand) {
        auto& t = b.Track().Name(p.name).Program(0, p.channel, p.program);
        for (int i = 0; i < 48; ++i) t.NoteOn(0, p.channel, p.key + (i % 4) * 2, 90).NoteOff(96, p.channel, p.key + (i % 4) * 2);
    }
    return b.WriteTempFile("band_song");
}

std::string TextOf(const NoteItem& item) {
    std::u16string text;
    for (char16_t unit : item.text) {
        if (unit == 0) break;
        text.push_back(unit);
    }
    return Utf16ToUtf8String(text.c_str());
}

class StaffJoinsTest : public MeasuredEngineTest {
protected:
    static CKMidiEditor& Staff() { return *notarix::Engine()->Staff(); }
    static const NoteItemList& Page() { return notarix::Engine()->PrintPageList(); }
    static int Top(int k, int system) { return Staff().VisibleTrack(k)->SystemStaffTop(&Staff().layout, system); }
    static int Bottom(int k, int system) {
        const CKScoreTrack* t = Staff().VisibleTrack(k);
        return Top(k, system) + (t->StaffLineCount() - 1) * t->GetLineSpace();
    }

    // On the drawn page: each system's one brace spans the piano's two staves, and each part's
    // name stands once, left of the first system's staves.
    void ExpectNamedStavesAndOnePianoBrace() {
        const int systems = static_cast<int>(Staff().VisibleTrack(0)->systemStarts.size());
        const StaffLayout& layout = Staff().layout;
        const int ox = layout.viewOrigin[0];
        const int oy = layout.viewOrigin[1];
        const char16_t brace = GlyphAt(SymbolGlyphTable, SymbolGlyph::Brace);
        int braces = 0;
        int lines = 0;
        std::vector<std::string> names;
        for (size_t i = 0; i < Page().Count(); ++i) {
            const NoteItem& item = Page().Item(i);
            // The record is packed: its fields are read by value.
            const int kind = item.kind;
            const int x0 = item.x[0], x1 = item.x[1], y0 = item.y[0], y1 = item.y[1];
            if (kind == kNoteItemGlyph && item.text[0] == brace) ++braces;
            // A system's joining line stands at its left edge and reaches over more than a staff.
            const bool atSystemLeft = x0 == layout.SystemLeft(0) - ox || x0 == layout.leftMargin - ox;
            if (kind == kNoteItemLine && x0 == x1 && atSystemLeft && y1 - y0 > Bottom(0, 0) - Top(0, 0)) {
                ++lines;
                bool pianoPair = false;
                for (int s = 0; s < systems; ++s) pianoPair = pianoPair || (y0 == Top(0, s) - oy && y1 == Bottom(1, s) - oy);
                EXPECT_TRUE(pianoPair) << "a line joins " << y0 << " to " << y1;
            }
            if (kind != kNoteItemText) continue;
            const std::string text = TextOf(item);
            for (const Part& p : kBand) {
                if (text != p.name) continue;
                names.push_back(text);
                EXPECT_LT(x0, layout.SystemLeft(0) - ox) << text;
                EXPECT_GT(y0, Top(0, 0) - 4 * Staff().VisibleTrack(0)->GetLineSpace() - oy) << text;
            }
        }
        EXPECT_EQ(braces, lines);
        EXPECT_GE(braces, 1);
        std::vector<std::string> expected;
        for (const Part& p : kBand) expected.push_back(p.name);
        EXPECT_EQ(names, expected);
        EXPECT_GT(layout.nameRoom, 0);
    }
};

TEST_F(StaffJoinsTest, EveryNoteTrackOfABandSongNamesItsStavesAndBracesOnlyThePiano) {
    ASSERT_EQ(NX_SetMidiFile(U16(WriteBandSong()).c_str(), 3, false, -1), 1);
    ASSERT_TRUE(NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, true));
    ASSERT_EQ(NX_GetVisibleTrackCnt(), 11);
    EXPECT_TRUE(Staff().staffJoins.named);
    EXPECT_EQ(Staff().staffJoins.bracedPairs, std::vector<int>{0});
    NX_ResizeStaff(1600, 4000);
    ASSERT_GT(NX_GetScorePage(), 0);
    ExpectNamedStavesAndOnePianoBrace();
    // The first measure of the first system starts after the names, later systems at the margin.
    const CKScoreTrack& top = *Staff().VisibleTrack(0);
    EXPECT_GE(top.GetVisiblePart(0)->x, Staff().layout.leftMargin + Staff().layout.nameRoom);
    ASSERT_GT(top.systemStarts.size(), 1u);
    EXPECT_EQ(top.GetVisiblePart(top.systemStarts[1])->x, Staff().layout.leftMargin + Staff().layout.systemIndent);

    ASSERT_GE(NX_BeginPrinting(NX_VIEW_NOTE_TRACKS, 0, 1, 1, 3, 1, 1), 1);
    ASSERT_GT(NX_UpdatePrintPage(1), 0);
    ExpectNamedStavesAndOnePianoBrace();
    NX_EndPrinting();
}

TEST_F(StaffJoinsTest, OtherViewsKeepOneBracketOverTheirStaves) {
    ASSERT_EQ(NX_SetMidiFile(U16(WriteBandSong()).c_str(), 3, false, -1), 1);
    ASSERT_TRUE(NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, true));
    for (int mode : {NX_VIEW_PIANO_STAVES, 4}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(NX_SetStaffViewMode(mode, true));
        EXPECT_FALSE(Staff().staffJoins.named);
        EXPECT_EQ(Staff().layout.nameRoom, 0);
    }
    const int tracks[] = {1, 2, 3};
    ASSERT_TRUE(NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, true));
    ASSERT_EQ(NX_SetVisibleTracks(tracks, nullptr, 3), 3);
    EXPECT_FALSE(Staff().staffJoins.named);
}

}  // namespace
