/*
 * Prints generated songs and checks the page breaks, margins, header, footers and staff systems,
 * and that the screen comes back afterwards. A print runs in a fixed order: NX_BeginPrinting lays
 * the song out and returns the page count, NX_UpdatePrintPage fills the shared page list with one
 * page and returns its record count, and NX_EndPrinting restores the screen layout and styles. The
 * tests read that list directly and find headers and footers by their text. Page numbers start at
 * 1, and a call outside a running print or outside the page range returns 0.
 */
#include <gtest/gtest.h>
#include "score/score_track.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine/print_pages.h"
#include "engine/settings.h"
#include "engine_fixture.h"
#include "score/score_note.h"
#include "midi/text_encoding.h"
#include "tests/support/smf_builder.h"

namespace {

using notarix::BreakPrintPages;
using notarix::PrintPage;
using testsupport::SmfBuilder;

// A melody of quarter notes over the given number of 4/4 measures.
std::string WriteSong(int measures, bool drums = false) {
    // The keys repeat every eight notes, 60 to 67, so the systems stay about equally high and the
    // page count depends on the number of measures. The drum hit adds a second track that view
    // mode 3 does not show.
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < measures * 4; ++i) melody.NoteOn(0, 0, 60 + (i % 8), 100).NoteOff(96, 0, 60 + (i % 8));
    if (drums) b.Track().Name("Drums").NoteOn(0, 9, 38, 100).NoteOff(96, 9, 38);
    return b.WriteTempFile("print_song");
}

// The text is a fixed array of UTF-16 units that ends at the first zero, or at the end of the
// array when it is full.
std::string Text(const NoteItem& item) {
    std::u16string s;
    for (char16_t c : item.text) {
        if (c == 0) break;
        s.push_back(c);
    }
    return Utf16ToUtf8String(s.c_str());
}

class EnginePrintTest : public MeasuredEngineTest {
protected:
    // An ASSERT in a helper leaves only the helper, so a test goes on after a failed load and
    // reports its own failures too.
    void Load(int measures, bool drums = false) {
        ASSERT_EQ(NX_SetMidiFile(U16(WriteSong(measures, drums)).c_str(), 3, false, -1), 1);
    }
    static CNotarix& Engine() { return *notarix::Engine(); }
    static const NoteItemList& Page() { return Engine().PrintPageList(); }
    // Records of the page list whose text is exactly this.
    static std::vector<NoteItem> WithText(const std::string& text) {
        // Copies, because the next page update refills the list.
        std::vector<NoteItem> found;
        for (size_t i = 0; i < Page().Count(); ++i)
            if (Page().Item(i).kind == kNoteItemText && Text(Page().Item(i)) == text) found.push_back(Page().Item(i));
        return found;
    }
    // The footer box of the current print layout.
    static ItemBox FooterBox() {
        // The box is 40 high and ends at the bottom margin: with a margin of 50 it runs from 3418
        // to 3458. It is read while printing, when the layout holds the print margins.
        const CKMidiEditor& staff = *Engine().Staff();
        const int bottom = 3508 - staff.printStyle[PrintStyle::BottomMargin];
        return {staff.layout.leftMargin, bottom - 40, 2480 - staff.layout.rightMargin, bottom};
    }
};

TEST(PrintPageBreakTest, SystemsFillPagesBelowTheTitleBlock) {
    const struct {
        const char* what;
        std::vector<int> heights;
        int usable;
        int title;
        // A page's start is the sum of the system heights before it, without the title. The title
        // takes room on the first page but counts in its height only when there is a single page:
        // 300 + 100 + 100 gives 500. With three systems of 400, 300 + 400 fits in 1000 but a
        // second 400 does not, so the first page is {0, 400} and the other two systems share {400,
        // 800}. Without systems one page remains, with the title alone.
        std::vector<std::pair<int, int>> pages;  // start, height
    } cases[] = {
        {"one page keeps the title block", {100, 100}, 1000, 300, {{0, 500}}},
        {"an exact fit stays on the page", {350, 350}, 1000, 300, {{0, 1000}}},
        {"overflow opens a page", {400, 400, 400}, 1000, 300, {{0, 400}, {400, 800}}},
        {"later pages have no title block", {500, 500, 500, 500, 500}, 1000, 300,
         {{0, 500}, {500, 1000}, {1500, 1000}}},
        {"a system taller than a page gets one of its own", {1500, 200, 1200}, 1000, 300,
         {{0, 1500}, {1500, 200}, {1700, 1200}}},
        {"no systems", {}, 1000, 300, {{0, 300}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, int>> got;
        for (const PrintPage& p : BreakPrintPages(c.heights, c.usable, c.title)) got.emplace_back(p.start, p.height);
        EXPECT_EQ(got, c.pages) << c.what;
    }
}

TEST_F(EnginePrintTest, UnsetMarginsReportTheDefaults) {
    Load(2);
    int top = 0, bottom = 0, left = 0, right = 0;
    NX_GetPrintMargin(&top, &bottom, &left, &right);
    EXPECT_EQ(std::vector<int>({top, bottom, left, right}), std::vector<int>({100, 60, 90, 80}));
}

TEST_F(EnginePrintTest, MarginsAreStoredAndReported) {
    // The margins are set before a song is loaded and have to survive the load. The info call
    // answers 0 until then, and afterwards adds the staff's indent to the left margin.
    PrintMarginInfo info{-1, -1, -1, -1};
    NX_SetPrintMargin(50, 50, 98, 80);
    EXPECT_EQ(NX_GetPrintMarginInfo(&info), 0);
    Load(2);
    int top = 0, bottom = 0, left = 0, right = 0;
    NX_GetPrintMargin(&top, &bottom, &left, &right);
    EXPECT_EQ(std::vector<int>({top, bottom, left, right}), std::vector<int>({50, 50, 98, 80}));
    ASSERT_EQ(NX_GetPrintMarginInfo(&info), 1);
    EXPECT_EQ(info.left, 98 + Engine().Staff()->displayMetrics[DisplayMetric::Indent]);
    EXPECT_EQ(std::vector<int>({info.right, info.top, info.bottom}), std::vector<int>({80, 50, 50}));
}

TEST_F(EnginePrintTest, StaffSizeAndFontSizeSetters) {
    NX_SetPrintStaffSize(3);
    // Each expected entry is a start value plus what size 3 adds to it, 6 or 15 depending on the
    // entry.
    const int32_t* style = Engine().Staff()->printStyle;
    EXPECT_EQ(std::vector<int>({style[11], style[13], style[16], style[18], style[24]}),
              std::vector<int>({0 + 6, 19 + 15, 0 + 15, 0 + 6, 19 + 6}));
    NX_SetPrintFontSize(4, 0);
    EXPECT_EQ(Engine().Staff()->printFont1.increase, 4);
    EXPECT_EQ(Engine().Staff()->printFontFlag, 1);
    // Outside piano mode the first size alone raised the flag. In piano mode the second argument
    // decides: 0 clears the flag although the first is 4, and 2 sets it again.
    notarix::Settings().pianoMode = true;
    NX_SetPrintFontSize(4, 0);
    EXPECT_EQ(Engine().Staff()->printFontFlag, 0);
    NX_SetPrintFontSize(4, 2);
    EXPECT_EQ(Engine().Staff()->printFontFlag, 1);
    EXPECT_EQ(Engine().Staff()->printFont2.increase, 2);
}

TEST_F(EnginePrintTest, ShortSongPrintsOnePageWithFooterAndScreenComesBack) {
    NX_SetPrintMargin(50, 50, 98, 80);
    Load(8);
    const int screenWidth = Engine().Staff()->layout.viewWidth;
    ASSERT_GT(NX_UpdateTime(0, nullptr, nullptr), 0);
    EXPECT_EQ(NX_UpdatePrintPage(1), 0);  // not printing yet
    ASSERT_EQ(NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1), 1);
    EXPECT_TRUE(Engine().IsPrinting());
    EXPECT_EQ(Engine().Staff()->layout.viewWidth, 2480);
    EXPECT_EQ(NX_UpdatePrintPage(0), 0);
    EXPECT_EQ(NX_UpdatePrintPage(2), 0);
    const int count = NX_UpdatePrintPage(1);
    EXPECT_GT(count, 1);
    EXPECT_EQ(count, static_cast<int>(Page().Count()));
    const std::vector<NoteItem> footer = WithText("1 / 1");
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_EQ(std::vector<int>({footer[0].size, footer[0].style}), std::vector<int>({26, 1}));
    EXPECT_GE(footer[0].y[0], 3508 - 50 - 40);
    EXPECT_LE(footer[0].y[0], 3508 - 50);
    // The screen answers nothing while the page list holds a print page.
    EXPECT_EQ(NX_GetScorePage(), 0);
    EXPECT_EQ(NX_GetScoreWipe(), 0);
    // -7 shows that a refused call leaves the position untouched. The wipe area query differs: it
    // returns null but still writes a count of 0.
    int x = -7, y = -7;
    EXPECT_EQ(NX_UpdateTime(0, &x, &y), 0);
    EXPECT_EQ(x, -7);
    int areas = -1;
    EXPECT_EQ(NX_GetCurWipeArea(0, &areas, nullptr, nullptr), nullptr);
    EXPECT_EQ(areas, 0);
    NX_EndPrinting();
    EXPECT_GT(NX_GetScorePage(), 0);
    EXPECT_TRUE(WithText("1 / 1").empty());
    EXPECT_FALSE(Engine().IsPrinting());
    EXPECT_EQ(Engine().Staff()->layout.viewWidth, screenWidth);
    // The size limits have to return along with the view width, or later screen layouts would be
    // made for the paper size.
    EXPECT_EQ(Engine().Staff()->layout.maxWidth, 1262);
    EXPECT_EQ(Engine().Staff()->layout.maxHeight, 695);
    EXPECT_EQ(NX_UpdatePrintPage(1), 0);
}

// Page 1 of the print: the header's key row and metronome mark sit above the first system, whose
// measure number keeps clear of them, and the page breaks reserve the room the header took.
TEST_F(EnginePrintTest, FirstSystemStartsBelowTheSongHeader) {
    Load(40);
    const int n = NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1);
    ASSERT_GE(n, 1);
    ASSERT_GT(NX_UpdatePrintPage(1), 0);
    const CKMidiEditor& staff = *Engine().Staff();
    // The page breaks reserve the room that PrintTitleBlock computes, and the drawn header has to
    // take just that much, or the systems of page one would not fit where the breaks put them.
    const int origin = staff.layout.printStyle[PrintStyle::HeaderHeight];
    EXPECT_EQ(origin, notarix::PrintTitleBlock(staff));
    std::vector<NoteItem> key;
    for (size_t i = 0; i < Page().Count(); ++i)
        if (Page().Item(i).kind == kNoteItemText && Text(Page().Item(i)).rfind("조성 = ", 0) == 0)
            key.push_back(Page().Item(i));
    ASSERT_EQ(key.size(), 1u);
    const int headerBottom = key[0].y[0] + 20;
    EXPECT_LE(headerBottom, origin);
    for (const std::string& text : {std::string("="), std::string("120")})
        for (const NoteItem& item : WithText(text)) EXPECT_LE(item.y[0] + 20, origin) << text;
    // The text 1 can stand elsewhere on the page too, so only the one at the left margin counts as
    // the measure number.
    std::vector<NoteItem> number;
    for (const NoteItem& item : WithText("1"))
        if (item.x[0] == staff.layout.leftMargin) number.push_back(item);
    ASSERT_EQ(number.size(), 1u);
    EXPECT_GT(number[0].y[0], headerBottom) << "the measure number clears the key row";
    // The highest staff line: only level lines longer than 1000 count, which leaves out short
    // strokes such as ledger lines. The search starts from the page height and takes the smallest
    // y.
    int staffTop = 3508;
    for (size_t i = 0; i < Page().Count(); ++i) {
        const NoteItem& item = Page().Item(i);
        if (item.kind == kNoteItemLine && item.y[0] == item.y[1] && item.x[1] - item.x[0] > 1000)
            staffTop = std::min(staffTop, item.y[0]);
    }
    EXPECT_GT(staffTop, number[0].y[0] + 20);
    NX_EndPrinting();
}

TEST_F(EnginePrintTest, LongSongFootersNumberEveryPage) {
    Load(300);
    const int n = NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1);
    ASSERT_GE(n, 3);
    const ItemBox box = FooterBox();
    for (int k = 1; k <= n; ++k) {
        ASSERT_GT(NX_UpdatePrintPage(k), 0);
        const std::string number = std::to_string(k) + " / " + std::to_string(n);
        const std::vector<NoteItem> found = WithText(number);
        ASSERT_EQ(found.size(), 1u) << number;
        // Text is measured at 10 a character, so 1 / 3 is 50 wide and starts where half of the
        // remaining width lies on either side. The address has 20 characters, so it starts 200
        // left of the box's right edge.
        EXPECT_EQ(found[0].x[0], box.left + (box.right - box.left - 10 * static_cast<int>(number.size())) / 2);
        const std::vector<NoteItem> address = WithText("www.virellan.example");
        ASSERT_EQ(address.size(), 1u);
        EXPECT_EQ(address[0].x[0] + 10 * 20, box.right);
    }
    NX_EndPrinting();
    // With 15 as the first style option the same 300 measures come out as a single page.
    EXPECT_EQ(NX_BeginPrinting(1, 15, 1, 1, 3, 1, 1), 1);
    NX_EndPrinting();
}

// Piano mode is switched on before the print starts. Each page then has one region, 300 wide and
// as high as the footer box, in place of the address, and the page number stands left on odd pages
// and right on even ones.
TEST_F(EnginePrintTest, PianoModeFooterHasLogoRegionAndAlternatingNumbers) {
    Load(300);
    NX_SetPianoMode(1);
    const int n = NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1);
    ASSERT_GE(n, 3);
    const ItemBox box = FooterBox();
    for (int k = 1; k <= 3; ++k) {
        NX_UpdatePrintPage(k);
        int regions = 0;
        for (size_t i = 0; i < Page().Count(); ++i) {
            const NoteItem& item = Page().Item(i);
            if (item.kind != kNoteItemRegion) continue;
            ++regions;
            const std::vector<int> got{item.fontId, item.x[0], item.x[1], item.y[0], item.y[1]};
            EXPECT_EQ(got, std::vector<int>({0, box.left + 835, box.left + 1135, box.top, box.bottom}));
        }
        EXPECT_EQ(regions, 1);
        const std::string number = std::to_string(k) + " / " + std::to_string(n);
        const std::vector<NoteItem> found = WithText(number);
        ASSERT_EQ(found.size(), 1u);
        if (k % 2 == 0) EXPECT_EQ(found[0].x[0] + 10 * static_cast<int>(number.size()), box.right) << k;
        else EXPECT_EQ(found[0].x[0], box.left) << k;
        EXPECT_TRUE(WithText("www.virellan.example").empty());
    }
    NX_EndPrinting();
}

TEST_F(EnginePrintTest, EndOfPrintingGivesBackTheScreenStyles) {
    Load(4);
    NX_SetViewStyle(1);
    NX_SetNoteScaleType(2);
    const int32_t* options = Engine().Staff()->styleOptions;
    // The second and third arguments go into the first two style options for the length of the
    // print. All five options are compared afterwards, so the 5 and 6 passed here must not stay
    // behind either.
    NX_BeginPrinting(1, 3, 4, 5, 6, 1, 1);
    EXPECT_EQ(std::vector<int>(options, options + 2), std::vector<int>({3, 4}));
    NX_EndPrinting();
    EXPECT_EQ(std::vector<int>(options, options + 5), std::vector<int>({1, 2, 0, 1, 0}));
}

TEST_F(EnginePrintTest, SecondBeginKeepsTheRecordTrackCount) {
    Load(4);
    // The first start saves the 2 and sets the count to 0. If the second start saved again, it
    // would store that 0 and the end would restore the wrong count.
    Engine().Staff()->recordTrackCount = 2;
    NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1);
    EXPECT_EQ(Engine().Staff()->recordTrackCount, 0);
    NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1);
    NX_EndPrinting();
    EXPECT_EQ(Engine().Staff()->recordTrackCount, 2);
}

TEST_F(EnginePrintTest, AutomaticLineCountIsSuspendedWhilePrinting) {
    Load(4);
    CKMidiEditor& staff = *Engine().Staff();
    staff.autoCourses = 1;
    notarix::Settings().autoCourses = true;
    // Limits other than the usual 1262 by 695, so that the check at the end tells restored values
    // from defaults.
    staff.layout.maxWidth = 900;
    staff.layout.maxHeight = 500;
    NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1);
    EXPECT_EQ(staff.autoCourses, 0);
    EXPECT_FALSE(notarix::Settings().autoCourses);
    NX_EndPrinting();
    EXPECT_EQ(staff.autoCourses, 1);
    EXPECT_TRUE(notarix::Settings().autoCourses);
    EXPECT_EQ(staff.layout.maxWidth, 900);
    EXPECT_EQ(staff.layout.maxHeight, 500);
}

TEST_F(EnginePrintTest, WithoutSongNothingPrints) {
    EXPECT_EQ(NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1), 0);
    EXPECT_EQ(NX_UpdatePrintPage(1), 0);
    NX_EndPrinting();
    NX_Terminate();
    EXPECT_EQ(NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1), 0);
    EXPECT_EQ(NX_UpdatePrintPage(1), 0);
    NX_EndPrinting();
}

}  // namespace

namespace {

TEST_F(EnginePrintTest, HiddenTracksTakeNoRoomOnThePage) {
    Load(40, true);
    ASSERT_EQ(NX_GetVisibleTrackCnt(), 1);
    ASSERT_GT(Engine().Staff()->tracks.size(), 1u);
    ASSERT_GE(NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1), 1);
    const CKScoreTrack* shown = Engine().Staff()->VisibleTrack(0);
    ASSERT_NE(shown, nullptr);
    // The hidden drum track adds nothing: the total height is that of the current system alone,
    // and the second system starts where the first one ends.
    EXPECT_EQ(shown->GetTotalHeight(), shown->GetSystemHeight(shown->curSystem));
    ASSERT_GE(shown->systemTops.size(), 2u);
    EXPECT_EQ(shown->GetSystemTop(1), shown->GetSystemHeight(0));
    NX_EndPrinting();
}


// The song ends a few ticks past a bar line (a drum hit too short to notate), so its last
// measure holds no line in any shown track; the real measures must still be laid out.
TEST_F(EnginePrintTest, SongEndingJustPastABarLinePrintsItsMusic) {
    constexpr int kMeasures = 6;
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < kMeasures * 4; ++i) melody.NoteOn(0, 0, 60 + (i % 8), 100).NoteOff(96, 0, 60 + (i % 8));
    auto& drums = b.Track().Name("Drums");
    // The hits start on the bar lines: after the first, each comes 380 ticks after the end of a
    // hit of 4, which makes 384. The last one starts at 6 * 384 = 2304 and ends at 2307, 3 ticks
    // into a seventh measure. So the song has 7 parts, of which only 6 are visible in print.
    for (int i = 0; i < kMeasures; ++i) drums.NoteOn(i == 0 ? 0 : 380, 9, 38, 100).NoteOff(4, 9, 38);
    drums.NoteOn(380, 9, 42, 100).NoteOff(3, 9, 42);
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("print_tail")).c_str(), 3, false, -1), 1);
    ASSERT_EQ(NX_GetPartCount(), kMeasures + 1);
    EXPECT_GT(Engine().Staff()->layout.systemCount, 0);
    EXPECT_GT(NX_GetScorePage(), 0);

    ASSERT_EQ(NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1), 1);
    const StaffLayout& layout = Engine().Staff()->layout;
    EXPECT_GT(layout.systemCount, 0);
    EXPECT_EQ(layout.visiblePartCount, kMeasures);
    ASSERT_GT(NX_UpdatePrintPage(1), 0);
    size_t glyphs = 0;
    for (size_t i = 0; i < Page().Count(); ++i) glyphs += Page().Item(i).kind == kNoteItemGlyph ? 1 : 0;
    // One head for each of the 24 quarter notes is the least a page with all the music can hold.
    EXPECT_GE(glyphs, static_cast<size_t>(kMeasures * 4));
    NX_EndPrinting();
}

}  // namespace

namespace {

// Every head of a print system, with its half space, lies inside that system's band: the band
// runs from the system's top to the next system's top (the last one for its total height).
TEST_F(EnginePrintTest, SystemBandsHoldTheirHighestAndLowestHeads) {
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < 5 * 4; ++i) melody.NoteOn(0, 0, 64 + (i % 4), 100).NoteOff(96, 0, 64 + (i % 4));
    // Wide chords: no octave sign brings both ends back to the staff.
    for (int i = 0; i < 5 * 4; ++i) {
        // The outer notes run from 28 to 30 and from 91 to 95, while the measures before and after
        // stay within 64 to 67. The systems therefore need different heights, and one height for
        // all would not hold the chords.
        const int low = 28 + i % 3, high = 91 + i % 5;
        melody.NoteOn(0, 0, low, 100).NoteOn(0, 0, 60, 100).NoteOn(0, 0, high, 100);
        melody.NoteOff(96, 0, low).NoteOff(0, 0, 60).NoteOff(0, 0, high);
    }
    for (int i = 0; i < 5 * 4; ++i) melody.NoteOn(0, 0, 64 + (i % 4), 100).NoteOff(96, 0, 64 + (i % 4));
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("print_far")).c_str(), 3, false, -1), 1);
    ASSERT_GE(NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1), 1);
    CKScoreTrack* track = Engine().Staff()->VisibleTrack(0);
    ASSERT_NE(track, nullptr);
    const StaffLayout& layout = Engine().Staff()->layout;
    const int systems = static_cast<int>(track->systemTops.size());
    ASSERT_GE(systems, 3);
    // SystemStaffTop counts from the top of the page and GetSystemTop from the first system;
    // taking off these margins brings both to one scale.
    const int origin = layout.topMargin + layout.printTopOffset + track->topMargin;
    const int l = track->GetLineSpace();
    const int savedSystem = track->curSystem;
    for (int s = 0; s < systems; ++s) {
        // The total height is that of the current system, so the system has to be selected before
        // the last band is measured. The saved one is put back before the print ends.
        track->curSystem = s;
        const int bandTop = track->GetSystemTop(s);
        const int bandBottom = s + 1 < systems ? track->GetSystemTop(s + 1) : bandTop + track->GetTotalHeight();
        const int staffTop = track->SystemStaffTop(&layout, s) - origin;
        int first = 0, next = 0;
        track->GetSystemPartRange(s, &first, &next);
        for (int k = first; k < next; ++k) {
            const CKScorePart* part = track->GetVisiblePart(k);
            for (int v = 0; v < 2; ++v) {
                // A lowest position above the highest marks a voice without heads, which has no
                // range to check.
                if (part->posRange[2 * v] > part->posRange[2 * v + 1]) continue;
                // Positions count half spaces upwards: 10 falls on the staff top and 2 on the
                // bottom line, 4 spaces below. The highest position is held against the top of the
                // band and the lowest against its bottom, each widened by half a space for the
                // head itself.
                EXPECT_GE(staffTop + 5 * l - l * part->posRange[2 * v + 1] / 2 - l / 2, bandTop) << "system " << s;
                EXPECT_LE(staffTop + 5 * l - l * part->posRange[2 * v] / 2 + l / 2, bandBottom) << "system " << s;
            }
        }
    }
    track->curSystem = savedSystem;
    NX_EndPrinting();
}

}  // namespace

namespace {

using NoteId = std::pair<int32_t, int32_t>;  // time in ms and key, as head records name a note

// Collects the note heads by time and key, so a head that is drawn more than once still counts as
// one note. Glyphs with an id1 of -1 belong to no note.
std::set<NoteId> HeadsOnPrintPage(const NoteItemList& page) {
    std::set<NoteId> heads;
    for (size_t i = 0; i < page.Count(); ++i) {
        const NoteItem item = page.Item(i);  // a copy: the list's records are packed
        if (item.kind == kNoteItemGlyph && item.listValue == 1 && item.value == 0 && item.id1 != -1)
            heads.insert({item.id1, item.id2});
    }
    return heads;
}

// Pages printed one after another: the song header of page one lowers its systems, and the later
// pages must still hold every system their page breaks gave them.
TEST_F(EnginePrintTest, PagesPrintedInOrderDrawEveryNote) {
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("A long song title that wraps (second part)").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < 120 * 4; ++i) melody.NoteOn(0, 0, 60 + (i % 8), 100).NoteOff(96, 0, 60 + (i % 8));
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("print_title")).c_str(), 3, false, -1), 1);
    NX_SetPrintMargin(50, 50, 98, 80);
    const int n = NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1);
    ASSERT_GE(n, 3);
    const CKMidiEditor& staff = *Engine().Staff();
    const CKScoreTrack* track = staff.VisibleTrack(0);
    ASSERT_NE(track, nullptr);
    // The three title lines lower page one's systems by more than a system's height.
    ASSERT_GT(notarix::PrintTitleBlock(staff) - staff.layout.topMargin, track->GetSystemHeight(0));
    // The notes follow one another, so each has a time of its own and the set keeps all 480 apart.
    std::set<NoteId> notes;
    for (const auto& note : track->notes) notes.insert({note->time, note->key});
    std::set<NoteId> drawn;
    std::vector<std::set<NoteId>> pages;
    for (int k = 1; k <= n; ++k) {
        ASSERT_GT(NX_UpdatePrintPage(k), 0);
        pages.push_back(HeadsOnPrintPage(Page()));
        drawn.insert(pages.back().begin(), pages.back().end());
    }
    std::vector<NoteId> missing;
    // Both sets are sorted, as set_difference requires. With nothing missing, equal sizes also
    // rule out heads that match no note. The first missing note is read only when the check fails,
    // so an empty list is never indexed.
    std::set_difference(notes.begin(), notes.end(), drawn.begin(), drawn.end(), std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << missing.size() << " notes without a head, the first at " << missing[0].first
                                 << " ms";
    EXPECT_EQ(drawn.size(), notes.size());
    NX_EndPrinting();
    // The last page printed alone draws what it drew after the pages before it.
    ASSERT_EQ(NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1), n);
    ASSERT_GT(NX_UpdatePrintPage(n), 0);
    EXPECT_EQ(HeadsOnPrintPage(Page()), pages.back());
    NX_EndPrinting();
}

}  // namespace
