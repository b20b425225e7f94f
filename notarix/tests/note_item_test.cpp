/*
 * Checks what a NoteItemList records when it is told to write text, glyphs, lines, shapes and
 * icons, and what its queries return afterwards. A test sets the font and the list's current
 * colour, value and tags, calls a writer, then reads the record back by index; the order matters,
 * because a record takes those settings at the time it is written. Text sizes come from a fake
 * measurer, so expected positions are plain arithmetic, with ten units of width for a character. A
 * derived fixture adds the area arrays that the hit queries need.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "layout/note_item_list.h"
#include "tests/support/fake_measurer.h"

namespace {

// Zero-initialising the structure and copying at most one character less than the array holds
// keeps the face name terminated, since strncpy adds no zero when it cuts a name.
LOGFONTA MakeFont(const char* face, int32_t height) {
    LOGFONTA font{};
    font.height = height;
    font.weight = 400;
    std::strncpy(font.faceName, face, sizeof font.faceName - 1);
    return font;
}

// The list holds pointers to the font holder and the view settings, so both are members of the
// fixture and a test can change either one between two writes without wiring the list again.
class NoteItemListTest : public ::testing::Test {
protected:
    void SetUp() override {
        measurer = std::make_unique<testsupport::FakeMeasurer>();
        // Routes measuring to the fake, which lets a test set the sizes it returns and see whether
        // it was called at all.
        view.textMeasureCallback = &testsupport::FakeMeasure;
        // The starting face is one whose characters come out as glyph items; tests that need plain
        // text items switch to Batang.
        UseFont("GLYVANT Virellan", 30);
        list.font = &holder;
        list.viewSettings = &view;
    }
    void TearDown() override { measurer.reset(); }
    // Replaces the font inside the same holder, so the list's font pointer stays valid and the
    // next item written uses the new face and height.
    void UseFont(const char* face, int32_t height) {
        LOGFONTA font = MakeFont(face, height);
        holder.SetLogFont(&font);
    }
    // Builds the string up to the first zero unit, so whatever follows the terminator has to be
    // checked separately.
    std::u16string Text(size_t index) const { return list.Item(index).text; }

    std::unique_ptr<testsupport::FakeMeasurer> measurer;
    notarix::ViewSettings view;
    FontHolder holder;
    // Declared after the view and the holder it points to, and therefore destroyed before them.
    NoteItemList list;
};

// The first character decides the adjustment, and only in the glyph face. Code 0x34 takes the
// scale: 30 * 2.0 gives 60, and 31 * 0.5 = 15.5 is cut to 15. Code 0x173 is raised, from 500 to
// 497 at height 250. Code 0x150 ignores the scale and stays at 30. The same codes in Batang become
// text items with neither change.
TEST_F(NoteItemListTest, GlyphAdjustmentsByFirstCode) {
    struct Case {
        const char* face;
        char16_t code;
        double scale;
        int32_t height;
        int32_t kind;
        int32_t size;
        int32_t y;
    } cases[] = {
        {"GLYVANT Virellan", 0x173, 1.0, 250, kNoteItemGlyph, 250, 497},
        {"GLYVANT Virellan", 0x34, 2.0, 30, kNoteItemGlyph, 60, 500},
        {"GLYVANT Virellan", 0x34, 0.5, 31, kNoteItemGlyph, 15, 500},
        {"GLYVANT Virellan", 0x150, 2.0, 30, kNoteItemGlyph, 30, 500},
        {"Batang", 0x34, 2.0, 30, kNoteItemText, 30, 500},
        {"Batang", 0x173, 1.0, 250, kNoteItemText, 250, 500},
    };
    for (const Case& c : cases) {
        // Adds the character code to a failure message, as the assertions are the same for every
        // row.
        SCOPED_TRACE(c.code);
        list.Clear();
        UseFont(c.face, c.height);
        const char16_t text[] = {c.code, 0};
        list.AddText(10, 500, text, c.scale);
        ASSERT_EQ(list.Count(), 1u);
        // The unary plus makes a temporary copy of the field, so gtest's reference parameters bind
        // to that and not to the member inside the record.
        EXPECT_EQ(+list.Item(0).kind, c.kind);
        EXPECT_EQ(+list.Item(0).size, c.size);
        EXPECT_EQ(+list.Item(0).y[0], c.y);
    }
}

// Gives each setting and argument its own value, so that two swapped fields would show up.
TEST_F(NoteItemListTest, AddTextFillsTheRecord) {
    list.curColour = 0x123456;
    list.curValue = 3;
    list.curLineTag = 2;
    list.curTag1 = 7;
    list.curTag2 = 8;
    // A negative height is stored as its magnitude: -24 becomes size 24.
    UseFont("Batang", -24);
    list.AddText(11, 22, u"do", 1.0, 5, 6, 9, 0x7F);
    const NoteItem& item = list.Item(0);
    EXPECT_EQ(+item.kind, kNoteItemText);
    EXPECT_EQ(+item.fontId, 1);
    EXPECT_EQ(+item.size, 24);
    EXPECT_EQ(std::u16string(item.text), u"do");
    EXPECT_EQ(+item.x[0], 11);
    EXPECT_EQ(+item.y[0], 22);
    EXPECT_EQ(+item.colour, 0x123456u);
    EXPECT_EQ(+item.listValue, 3);
    EXPECT_EQ(+item.lineTag, 2);
    EXPECT_EQ(+item.tag1, 7);
    EXPECT_EQ(+item.tag2, 8);
    EXPECT_EQ(+item.id1, 5);
    EXPECT_EQ(+item.id2, 6);
    EXPECT_EQ(+item.value, 9);
    EXPECT_EQ(+item.flag, 0x7F);
    EXPECT_EQ(+item.spare, 0);
    // Text uses only the first point. Joining x and y with a bitwise or gives zero only when both
    // are zero, so one comparison covers the pair.
    for (int i = 1; i < kNoteItemPoints; ++i) EXPECT_EQ(+item.x[i] | item.y[i], 0);
}

// At most 39 units are kept, and a surrogate pair is never split. With 38 letters before the pair,
// the cut at 39 would leave half of it, so the whole pair goes and 38 units remain. With 37
// letters the pair ends exactly at 39 and stays.
TEST_F(NoteItemListTest, LongTextsAreCutAtACharacterBoundary) {
    struct Case {
        std::u16string text;
        std::u16string kept;
    } cases[] = {
        {std::u16string(60, u'a'), std::u16string(39, u'a')},
        {std::u16string(39, u'a'), std::u16string(39, u'a')},
        {std::u16string(38, u'a') + u"\U0001D11E", std::u16string(38, u'a')},
        {std::u16string(37, u'a') + u"\U0001D11E", std::u16string(37, u'a') + u"\U0001D11E"},
    };
    for (const Case& c : cases) {
        list.Clear();
        list.AddText(0, 0, c.text.c_str(), 1.0);
        EXPECT_EQ(Text(0), c.kept);
        const NoteItem& item = list.Item(0);
        // Checks the rest of the buffer too: every unit after the kept text must be zero, so
        // nothing of the cut tail is left in the record.
        for (size_t i = c.kept.size(); i < kNoteItemTextUnits; ++i) EXPECT_EQ(+item.text[i], 0);
    }
}

// An empty string and a null pointer both add nothing, so callers may pass either. For a real text
// the fourth argument lands in id1 and the fifth in value, while id2, which this call cannot set,
// reads -1.
TEST_F(NoteItemListTest, AddTextUtf8SkipsEmptyTexts) {
    list.AddTextUtf8("", 1, 2);
    list.AddTextUtf8(nullptr, 1, 2);
    EXPECT_EQ(list.Count(), 0u);
    list.AddTextUtf8("rit.", 1, 2, 4, 3);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(Text(0), u"rit.");
    EXPECT_EQ(+list.Item(0).id1, 4);
    EXPECT_EQ(+list.Item(0).id2, -1);
    EXPECT_EQ(+list.Item(0).value, 3);
}

// With this flag the box is the output and no item is written. Three characters are 30 wide and
// the text is 20 high, so a box at 5, 7 ends at 35, 27.
TEST_F(NoteItemListTest, AlignedTextMeasureOnlyGrowsTheBox) {
    UseFont("Batang", 20);
    ItemBox box{5, 7, 0, 0};
    list.AddAlignedText("abc", &box, kAlignMeasureOnly);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(box.right, 35);
    EXPECT_EQ(box.bottom, 27);
}

// Without alignment flags a single line goes straight to the left top corner of the box. The empty
// call log pins that no measuring is spent on it.
TEST_F(NoteItemListTest, AlignedSingleLineWithoutFlagsIsNotMeasured) {
    UseFont("Batang", 20);
    ItemBox box{5, 7, 100, 100};
    list.AddAlignedText("abc", &box, 0);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_TRUE(measurer->Calls().empty());
    EXPECT_EQ(+list.Item(0).x[0], 5);
    EXPECT_EQ(+list.Item(0).y[0], 7);
}

TEST_F(NoteItemListTest, AlignedLinesPlacement) {
    UseFont("Batang", 20);
    measurer->Sizes().textHeight = 10;
    // "ab" is 20 wide, so centring in 100 gives x 40, and right alignment, which wins over
    // centring, gives 80. Two lines in a height of 40 start at 10 in the middle and at 20 at the
    // bottom. In a box only 5 high they start at the top, not above it. The last box has its right
    // edge left of its left edge: the distance counts as 100, so x is 100 + 40 = 140.
    struct Case {
        const char* text;
        int flags;
        ItemBox box;
        // A newline at the very start does not split the text: "\nab" stays one line of three
        // characters, hence x 35. A newline at the end adds no further line, but an empty line in
        // between is kept as an item.
        std::vector<std::u16string> lines;
        std::vector<int32_t> xs;
        // An empty line has no height of its own, so "cd" after it lands on the same y, 10, as the
        // empty line.
        std::vector<int32_t> ys;
    } cases[] = {
        {"ab\ncd", kAlignCentre, {0, 0, 100, 40}, {u"ab", u"cd"}, {40, 40}, {0, 10}},
        {"ab\ncd", kAlignCentre | kAlignMiddle, {0, 0, 100, 40}, {u"ab", u"cd"}, {40, 40}, {10, 20}},
        {"ab\ncd", kAlignCentre | kAlignBottom, {0, 0, 100, 40}, {u"ab", u"cd"}, {40, 40}, {20, 30}},
        {"ab\ncd", kAlignCentre | kAlignRight, {0, 0, 100, 40}, {u"ab", u"cd"}, {80, 80}, {0, 10}},
        {"ab\ncd", kAlignMiddle | kAlignBottom, {0, 0, 100, 5}, {u"ab", u"cd"}, {0, 0}, {0, 10}},
        {"\nab", kAlignCentre, {0, 0, 100, 40}, {u"\nab"}, {35, 0}, {0}},
        {"ab\n\ncd\n", kAlignCentre, {0, 0, 100, 40}, {u"ab", u"", u"cd"}, {40, 50, 40}, {0, 10, 10}},
        {"ab", kAlignCentre, {100, 0, 0, 40}, {u"ab"}, {140}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        list.Clear();
        // A copy, because the call takes the box by pointer and may write to it.
        ItemBox box = c.box;
        list.AddAlignedText(c.text, &box, c.flags);
        ASSERT_EQ(list.Count(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(Text(i), c.lines[i]);
            EXPECT_EQ(+list.Item(i).x[0], c.xs[i]);
            EXPECT_EQ(+list.Item(i).y[0], c.ys[i]);
            EXPECT_EQ(+list.Item(i).kind, kNoteItemText);
        }
    }
}

// The same two codes that are scaled or raised through AddText keep the font height 30 and the box
// top 100 when they arrive through aligned text, though they are still glyph items.
TEST_F(NoteItemListTest, AlignedTextSkipsGlyphAdjustments) {
    ItemBox box{0, 100, 50, 200};
    list.AddAlignedText("4", &box, kAlignCentre);
    list.AddAlignedText("\xC5\xB3", &box, kAlignCentre);  // U+0173
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(+list.Item(0).kind, kNoteItemGlyph);
    EXPECT_EQ(+list.Item(0).size, 30);
    EXPECT_EQ(+list.Item(1).y[0], 100);
}

// Dashes are 5 long with gaps of 2, so they start at 0, 7 and 14. The last one is cut at the end
// of the line: a length of 8 gives 0 to 5 and 7 to 8. Ends may come in either order and are sorted
// first. Slanted lines and lines of no length give no items.
TEST_F(NoteItemListTest, DashedLines) {
    using Dash = std::array<int32_t, 4>;
    struct Case {
        ItemBox line;
        std::vector<Dash> dashes;
    } cases[] = {
        {{0, 0, 20, 0}, {{0, 0, 5, 0}, {7, 0, 12, 0}, {14, 0, 19, 0}}},
        {{20, 0, 0, 0}, {{0, 0, 5, 0}, {7, 0, 12, 0}, {14, 0, 19, 0}}},
        {{0, 0, 5, 0}, {{0, 0, 5, 0}}},
        {{0, 0, 8, 0}, {{0, 0, 5, 0}, {7, 0, 8, 0}}},
        {{3, 12, 3, 0}, {{3, 0, 3, 5}, {3, 7, 3, 12}}},
        {{0, 0, 20, 20}, {}},
        {{4, 4, 4, 4}, {}},
    };
    const NoteItemPen pen{0, 3, 0xABCDEF};
    list.pen = &pen;
    for (const Case& c : cases) {
        list.Clear();
        list.AddDashedLine(c.line.left, c.line.top, c.line.right, c.line.bottom);
        ASSERT_EQ(list.Count(), c.dashes.size());
        for (size_t i = 0; i < c.dashes.size(); ++i) {
            const NoteItem& item = list.Item(i);
            // The extra parentheses keep the macro from splitting the braced list at its commas.
            EXPECT_EQ((Dash{item.x[0], item.y[0], item.x[1], item.y[1]}), c.dashes[i]);
            EXPECT_EQ(+item.kind, kNoteItemLine);
            EXPECT_EQ(+item.lineWidth, 3);
            EXPECT_EQ(+item.colour, 0xABCDEFu);
            EXPECT_EQ(+item.id1, -1);
        }
    }
    // The pen is a local of this test and the list keeps only its address, so the address is
    // dropped before the pen goes out of scope.
    list.pen = nullptr;
}

// Writes one item of each shape and compares them in the order written. Lines and polygons take
// width and colour from the pen, the others from their arguments or zero, and none uses the
// current colour 0x111111. A region stands apart: its list value is 0 although the current value
// is 1.
TEST_F(NoteItemListTest, ShapeWritersSetTheirFields) {
    const NoteItemPen pen{0, 2, 0x0000FF};
    list.pen = &pen;
    list.curColour = 0x111111;
    list.curValue = 1;
    list.curLineTag = 1;
    const ItemPoint curve[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    const ItemPoint polygon[3] = {{1, 1}, {9, 1}, {5, 9}};
    list.AddBeam(1, 2, 3, 4, 5, 0x22, 6);
    list.AddLine(1, 2, 3, 4, 7, 8);
    list.AddCurve(curve, 0x33);
    list.AddEllipse({1, 2, 3, 4}, 0x44, true);
    list.AddPolygon(polygon, 3, true);
    list.AddRoundRect({1, 2, 3, 4}, 0x55, 180.0f, 0.5f);
    list.AddRegion(1, 2, 3, 4);
    struct Expect {
        int32_t kind, lineWidth;
        uint32_t colour;
        int32_t fill, id1, id2, value, listValue;
    } expected[] = {
        {kNoteItemBeam, 5, 0x22, 0, -1, -1, 6, 1},   {kNoteItemLine, 2, 0x0000FF, 0, 7, -1, 8, 1},
        {kNoteItemCurve, 1, 0x33, 0, -1, -1, 0, 1},  {kNoteItemEllipse, 0, 0x44, 1, -1, -1, 0, 1},
        {kNoteItemPolygon, 2, 0x0000FF, 1, 0, 0, 0, 1}, {kNoteItemRoundRect, 0, 0x55, 0, -1, -1, 0, 1},
        {kNoteItemRegion, 0, 0, 0, -1, -1, 0, 0},
    };
    ASSERT_EQ(list.Count(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const NoteItem& item = list.Item(i);
        EXPECT_EQ(+item.kind, expected[i].kind);
        EXPECT_EQ(+item.lineWidth, expected[i].lineWidth);
        EXPECT_EQ(+item.colour, expected[i].colour);
        EXPECT_EQ(+item.fill, expected[i].fill);
        EXPECT_EQ(+item.id1, expected[i].id1);
        EXPECT_EQ(+item.id2, expected[i].id2);
        EXPECT_EQ(+item.value, expected[i].value);
        EXPECT_EQ(+item.listValue, expected[i].listValue);
    }
    // The fourth curve point and the third polygon point show that all given points are stored;
    // the polygon's unused fourth slot stays zero.
    EXPECT_EQ(+list.Item(2).x[3], 7);
    EXPECT_EQ(+list.Item(4).x[2], 5);
    EXPECT_EQ(+list.Item(4).y[3], 0);
    // The two fractional arguments of the rounded rectangle are stored as integers times 10000:
    // 180.0 becomes 1800000 and 0.5 becomes 5000.
    EXPECT_EQ(+list.Item(5).x[2], 1800000);
    EXPECT_EQ(+list.Item(5).y[2], 5000);
    EXPECT_EQ(+list.Item(6).tag1, -1);
    EXPECT_EQ(+list.Item(6).tag2, -1);
}

// The size is the font height times the wanted width over the glyph's measured width: 30 * 40 / 10
// = 120, and 60 when the glyph is 20 wide. A measured width of 0 cannot be divided by, so the font
// height 30 is kept. Type 5 has no character, but its item is still written and sized.
TEST_F(NoteItemListTest, IconsScaleToTheirWidth) {
    struct Case {
        int type;
        int glyphWidth;
        std::u16string text;
        int32_t size;
    } cases[] = {
        {0, 10, u"\u020E", 120}, {1, 20, u"\u0213", 60}, {2, 10, u"\u0200", 120}, {2, 0, u"\u0200", 30},
        {5, 10, u"", 120},
    };
    list.curTag1 = 4;
    for (const Case& c : cases) {
        list.Clear();
        // Glyph sizes are cached outside the list, so clearing the list is not enough; without
        // this a later row would still see the width set for an earlier one.
        ClearGlyphSizeCache();
        measurer->Sizes().glyphWidth = c.glyphWidth;
        list.AddIcon(c.type, 77, 5, 6, 40);
        const NoteItem& item = list.Item(0);
        EXPECT_EQ(+item.kind, kNoteItemIcon);
        EXPECT_EQ(Text(0), c.text);
        EXPECT_EQ(+item.size, c.size);
        EXPECT_EQ(+item.fill, c.type);
        EXPECT_EQ(+item.tag1, 4);
        EXPECT_EQ(+item.tag2, 77);
        EXPECT_EQ(+item.x[1], 40);
    }
}

// A count below zero copies that many items from the start, limited to what the list holds; a
// count of zero or more is the index of a single item. So -3 on two items fills two slots, and
// index 2 copies nothing.
TEST_F(NoteItemListTest, CopyItems) {
    list.AddLine(1, 0, 0, 0);
    list.AddLine(2, 0, 0, 0);
    NoteItem slots[3];
    // The fill pattern marks slots the call must leave alone; a slot still reading 0xABABABAB was
    // not written.
    std::memset(slots, 0xAB, sizeof slots);
    list.CopyItems(-3, slots);
    EXPECT_EQ(+slots[0].x[0], 1);
    EXPECT_EQ(+slots[1].x[0], 2);
    EXPECT_EQ(+slots[2].kind, static_cast<int32_t>(0xABABABAB));
    NoteItem one;
    std::memset(&one, 0xAB, sizeof one);
    list.CopyItems(2, &one);
    EXPECT_EQ(+one.kind, static_cast<int32_t>(0xABABABAB));
    std::memset(slots, 0xAB, sizeof slots);
    // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow. It must act
    // like any other large count and copy both items.
    list.CopyItems(INT32_MIN, slots);
    EXPECT_EQ(+slots[1].x[0], 2);
    EXPECT_EQ(+slots[2].kind, static_cast<int32_t>(0xABABABAB));
    list.CopyItems(1, &one);
    EXPECT_EQ(+one.x[0], 2);
}

// Both ids must match within one record, so 0 with 101 fails although each occurs somewhere. After
// twelve items the last ten are numbers 2 to 11, which puts item 1 out of reach and keeps item 2.
TEST_F(NoteItemListTest, HasRecentItemLooksAtTheLastTen) {
    list.curTag2 = 3;
    for (int i = 0; i < 3; ++i) list.AddText(0, 0, u"\u0150", 1.0, i, 100 + i);
    EXPECT_TRUE(list.HasRecentItem(0, 100));
    EXPECT_FALSE(list.HasRecentItem(0, 101));
    for (int i = 3; i < 12; ++i) list.AddText(0, 0, u"\u0150", 1.0, i, 100 + i);
    EXPECT_FALSE(list.HasRecentItem(1, 101));
    EXPECT_TRUE(list.HasRecentItem(2, 102));
    // The search also compares the list's current second tag with the one stored in the item, so
    // changing it from 3 to 4 hides a record that was found a moment ago.
    list.curTag2 = 4;
    EXPECT_FALSE(list.HasRecentItem(2, 102));
}

// Here -1 is an ordinary tag value and no wildcard, and both tags must match. Items 1 and 4 carry
// -1, -1 and go; item 3 carries -1, 6 and stays, as does item 2.
TEST_F(NoteItemListTest, RemoveByTagsKeepsTheOthersInOrder) {
    list.AddLine(1, 0, 0, 0);
    list.curTag1 = 5;
    list.curTag2 = 6;
    list.AddLine(2, 0, 0, 0);
    list.curTag1 = -1;
    list.AddLine(3, 0, 0, 0);
    list.curTag2 = -1;
    list.AddLine(4, 0, 0, 0);
    list.RemoveByTags(-1, -1);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(+list.Item(0).x[0], 2);
    EXPECT_EQ(+list.Item(1).x[0], 3);
}

// Adds an area table and shorthand for glyph and text items. Areas are stored as parallel arrays,
// one array per edge and one for the line tag, and the query is told how many entries to use.
class ItemsInAreasTest : public NoteItemListTest {
protected:
    void SetUp() override {
        NoteItemListTest::SetUp();
        std::memset(&areas, 0, sizeof areas);
        // Items with list value 0 are passed over by the area query, so the tests start from 1.
        list.curValue = 1;
        list.curLineTag = 1;
    }
    void SetArea(int a, ItemBox box, int32_t lineTag) {
        areas.left[a] = box.left;
        areas.top[a] = box.top;
        areas.right[a] = box.right;
        areas.bottom[a] = box.bottom;
        areas.lineTag[a] = lineTag;
    }
    // Turns the result into a vector, with a null pointer standing for no hits. The count starts
    // at -1 so that it cannot look valid unless the query sets it.
    std::vector<int32_t> Query(int n) {
        int count = -1;
        const int32_t* found = list.ItemsInAreas(areas, n, &count);
        return found ? std::vector<int32_t>(found, found + count) : std::vector<int32_t>();
    }
    // Switches to the glyph face, and leaves both the face and the line tag set for whatever is
    // written next. Word does the same with the text face.
    void Glyph(int32_t x, int32_t y, int32_t lineTag) {
        UseFont("GLYVANT Virellan", 30);
        list.curLineTag = lineTag;
        list.AddText(x, y, u"\u0150", 1.0);
    }
    void Word(int32_t x, int32_t y, int32_t lineTag) {
        UseFont("Batang", 30);
        list.curLineTag = lineTag;
        list.AddText(x, y, u"C", 1.0);
    }
    ItemAreas areas;
};

// The null result comes with a count of 0, so a caller may loop over the count without testing the
// pointer.
TEST_F(ItemsInAreasTest, EmptyListGivesNothing) {
    int count = -1;
    EXPECT_EQ(list.ItemsInAreas(areas, 1, &count), nullptr);
    EXPECT_EQ(count, 0);
}

// An item is tested at its y plus half the anchor offset for its kind: 10 for glyphs and 5 for
// text here. For these anchors the right edge is outside, whereas a line is taken when its whole
// box fits, edges included.
TEST_F(ItemsInAreasTest, SelectionByKindAnchorAndLineTag) {
    view.glyphAnchorOffset = 20;
    view.textAnchorOffset = 10;
    SetArea(0, {0, 100, 50, 200}, 1);
    Glyph(10, 85, 1);    // 0: 85 + 10 inside? no: 95 < 100
    Glyph(10, 90, 1);    // 1: 100 inside
    Glyph(50, 150, 1);   // 2: right edge excluded
    Glyph(10, 150, 2);   // 3: other line tag
    Word(10, 95, 1);     // 4: 95 + 5 inside
    list.curLineTag = 1;
    list.AddLine(0, 100, 50, 200);   // 5: box inside
    list.AddLine(0, 100, 51, 200);   // 6: box sticks out
    list.curValue = 0;
    list.AddText(10, 150, u"\u0150", 1.0);  // 7: list value 0
    EXPECT_EQ(Query(1), (std::vector<int32_t>{1, 4, 5}));
}

// A selected text takes the glyphs with line tag 0 that follow it, wherever they stand. The first
// item that is neither selected nor such a glyph ends this, so items 3 and 6 each stop the run.
TEST_F(ItemsInAreasTest, GlyphAfterSelectedTextIsCarried) {
    SetArea(0, {0, 0, 100, 100}, 2);
    Word(10, 10, 2);     // 0 selected, sets carry
    Glyph(500, 500, 0);  // 1 carried
    Glyph(600, 600, 0);  // 2 still carried
    Glyph(700, 700, 1);  // 3 not carried, clears
    Glyph(800, 800, 0);  // 4 nothing to carry
    Word(10, 10, 2);     // 5
    Word(500, 500, 2);   // 6 outside clears
    Glyph(500, 500, 0);  // 7
    EXPECT_EQ(Query(1), (std::vector<int32_t>{0, 1, 2, 5}));
}

TEST_F(ItemsInAreasTest, AreaCountIsClampedAndResultsStopAt64) {
    // Area a covers x from 1000 + 10a up to, but not including, 1010 + 10a. A glyph at 1195 is
    // therefore only in area 19, which is used when the count is at least 20.
    for (int a = 0; a < kMaxAreas; ++a) SetArea(a, {1000 + a * 10, 0, 1010 + a * 10, 100}, 1);
    Glyph(1195, 10, 1);
    EXPECT_EQ(Query(25), (std::vector<int32_t>{0}));
    EXPECT_TRUE(Query(-3).empty());
    EXPECT_TRUE(Query(19).empty());
    for (int i = 0; i < 80; ++i) Glyph(1195, 10, 1);
    std::vector<int32_t> found = Query(20);
    ASSERT_EQ(found.size(), static_cast<size_t>(kMaxAreaResults));
    // Results are taken in list order and the rest is dropped, so the last index is one less than
    // the limit.
    EXPECT_EQ(found.back(), kMaxAreaResults - 1);
}

// The arguments are a start and a width, so 10, 10 covers 10 up to but not including 20. An item
// counts when it overlaps the range, which is why the line from 5 to 15 is found and the one
// ending at 5 is not.
TEST_F(NoteItemListTest, ItemsInXRange) {
    int count = -1;
    EXPECT_EQ(list.ItemsInXRange(0, 10, &count), nullptr);
    EXPECT_EQ(count, 0);
    list.AddText(10, 0, u"\u0150", 1.0);  // 0 in
    list.AddText(20, 0, u"\u0150", 1.0);  // 1 x + width excluded
    list.AddLine(0, 0, 5, 0);             // 2 ends before
    list.AddLine(5, 0, 15, 0);            // 3 overlaps
    list.AddLine(25, 0, 30, 0);           // 4 starts after
    const int32_t* found = list.ItemsInXRange(10, 10, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(found[0], 0);
    EXPECT_EQ(found[1], 3);
    EXPECT_EQ(list.ItemsInXRange(1000, 10, &count), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
