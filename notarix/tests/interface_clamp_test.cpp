// Hostile values through the C interface: every size, count and rate is clamped before any
// arithmetic (the test build traps signed overflow and bad float conversions), NaN is refused,
// and the engine still lays out and draws afterwards.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

// Writes 32 quarter notes of 96 ticks, eight 4/4 measures, so that there is something to lay out.
// Pitches run from 60 to 67 and repeat; the lyric comes at tick 3072, where the last note ends.
std::string WriteSong() {
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < 32; ++i) melody.NoteOn(0, 0, 60 + (i % 8), 100).NoteOff(96, 0, 60 + (i % 8));
    melody.Lyric(0, "la");
    return b.WriteTempFile("clamp_song");
}

// A std::function lets a lambda fit setters with different numbers of arguments to the one-value
// form that the test loops over.
struct IntSetter {
    const char* name;
    std::function<void(int)> set;
};

// Where a setter takes several values, some rows pass the extreme to all of them and others to one
// at a time, with ordinary values in the rest.
const IntSetter kIntSetters[] = {
    {"NX_ResizeStaff width and height", [](int v) { NX_ResizeStaff(v, v); }},
    {"NX_ResizeStaff width", [](int v) { NX_ResizeStaff(v, 695); }},
    {"NX_ResizeStaff height", [](int v) { NX_ResizeStaff(1262, v); }},
    {"NX_SetMaxStaffSize", [](int v) { NX_SetMaxStaffSize(v, v); }},
    {"NX_SetMaxHeight", [](int v) { NX_SetMaxHeight(v); }},
    {"NX_SetIncreaseFont", [](int v) { NX_SetIncreaseFont(v, v, v); }},
    {"NX_SetIncreaseFinger", [](int v) { NX_SetIncreaseFinger(v); }},
    {"NX_SetIncreaseDynMark", [](int v) { NX_SetIncreaseDynMark(v); }},
    {"NX_SetIncreaseInfo", [](int v) { NX_SetIncreaseInfo(v); }},
    {"NX_SetFixedCourseCntMode", [](int v) { NX_SetFixedCourseCntMode(1, v); }},
    {"NX_SetTransposeTone", [](int v) { NX_SetTransposeTone(v); }},
    {"NX_SetTransposeTrack", [](int v) { NX_SetTransposeTrack(v, 1); }},
    {"NX_SetSaxTranspose mode", [](int v) { NX_SetSaxTranspose(v, 0); }},
    {"NX_SetSaxTranspose part", [](int v) { NX_SetSaxTranspose(1, v); }},
    {"NX_SetOctaveTranspose", [](int v) { NX_SetOctaveTranspose(v, 0); }},
    {"NX_SetOctaveTranspose part", [](int v) { NX_SetOctaveTranspose(1, v); }},
    {"NX_SetCapoTranspose", [](int v) { NX_SetCapoTranspose(v); }},
    {"NX_SetPrintFontSize", [](int v) { NX_SetPrintFontSize(v, v); }},
    {"NX_SetPrintMargin", [](int v) { NX_SetPrintMargin(v, v, v, v); }},
    {"NX_SetPrintStaffSize", [](int v) { NX_SetPrintStaffSize(v); }},
    {"NX_SetStaffBaseDenom", [](int v) { NX_SetStaffBaseDenom(v); }},
    {"NX_SetMaxPartCnt", [](int v) { NX_SetMaxPartCnt(v); }},
};

// INT_MIN is here because it has no positive counterpart, so negating it overflows; 0 catches a
// size or count used as a divisor.
const int kHostileInts[] = {INT_MAX, INT_MIN, -1, 0};

struct RateSetter {
    const char* name;
    void (*set)(float);
};

const RateSetter kRateSetters[] = {{"NX_SetLyricSizeRate", NX_SetLyricSizeRate},
                                   {"NX_SetCodeSizeRate", NX_SetCodeSizeRate}};

// Setup steps that use ASSERT are void methods, and an ASSERT leaves just the method it is in.
// Tests therefore wrap the calls in ASSERT_NO_FATAL_FAILURE to stop as well.
class InterfaceClampTest : public MeasuredEngineTest {
protected:
    void Load() {
        ASSERT_EQ(NX_SetMidiFile(U16(WriteSong()).c_str(), 3, false, -1), 1);
        NX_ResizeStaff(1262, 695);
    }
    // Lays out, draws the first screen page and prints every print page; the screen records.
    static int DrawEverything() {
        // Puts the staff back to an ordinary size, so after a hostile resize this shows that the
        // engine recovers; values from the other setters stay in force.
        NX_ResizeStaff(1262, 695);
        NX_UpdateTime(0, nullptr, nullptr);
        const int records = NX_GetScorePage();
        // At least one item is allocated so that the pointer passed on is valid even with no
        // records. The negated count asks for that many records at once.
        std::vector<NoteItem> items(static_cast<size_t>(std::max(records, 1)));
        NX_GetNoteItem(-records, items.data(), 0);
        const int pages = NX_BeginPrinting(0, 0, 1, 1, 3, 1, 1);
        // Prints three pages at most, numbered from 1: ten pages print as 1 to 3, and a count of 0
        // or less prints none.
        for (int page = 1; page <= std::min(pages, 3); ++page) NX_UpdatePrintPage(page);
        NX_EndPrinting();
        return records;
    }
    // A fresh engine and settings for each case, so that no value stays from the case before.
    void ResetEngine() {
        // The order matters: the measurer goes before the engine it serves, the font path is set
        // before NX_Init, and the song is loaded once the new measurer is in place.
        measurer_.reset();
        NX_Terminate();
        notarix::ResetSettings();
        ASSERT_EQ(NX_SetFontPath(U16(fontDir_).c_str()), 0);
        ASSERT_EQ(NX_Init(), 0);
        measurer_.emplace();
        Load();
    }
};

// Runs 22 setters with 4 values each, 88 fresh engines. The trace names the setter and value, as a
// failure inside DrawEverything would not show them.
TEST_F(InterfaceClampTest, EverySetterTakesTheExtremesAndTheEngineStillDraws) {
    for (const IntSetter& setter : kIntSetters) {
        for (int value : kHostileInts) {
            SCOPED_TRACE(std::string(setter.name) + " " + std::to_string(value));
            ASSERT_NO_FATAL_FAILURE(ResetEngine());
            setter.set(value);
            EXPECT_GT(DrawEverything(), 0);
        }
    }
}

// The record count before NaN is the yardstick for "changes nothing". The later rates follow one
// another without a reset, so each is also applied on top of the one before.
TEST_F(InterfaceClampTest, RatesRefuseNaNAndClampTheRest) {
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 0.0f};
    for (const RateSetter& setter : kRateSetters) {
        ASSERT_NO_FATAL_FAILURE(ResetEngine());
        const int before = DrawEverything();
        setter.set(std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(DrawEverything(), before) << setter.name << ": NaN changes nothing";
        for (float rate : hostile) {
            SCOPED_TRACE(std::string(setter.name) + " " + std::to_string(rate));
            setter.set(rate);
            EXPECT_GT(DrawEverything(), 0);
        }
    }
}

TEST_F(InterfaceClampTest, PrintMarginsStayOnThePage) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // INT_MAX comes back as 3508, the two negative values as 0, and 50, already in range,
    // unchanged.
    NX_SetPrintMargin(INT_MAX, INT_MIN, -5, 50);
    int top = 0, bottom = 0, left = 0, right = 0;
    NX_GetPrintMargin(&top, &bottom, &left, &right);
    EXPECT_EQ(top, 3508);
    EXPECT_EQ(bottom, 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 50);
}

// A host measurer that answers absurd sizes cannot push the layout into overflow.
int HugeMeasure(const char16_t*, int, int, int, int* width, int* height) {
    // Either output pointer may be null, so each is checked before writing.
    if (width) *width = INT_MAX;
    if (height) *height = INT_MAX;
    return 1;
}

int NegativeMeasure(const char16_t*, int, int, int, int* width, int* height) {
    if (width) *width = INT_MIN;
    if (height) *height = INT_MIN;
    return 1;
}

// No record count is expected, since absurd text sizes may leave little to draw; the test is that
// layout and printing finish. The previous callback is put back before the next reset.
TEST_F(InterfaceClampTest, AHostMeasurerAnsweringExtremesIsClamped) {
    for (TextMeasureCallback measurer : {HugeMeasure, NegativeMeasure}) {
        ASSERT_NO_FATAL_FAILURE(ResetEngine());
        const TextMeasureCallback previous = NX_SetCallback(measurer);
        DrawEverything();
        NX_SetCallback(previous);
    }
}

TEST_F(InterfaceClampTest, NoteItemWithANegativeIndexBeforeAnyPageCopiesNothing) {
    NoteItem item;
    // The fill pattern makes any write visible, even one of zeros. INT_MIN is tried apart from -1
    // because it cannot be negated into a count.
    std::memset(&item, 0x5A, sizeof item);
    const NoteItem before = item;
    EXPECT_EQ(NX_GetNoteItem(-1, &item, 0), 0);
    EXPECT_EQ(NX_GetNoteItem(-1, &item, 1), 0);
    EXPECT_EQ(NX_GetNoteItem(INT_MIN, &item, 0), 0);
    EXPECT_EQ(std::memcmp(&item, &before, sizeof item), 0);
}

}  // namespace
