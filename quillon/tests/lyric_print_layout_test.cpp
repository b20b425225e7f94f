/*
 * Checks how lyrics are placed under the notes of a page and then moved clear of other items. The
 * fixture tests pass a text, page records and note times to LayoutLyricItems with a fixed-width
 * measure, then read the resulting list by index, where an item made for a head comes directly
 * after that head. The later tests build lists by hand for the two lowering functions and for
 * LyricPageWalk, which is given the items in list order. A larger y lies lower on the page.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quillon/lyric_print_layout.h"

namespace quillon {
namespace {

// Every unit is 10 wide; height is the size.
int FakeMeasure(const char16_t* text, int size, int, int, int* width, int* height) {
    // A surrogate pair counts as two units here, so it measures 20.
    int units = 0;
    while (text[units] != 0) ++units;
    *width = 10 * units;
    *height = size;
    return 1;
}

// Both ids become -1 after the zeroing, because Head and its siblings put a note's time in id1 and
// 0 could be read as a time.
NoteItem Record(int kind) {
    NoteItem item;
    std::memset(&item, 0, sizeof item);
    item.kind = kind;
    item.id1 = item.id2 = -1;
    return item;
}

// The text is a single unit, so FakeMeasure makes the head 10 wide, the width on which syllables
// are centred.
NoteItem Head(int time, int x, int y = 400, int value = 0) {
    NoteItem item = Record(kNoteItemGlyph);
    item.lineTag = kLineTagNote;
    item.listValue = 1;
    item.id1 = time;
    item.text[0] = u'\uE0A4';
    item.size = 60;
    item.x[0] = x;
    item.y[0] = y;
    item.value = value;
    return item;
}

// With the fixture's settings a y of 500 here leads to the baseline at 580.
NoteItem LineStart(int y) {
    NoteItem item = Record(kNoteItemLine);
    item.value = kValueLineStart;
    item.y[0] = y;
    return item;
}

std::u16string TextOf(const NoteItem& item) { return std::u16string(item.text); }

class LyricLayoutTest : public ::testing::Test {
protected:
    // interludePos is not assigned here; the interlude test supplies its own function.
    LyricLayoutTest() {
        context_.lyricSize = 40;
        context_.lyricOffset = 6;
        context_.staffSpace = 20;
        context_.lyricColor = 0x00112233;
        context_.measure = FakeMeasure;
    }

    std::vector<NoteItem> Layout(const std::u16string& text, const std::vector<NoteItem>& records) {
        // These three filler records must be gone afterwards, so the size checks also prove that
        // the layout replaces the old contents of the list.
        std::vector<NoteItem> list(3, Record(kNoteItemGlyph));
        LayoutLyricItems(text, records.data(), static_cast<int>(records.size()), notes_.data(),
                         static_cast<int>(notes_.size()), context_, &list);
        return list;
    }

    // Baseline of a line starting at y 500: 500 + 5 x 20 - 6 x 20 / 6.
    static constexpr int kBaseline = 580;
    LyricLayoutContext context_;
    // The place of a note in this array picks its syllable: a head at 2000 is the second note and
    // takes the second one.
    std::vector<NoteTimeInfo> notes_ = {{1000, 1400, 60}, {2000, 2400, 62}, {3000, 3400, 64}};
};

// The backslash is gone before measuring: "a-b" is 3 units, 30 wide against a head of 10, so x is
// 300 - 10 = 290. The top is one lyric size above the baseline, 580 - 40 = 540.
TEST_F(LyricLayoutTest, EscapedHyphenStaysInOneSyllablePrintedPlain) {
    std::vector<NoteItem> list = Layout(u"a\\-b", {LineStart(500), Head(1000, 300)});
    ASSERT_EQ(list.size(), 3u);
    const NoteItem& s = list[2];
    // The unary plus hands the macro a promoted copy instead of a reference to the record's field.
    EXPECT_EQ(+s.kind, kNoteItemText);
    EXPECT_EQ(TextOf(s), u"a-b");
    EXPECT_EQ(+s.fontId, kFontIdLyric);
    EXPECT_EQ(+s.size, 40);
    EXPECT_EQ(+s.style, 1);
    EXPECT_EQ(+s.colour, 0x00112233u);
    EXPECT_EQ(+s.listValue, 1);
    EXPECT_EQ(+s.lineTag, kLineTagLyric);
    EXPECT_EQ(+s.id1, 1000);
    EXPECT_EQ(+s.id2, -1);
    EXPECT_EQ(+s.x[0], 300 - (30 - 10) / 2);
    EXPECT_EQ(+s.y[0], kBaseline - 40);
}

// A lone hyphen uses up a note just as a syllable does, so the second "la" falls to the third
// head. The line runs along the middle head, from 500 to 510, at y 580 - 20 = 560.
TEST_F(LyricLayoutTest, LoneHyphenGivesTheMiddleNoteAContinuationLine) {
    std::vector<NoteItem> list = Layout(u"la - la", {LineStart(500), Head(1000, 300), Head(2000, 500), Head(3000, 700)});
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(TextOf(list[2]), u"la");
    const NoteItem& line = list[4];
    EXPECT_EQ(+line.kind, kNoteItemLine);
    EXPECT_EQ(+line.value, kValueExtension);
    EXPECT_EQ(+line.lineWidth, 2);
    EXPECT_EQ(+line.lineTag, kLineTagLyric);
    EXPECT_EQ(+line.x[0], 500);
    EXPECT_EQ(+line.x[1], 510);
    EXPECT_EQ(+line.y[0], kBaseline - 20);
    EXPECT_EQ(+line.y[1], kBaseline - 20);
    EXPECT_EQ(TextOf(list[6]), u"la");
}

// For such heads the syllable is at 590 instead of 540 and the continuation line at 620 instead of
// 560.
TEST_F(LyricLayoutTest, NotesBelowTheStaffHangTheirItemsBelowTheBaseline) {
    std::vector<NoteItem> list =
        Layout(u"la -", {LineStart(500), Head(1000, 300, 400, kValueBelowStaff), Head(2000, 500, 400, kValueBelowStaff)});
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(+list[2].y[0], kBaseline + 10);
    EXPECT_EQ(+list[4].y[0], kBaseline + 40);
}

// An item is left out only when both times are inside. The note at 1505 keeps "li" because 1495
// lies before 1500; for the note at 2000, 1990 is inside too, so its bare head ends the list.
TEST_F(LyricLayoutTest, NoItemWhileTheNoteAndTenMsBeforeLieInAnInterlude) {
    context_.interludePos = [](int t) { return t >= 1500 && t <= 2500 ? 1 : 0; };
    notes_ = {{1000, 1400, 60}, {1505, 1900, 62}, {2000, 2400, 64}};
    std::vector<NoteItem> list = Layout(u"la li lo", {LineStart(500), Head(1000, 300), Head(1505, 500), Head(2000, 700)});
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(TextOf(list[2]), u"la");
    EXPECT_EQ(TextOf(list[4]), u"li");
    EXPECT_EQ(+list[5].kind, kNoteItemGlyph);
}

// Two heads 14 apart at the same time share "la", and the second adds nothing. At 100 apart the
// second head gets a continuation line, not "li", since both heads belong to the first note.
TEST_F(LyricLayoutTest, ChordHeadsShareOneSyllableFartherHeadsContinue) {
    std::vector<NoteItem> chord = Layout(u"la li", {LineStart(500), Head(1000, 300, 400), Head(1000, 314, 380)});
    ASSERT_EQ(chord.size(), 4u);
    EXPECT_EQ(TextOf(chord[2]), u"la");
    EXPECT_EQ(+chord[3].kind, kNoteItemGlyph);

    std::vector<NoteItem> apart = Layout(u"la li", {LineStart(500), Head(1000, 300), Head(1000, 400)});
    ASSERT_EQ(apart.size(), 5u);
    EXPECT_EQ(+apart[4].value, kValueExtension);
}

// The text and the extension line with tag2 0 vanish, while the same text with tag2 1 stays. The
// head with time -1 is kept but takes no syllable.
TEST_F(LyricLayoutTest, EngineLyricsDroppedOtherPartsKept) {
    NoteItem engineLyric = Record(kNoteItemText);
    engineLyric.lineTag = kLineTagLyric;
    NoteItem engineExtension = Record(kNoteItemLine);
    engineExtension.value = kValueExtension;
    NoteItem otherPart = engineLyric;
    otherPart.tag2 = 1;
    NoteItem beam = Record(kNoteItemBeam);
    NoteItem restless = Head(-1, 300);
    std::vector<NoteItem> list = Layout(u"la", {engineLyric, engineExtension, otherPart, beam, restless});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(+list[0].tag2, 1);
    EXPECT_EQ(+list[1].kind, kNoteItemBeam);
    EXPECT_EQ(+list[2].id1, -1);
}

// Both lists hold the line start, two heads and one "la"; a drawn hyphen would make five records.
TEST_F(LyricLayoutTest, HyphenAfterABlockEndAndLeadingHyphensDrawNothing) {
    EXPECT_EQ(Layout(u"la # - li", {LineStart(500), Head(1000, 300), Head(2000, 500)}).size(), 4u);
    EXPECT_EQ(Layout(u"- la", {LineStart(500), Head(1000, 300), Head(2000, 500)}).size(), 4u);
}

// No line start is passed, so the syllable is at index 1. The second text has 38 letters and a
// surrogate pair, 40 units; a cut at 39 would leave half the pair, so the whole pair goes.
TEST_F(LyricLayoutTest, LongSyllablesKeep39UnitsWithoutSplittingAPair) {
    std::u16string longText(45, u'a');
    EXPECT_EQ(TextOf(Layout(longText, {Head(1000, 300)})[1]).size(), 39u);
    std::u16string pairAtEnd = std::u16string(38, u'a') + u"\U0001F600";
    EXPECT_EQ(TextOf(Layout(pairAtEnd, {Head(1000, 300)})[1]), std::u16string(38, u'a'));
}

// y[1] is the lower end, the one that the lowering functions have to clear.
NoteItem Stem(int time, int x, int bottom) {
    NoteItem item = Record(kNoteItemLine);
    item.lineTag = kLineTagNote;
    item.id1 = time;
    item.x[0] = item.x[1] = x;
    item.y[1] = bottom;
    return item;
}

NoteItem Syllable(int time, int x, int y) {
    NoteItem item = Record(kNoteItemText);
    item.lineTag = kLineTagLyric;
    item.id1 = time;
    item.x[0] = x;
    item.y[0] = y;
    return item;
}

// The items of before go between the unread first item and the syllable; shift is the returned
// distance and y the syllable's final place.
struct LowerCase {
    const char* what;
    std::vector<NoteItem> before;
    int syllableY;
    int shift;
    int y;
};

// The syllable goes 5 below the lowest matching item: 400 gives 405, a shift of 25, and the stem's
// 450 gives 455, a shift of 75. A stem 5 ms from the syllable's time still matches, a head 10 ms
// away does not.
TEST(LowerSyllableBelowNoteTest, AboveItsHeadOrStemItMovesBelowTheLower) {
    const LowerCase cases[] = {
        {"above the head", {Head(1000, 300, 400)}, 380, 25, 405},
        {"stem reaches lower", {Head(1000, 300, 400), Stem(1005, 310, 450)}, 380, 75, 455},
        {"already below", {Head(1000, 300, 400)}, 410, 0, 410},
        {"other note", {Head(1010, 300, 400)}, 380, 0, 380},
        {"first item not read", {}, 380, 0, 380},
    };
    for (const LowerCase& c : cases) {
        // Item 0 has the syllable's own time, so reading it would move the syllable to 1004 and
        // fail each case.
        std::vector<NoteItem> list = {Head(1000, 300, 999)};
        list.insert(list.end(), c.before.begin(), c.before.end());
        list.push_back(Syllable(1000, 300, c.syllableY));
        EXPECT_EQ(LowerSyllableBelowNote(list, list.size() - 1), c.shift) << c.what;
        EXPECT_EQ(+list.back().y[0], c.y) << c.what;
    }
}

NoteItem Extension(int x0, int x1, int y) {
    NoteItem item = Record(kNoteItemLine);
    item.lineTag = kLineTagLyric;
    item.value = kValueExtension;
    item.x[0] = x0;
    item.x[1] = x1;
    item.y[0] = item.y[1] = y;
    return item;
}

// The ys fill the curve's points in order and must not outnumber the record's y array.
NoteItem Curve(int x, std::initializer_list<int> ys) {
    NoteItem item = Record(kNoteItemCurve);
    item.x[0] = x;
    int p = 0;
    for (int y : ys) item.y[p++] = y;
    return item;
}

// The line spans x 90 to 150 at y 250 and moves 1 below the lowest item beginning left of 150,
// whether listed before or after it. A line start ends the search on either side. The curve's
// lowest point, 360, gives 361, a shift of 111; a head at exactly 150 does not count.
TEST(LowerExtensionBelowItemsTest, BelowNotesAndCurvesLeftOfItsEnd) {
    struct Case {
        const char* what;
        std::vector<NoteItem> before, after;
        int shift, y;
    } cases[] = {
        {"head after it", {Head(1000, 100, 300)}, {Head(2000, 140, 340)}, 91, 341},
        {"lowest curve point", {Curve(50, {310, 360, 330, 305})}, {}, 111, 361},
        {"stem bottom", {Stem(1000, 100, 345)}, {}, 96, 346},
        {"right of its end", {}, {Head(2000, 150, 500)}, 0, 250},
        {"past a line start", {Head(1000, 100, 300)}, {LineStart(0), Head(2000, 120, 500)}, 51, 301},
        {"before a line start", {Head(1000, 100, 500), LineStart(0)}, {Head(2000, 120, 300)}, 51, 301},
        {"already below", {Head(1000, 100, 200)}, {}, 0, 250},
    };
    for (const Case& c : cases) {
        std::vector<NoteItem> list = {Head(1000, 100, 999)};
        list.insert(list.end(), c.before.begin(), c.before.end());
        // Taken before the push, so it is the index the extension line is about to get.
        const size_t r = list.size();
        list.push_back(Extension(90, 150, 250));
        list.insert(list.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(LowerExtensionBelowItems(list, r), c.shift) << c.what;
        EXPECT_EQ(+list[r].y[0], c.y) << c.what;
        EXPECT_EQ(+list[r].y[1], c.y) << c.what;
    }
}

// The syllable drops from 380 to 405, and its line takes the same 25, from 300 to 325, rather than
// going to 401 below the head. The line start ends that carried shift, so the second line is
// placed by the head at 600.
TEST(LyricPageWalkTest, ContinuationFollowsTheLoweredSyllableUntilALineStart) {
    std::vector<NoteItem> list = {Record(kNoteItemBeam), Head(1000, 100, 400), Syllable(1000, 100, 380),
                                  Extension(120, 160, 300), LineStart(0), Head(2000, 100, 600),
                                  Extension(90, 150, 250)};
    LyricPageWalk walk;
    // Ascending order matters: a syllable's shift must be known before its continuation line is
    // reached.
    for (size_t p = 0; p < list.size(); ++p) walk.Before(list, p);
    EXPECT_EQ(+list[2].y[0], 405);
    EXPECT_EQ(+list[3].y[0], 325);
    EXPECT_EQ(+list[3].y[1], 325);
    EXPECT_EQ(+list[6].y[0], 601);
}

}  // namespace
}  // namespace quillon
