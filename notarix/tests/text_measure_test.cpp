/*
 * Checks how text sizes, font ids, styles and metrics follow from the font in a FontHolder, the
 * view settings and a measuring callback. The list under test points to the fixture's holder and
 * view, so a test changes those and then asks the list again. A fake measurer records its calls,
 * and its sizes can be changed halfway through a test, which tells a remembered size from a fresh
 * one. Glyph sizes live in a cache outside the list, so the fixture empties it around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/settings.h"
#include "layout/measure_glyph.h"
#include "layout/note_item_list.h"
#include "tests/support/fake_measurer.h"

namespace {

// The structure starts zeroed and the copy leaves its last byte alone, so a face name that is too
// long is cut but still terminated.
LOGFONTA MakeFont(const char* face, int32_t height, int32_t weight = 400, uint8_t italic = 0) {
    LOGFONTA font{};
    font.height = height;
    font.weight = weight;
    font.italic = italic;
    std::strncpy(font.faceName, face, sizeof font.faceName - 1);
    return font;
}

const char kLyricDefault[] = "\xED\x83\x9C \xEB\x82\x98\xEB\xAC\xB4";      // "태 나무"
const char kNanumGothic[] = "\xEB\x82\x98\xEB\x88\x94\xEA\xB3\xA0\xEB\x94\x95";  // "나눔고딕"

// The list is given plain pointers to view and holder. Both are declared before it, so they are
// destroyed after it.
class TextMeasureTest : public ::testing::Test {
protected:
    // The cache would otherwise carry glyph sizes from one test into the next and change the
    // number of recorded calls.
    void SetUp() override {
        ClearGlyphSizeCache();
        list.font = &holder;
        list.viewSettings = &view;
    }
    void TearDown() override { ClearGlyphSizeCache(); }
    void UseFont(const LOGFONTA& font) { holder.SetLogFont(&font); }
    notarix::ViewSettings view;
    FontHolder holder;
    NoteItemList list;
};

// With no callback the font height serves as both width and height, whatever the length of the
// text. Empty text differs by form: the wide call still gives 20 by 20, the UTF-8 call gives 0 by
// 0. A null list gives 0 by 0 in both static forms.
TEST_F(TextMeasureTest, WithoutMeasurer) {
    UseFont(MakeFont("Batang", 20));
    EXPECT_EQ(list.TextExtent(u"long text"), (TextExtentSize{20, 20}));
    EXPECT_EQ(list.TextExtent(u""), (TextExtentSize{20, 20}));
    EXPECT_EQ(list.TextExtentUtf8("x"), (TextExtentSize{20, 20}));
    EXPECT_EQ(list.TextExtentUtf8(""), (TextExtentSize{0, 0}));
    EXPECT_EQ(NoteItemList::MeasureTextUtf8(nullptr, "x"), (TextExtentSize{0, 0}));
    EXPECT_EQ(NoteItemList::MeasureTextWide(nullptr, u"x"), (TextExtentSize{0, 0}));
}

// Names are compared exactly, so "times new roman" in lower case gets 4, like an unknown face.
// Choosing Arial as the chord face gives it id 3 and moves Times New Roman from 3 to 8, unless
// that is the lyric face, which gets 4. Batang keeps 1 even as the chord face. Each row is checked
// through the free function and through the list, which must agree.
TEST_F(TextMeasureTest, FontIdsByFace) {
    struct Case {
        const char* chordFace;
        const char* lyricFace;
        const char* face;
        int id;
    } cases[] = {
        {nullptr, nullptr, "GLYVANT Virellan", 0},
        {nullptr, nullptr, "Batang", 1},
        {nullptr, nullptr, "MS Gothic", 2},
        {nullptr, nullptr, "Times New Roman", 3},
        {nullptr, nullptr, kLyricDefault, 4},
        {nullptr, nullptr, kNanumGothic, 6},
        {nullptr, nullptr, "MS Gothic,BoldItalic", 7},
        {nullptr, nullptr, "Arial", 4},
        {nullptr, nullptr, "times new roman", 4},
        {nullptr, nullptr, "", 4},
        {nullptr, nullptr, "\xFF\xFE", 4},
        {"Arial", nullptr, "Arial", 3},
        {"Arial", nullptr, "Times New Roman", 8},
        {"Arial", "Times New Roman", "Times New Roman", 4},
        {"Batang", nullptr, "Batang", 1},
        {"", "", "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        // Drops the faces set by the row before. Assigning in place keeps the address that the
        // list points to.
        view = notarix::ViewSettings{};
        if (c.chordFace) notarix::StoreFaceName(view.chordFontFace, c.chordFace);
        if (c.lyricFace) notarix::StoreFaceName(view.lyricFontFace, c.lyricFace);
        EXPECT_EQ(FontIdForFace(c.face, view), c.id);
        UseFont(MakeFont(c.face, 12));
        int id = -1;
        list.CurrentFontId(&id, nullptr, nullptr);
        EXPECT_EQ(id, c.id);
    }
}

// Size is the height without its sign. INT32_MIN has no positive counterpart in 32 bits and
// becomes INT32_MAX. Style adds 1 for a weight of exactly 700, so 800 is not bold, and 2 for a
// nonzero italic byte, so 9 counts as italic and bold italic is 3.
TEST_F(TextMeasureTest, SizeAndStyleOfTheCurrentFont) {
    struct Case {
        int32_t height, weight;
        uint8_t italic;
        int size, style;
    } cases[] = {
        {-32, 400, 0, 32, 0}, {30, 700, 0, 30, 1}, {30, 800, 0, 30, 0},
        {30, 700, 1, 30, 3},  {30, 400, 9, 30, 2}, {INT32_MIN, 0, 0, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        UseFont(MakeFont("Batang", c.height, c.weight, c.italic));
        int id = -1, size = -1, style = -1;
        list.CurrentFontId(&id, &size, &style);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(style, c.style);
    }
}

// A missing holder and a holder without a font give the same answer. The starting values of -1
// prove that all three outputs are written, even though there is no font to read.
TEST_F(TextMeasureTest, NoFontMeansNotationFontOfSizeZero) {
    FontHolder empty;
    for (const FontHolder* holderPtr : {static_cast<const FontHolder*>(nullptr), static_cast<const FontHolder*>(&empty)}) {
        list.font = holderPtr;
        int id = -1, size = -1, style = -1;
        list.CurrentFontId(&id, &size, &style);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(style, 0);
    }
}

// Ascent and descent add up to the height in each row. An odd positive height gives the extra unit
// to the ascent, so 31 splits into 16 and 15. A negative height keeps its sign in both parts and
// is divided differently, with -32 giving -28 and -4.
TEST_F(TextMeasureTest, TextMetrics) {
    struct Case {
        bool hasFont;
        int32_t height, ascent, descent;
    } cases[] = {{true, -32, -28, -4}, {true, 30, 15, 15}, {true, 31, 16, 15}, {true, 0, 0, 0}, {false, 0, 0, 0}};
    for (const Case& c : cases) {
        if (c.hasFont) UseFont(MakeFont("Batang", c.height));
        else holder.SetLogFont(nullptr);
        TEXTMETRICA metrics;
        // The junk fill shows that fields such as weight and charSet are really set to zero and
        // not just left alone.
        std::memset(&metrics, 0x5A, sizeof metrics);
        NoteItemList::GetTextMetrics(&list, &metrics);
        EXPECT_EQ(metrics.height, c.height);
        EXPECT_EQ(metrics.ascent, c.ascent);
        EXPECT_EQ(metrics.descent, c.descent);
        EXPECT_EQ(metrics.weight, 0);
        EXPECT_EQ(metrics.charSet, 0);
    }
    // A null destination only has to be survived, as there is no result to check.
    NoteItemList::GetTextMetrics(&list, nullptr);
}

// The same text measured twice reaches the callback twice, so sizes in a text font are not
// remembered. The callback receives UTF-16 even when the caller passed UTF-8, the height -18 as
// size 18, and bold italic as style 3.
TEST_F(TextMeasureTest, CallbackArgumentsAndTextFontsAreNotCached) {
    testsupport::FakeMeasurer measurer;
    view.textMeasureCallback = &testsupport::FakeMeasure;
    UseFont(MakeFont("Batang", -18, 700, 1));
    EXPECT_EQ(list.TextExtentUtf8("abc"), (TextExtentSize{30, 20}));
    EXPECT_EQ(list.TextExtent(u"abc"), (TextExtentSize{30, 20}));
    ASSERT_EQ(measurer.Calls().size(), 2u);
    EXPECT_EQ(measurer.Calls()[0].text, u"abc");
    EXPECT_EQ(measurer.Calls()[0].size, 18);
    EXPECT_EQ(measurer.Calls()[0].fontId, 1);
    EXPECT_EQ(measurer.Calls()[0].style, 3);
}

// Weight is not part of the cache key, so the bold entry also answers for the regular font. A
// longer text in this font is measured by its first unit alone, which is why the two-unit string
// is answered from the entry for U+0150 without a new call.
TEST_F(TextMeasureTest, GlyphSizesAreCachedPerMeasurerUnitAndSize) {
    testsupport::FakeMeasurer measurer;
    view.textMeasureCallback = &testsupport::FakeMeasure;
    UseFont(MakeFont("GLYVANT Virellan", 30, 700));
    EXPECT_EQ(list.TextExtent(u"\u0150"), (TextExtentSize{10, 20}));
    // From here on a width of 99 means a fresh measurement and 10 means a remembered one.
    measurer.Sizes().glyphWidth = 99;
    UseFont(MakeFont("GLYVANT Virellan", 30, 400));
    EXPECT_EQ(list.TextExtent(u"\u0150\u0151"), (TextExtentSize{10, 20}));
    EXPECT_EQ(measurer.Calls().size(), 1u);
    UseFont(MakeFont("GLYVANT Virellan", 31));
    EXPECT_EQ(list.TextExtent(u"\u0150"), (TextExtentSize{99, 20}));
    EXPECT_EQ(list.TextExtent(u"\u0151"), (TextExtentSize{99, 20}));
    EXPECT_EQ(measurer.Calls().size(), 3u);

    // Another measurer (a printer) gets its own entries.
    TextMeasureCallback printer = [](const char16_t*, int, int, int, int* w, int* h) {
        *w = 7;
        *h = 8;
        return 0;
    };
    view.textMeasureCallback = printer;
    EXPECT_EQ(list.TextExtent(u"\u0150"), (TextExtentSize{7, 8}));
    // Returning to the first measurer must find its old entries, so the number of calls stays at
    // 3.
    view.textMeasureCallback = &testsupport::FakeMeasure;
    EXPECT_EQ(list.TextExtent(u"\u0150"), (TextExtentSize{99, 20}));
    EXPECT_EQ(measurer.Calls().size(), 3u);
}

// The same list is used before and after clearing, so a size remembered inside the list would show
// up here as a stale width of 10. Two calls in all means that the middle request was answered
// without measuring.
TEST_F(TextMeasureTest, ListForgetsGlyphSizesWhenTheCacheIsCleared) {
    testsupport::FakeMeasurer measurer;
    view.textMeasureCallback = &testsupport::FakeMeasure;
    UseFont(MakeFont("GLYVANT Virellan", 30));
    EXPECT_EQ(list.TextExtent(u"\u0150"), (TextExtentSize{10, 20}));
    measurer.Sizes().glyphWidth = 99;
    EXPECT_EQ(list.TextExtent(u"\u0150"), (TextExtentSize{10, 20}));
    ClearGlyphSizeCache();
    EXPECT_EQ(list.TextExtent(u"\u0150"), (TextExtentSize{99, 20}));
    EXPECT_EQ(measurer.Calls().size(), 2u);
}

// Repeating the faces in turn for three rounds catches an id that is remembered for the wrong
// face.
TEST_F(TextMeasureTest, FaceIdsOfManyFacesByTurnsAndAfterTheChordFaceChanges) {
    struct Case {
        const char* face;
        int id;
    } cases[] = {{"GLYVANT Virellan", 0}, {"Batang", 1},         {"MS Gothic", 2}, {"Times New Roman", 3},
                 {kNanumGothic, 6},       {"MS Gothic,BoldItalic", 7}, {"Arial", 4}};
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.face);
            UseFont(MakeFont(c.face, 12));
            int id = -1;
            list.CurrentFontId(&id, nullptr, nullptr);
            EXPECT_EQ(id, c.id);
        }
    }
    // The view changes while ids for these faces have already been asked for. Arial must go from 4
    // to 3 and Times New Roman from 3 to 8, so an earlier answer may not outlive the setting it
    // came from.
    notarix::StoreFaceName(view.chordFontFace, "Arial");
    for (const auto& [face, id] : {std::pair<const char*, int>{"Arial", 3}, {"Times New Roman", 8}}) {
        UseFont(MakeFont(face, 12));
        int got = -1;
        list.CurrentFontId(&got, nullptr, nullptr);
        EXPECT_EQ(got, id) << face;
    }
}

// The width is reduced by one, so 14 gives 13, while the height is passed on as measured. Without
// a list the measured size is 0 by 0 and the same subtraction gives a width of -1, which callers
// must expect.
TEST_F(TextMeasureTest, MeasureGlyphAnswersWidthLessOne) {
    testsupport::FakeMeasurer measurer;
    view.textMeasureCallback = &testsupport::FakeMeasure;
    measurer.Sizes().glyphWidth = 14;
    measurer.Sizes().glyphHeight = 25;
    UseFont(MakeFont("GLYVANT Virellan", 30));
    int32_t w = 0, h = 0;
    MeasureGlyph(0x150, &list, &w, &h);
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 25);
    ASSERT_EQ(measurer.Calls().size(), 1u);
    EXPECT_EQ(measurer.Calls()[0].text, u"\u0150");
    MeasureGlyph(0x150, nullptr, &w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, 0);
}

// Reading returns 0 on success and -1 when no font is held or the destination is null. Setting
// returns 1 even for null, which removes the held font. The height changed to 99 after the call
// shows that the holder keeps its own copy.
TEST(FontHolderTest, KeepsOneCopy) {
    FontHolder holder;
    LOGFONTA out{};
    EXPECT_EQ(holder.GetLogFont(&out), -1);
    LOGFONTA font{};
    font.height = -12;
    // Fills the whole face name and leaves no terminator. The holder must end its copy itself,
    // which keeps 31 of the 32 characters.
    std::memset(font.faceName, 'x', sizeof font.faceName);
    EXPECT_EQ(holder.SetLogFont(&font), 1);
    font.height = 99;
    EXPECT_EQ(holder.GetLogFont(&out), 0);
    EXPECT_EQ(out.height, -12);
    EXPECT_EQ(out.faceName[31], '\0');
    EXPECT_EQ(std::string(out.faceName), std::string(31, 'x'));
    EXPECT_EQ(holder.GetLogFont(nullptr), -1);
    EXPECT_EQ(holder.SetLogFont(nullptr), 1);
    EXPECT_EQ(holder.GetLogFont(&out), -1);
}

}  // namespace
