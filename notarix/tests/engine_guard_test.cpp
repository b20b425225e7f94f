/*
 * Checks what the library's functions do when no engine is running, or when one runs without a
 * song. Two tables pair each function with the guard it has, one for functions that return a
 * failure value and one for those that only fill out-values. The tests walk the tables first
 * without an engine, then after NX_Init for the rows that also need a song. The later tests follow
 * the engine's life: what NX_Init refuses, keeps or empties, and which settings outlive
 * NX_Terminate. The fixture starts no engine, so each test calls NX_Init at the point where it
 * needs one.
 */
#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/note_item_list.h"
#include "layout/text_measure.h"
#include "tests/support/fake_measurer.h"
#include "tests/support/smf_builder.h"

namespace {

// kE marks functions that refuse without an engine, kL those that also refuse while an engine has
// no song. A new row gets kL only if its failure value holds in both states.
enum Guard { kE, kL };

struct GuardCase {
    const char* name;
    Guard guard;
    // Runs the function when a test calls it, not when the table is built, so the same row can be
    // tried in different engine states.
    std::function<intptr_t()> call;
    intptr_t fail;
};

// The overloads of R bring pointers, integers, flags and floats to one type, so that a single
// table can hold every function. A null pointer becomes 0.
template <typename T>
intptr_t R(T* p) {
    return reinterpret_cast<intptr_t>(p);
}
intptr_t R(int v) { return v; }
intptr_t R(bool v) { return v ? 1 : 0; }
// Tested against zero instead of converted, since a result such as 0.5 would be cut to 0 and pass
// for a failure.
intptr_t R(float v) { return v == 0.0f ? 0 : 1; }

// The start value of the out-values. Untouched takes its out-value by reference because the order
// in which arguments are evaluated is not fixed: a copy could be made before the call had written
// to it. Its marker -7777 matches no row, as the failure values are all 0 or -1.
constexpr int kSentinel = 0x5A5A;
// The call's result, or a marker when it wrote the out-value it must leave alone.
intptr_t Untouched(intptr_t result, const int& out) { return out == kSentinel ? result : -7777; }

// Out-values are set to the sentinel right before the call, and a write turns the result into one
// that cannot match. The NX_GetShownStaff row does this by multiplying: if the buffer was changed,
// -1 becomes 0 and the row fails.
const GuardCase kCases[] = {
    {"NX_SetMidiFile", kE, [] { return R(NX_SetMidiFile(u"x.mid", 3, false, -1)); }, 0},
    {"NX_HasRapTrack", kE, [] { return R(NX_HasRapTrack(u"x.mid", 3)); }, 0},
    {"NX_SetMidiStream", kE, [] { return R(NX_SetMidiStream(nullptr, false)); }, -1},
    {"NX_SetMidiEventList", kE, [] { return R(NX_SetMidiEventList(nullptr, 0)); }, -1},
    {"NX_HasRap1Track", kE, [] { return R(NX_HasRap1Track()); }, 0},
    {"NX_IsEtudeMIDI", kE, [] { return R(NX_IsEtudeMIDI()); }, 0},
    {"NX_ResizeStaff", kE, [] { return R(NX_ResizeStaff(800, 600)); }, 0},
    {"NX_SetStaffViewMode", kE, [] { return R(NX_SetStaffViewMode(1, false)); }, 0},
    {"NX_SetGradeViewMode", kE, [] { int w = kSentinel; return Untouched(R(NX_SetGradeViewMode(&w, 0, nullptr, 10)), w); }, -1},
    {"NX_SetFixedCourseCntMode", kE, [] { return R(NX_SetFixedCourseCntMode(1, 2)); }, -1},
    {"NX_IsAllPartNoVisible", kE, [] { return R(NX_IsAllPartNoVisible()); }, 0},
    {"NX_SetLyricFont", kE, [] { return R(NX_SetLyricFont(u"Foo")); }, 0},
    {"NX_SetCodeFont", kE, [] { return R(NX_SetCodeFont(u"Foo")); }, 0},
    {"NX_UpdateTime", kL, [] { int x = kSentinel; return Untouched(R(NX_UpdateTime(0, &x, nullptr)), x); }, 0},
    {"NX_GetScorePage", kL, [] { return R(NX_GetScorePage()); }, 0},
    {"NX_GetScoreWipe", kL, [] { return R(NX_GetScoreWipe()); }, 0},
    {"NX_GetNoteItem", kE, [] { NoteItem item; return R(NX_GetNoteItem(0, &item, 0)); }, 0},
    {"NX_GetFontInfoStrs", kE, [] { char n[8]; return R(NX_GetFontInfoStrs(1, n, 8, nullptr, 0)); }, 0},
    {"NX_GetSliderHeight", kL, [] { return R(NX_GetSliderHeight()); }, 0},
    {"NX_GetCurWipeArea", kL, [] { int c = kSentinel; return Untouched(R(NX_GetCurWipeArea(0, &c, nullptr, nullptr)), c); }, 0},
    {"NX_GetPlayNoteList", kL, [] { int c = kSentinel; return Untouched(R(NX_GetPlayNoteList(0, &c, nullptr, nullptr)), c); }, 0},
    {"NX_GetGradeDrawingObjects", kL, [] { int c = kSentinel; return Untouched(R(NX_GetGradeDrawingObjects(0, 10, &c)), c); }, 0},
    {"NX_GetRap1TrackPosY", kE, [] { return R(NX_GetRap1TrackPosY(nullptr)); }, -1},
    {"NX_GetFirstTrackPosY", kE, [] { return R(NX_GetFirstTrackPosY(nullptr)); }, -1},
    {"NX_GetCourseCnt", kE, [] { return R(NX_GetCourseCnt()); }, 0},
    {"NX_GetStavesSpace", kE, [] { return R(NX_GetStavesSpace()); }, 0},
    {"NX_GetVisibleTrackCnt", kE, [] { return R(NX_GetVisibleTrackCnt()); }, -1},
    {"NX_GetShownStaff", kE, [] { char n[8] = "x"; return R(NX_GetShownStaff(0, n, 8)) * (n[0] == 'x' ? 1 : 0); }, -1},
    {"NX_GetGenderDeltaKey", kL, [] { int m = kSentinel; return Untouched(R(NX_GetGenderDeltaKey(&m, nullptr)), m); }, 0},
    {"NX_GetBallanceInfo", kL, [] { int m = kSentinel; return Untouched(R(NX_GetBallanceInfo(&m, nullptr, nullptr, nullptr)), m); }, 0},
    {"NX_SetSaxTranspose", kE, [] { return R(NX_SetSaxTranspose(1, 0)); }, 0},
    {"NX_SetOctaveTranspose", kE, [] { return R(NX_SetOctaveTranspose(1, 0)); }, 0},
    {"NX_SetCapoTranspose", kE, [] { return R(NX_SetCapoTranspose(2)); }, 0},
    {"NX_SetTransposeTone", kE, [] { return R(NX_SetTransposeTone(2)); }, 0},
    {"NX_SetTransposeTrack", kE, [] { return R(NX_SetTransposeTrack(2, 0)); }, 0},
    {"NX_TimeToPartNo", kE, [] { return R(NX_TimeToPartNo(0)); }, -1},
    {"NX_GetKeySignatureAt", kE, [] { int k = kSentinel; return Untouched(R(NX_GetKeySignatureAt(0, &k, nullptr)), k); }, 0},
    {"NX_GetCurClock", kE, [] { return R(NX_GetCurClock()); }, -1},
    {"NX_GetFirstMeasureTimePos", kE, [] { int s = kSentinel; return Untouched(R(NX_GetFirstMeasureTimePos(&s, nullptr)), s); }, 0},
    {"NX_GetPostLudeTimePos", kE, [] { int s = kSentinel; return Untouched(R(NX_GetPostLudeTimePos(&s, nullptr)), s); }, 0},
    {"NX_GetSkipInterludeTimePos", kE, [] { return R(NX_GetSkipInterludeTimePos(0)); }, -1},
    {"NX_SetLudeInfo", kE, [] { return R(NX_SetLudeInfo(nullptr)); }, -1},
    {"NX_GetMoveOnePart", kE, [] { return R(NX_GetMoveOnePart(0, true)); }, -1},
    {"NX_GetTimePosOfPart", kL, [] { return R(NX_GetTimePosOfPart(0)); }, -1},
    {"NX_GetPartCount", kE, [] { return R(NX_GetPartCount()); }, 0},
    {"NX_GetVisiblePartCount", kE, [] { return R(NX_GetVisiblePartCount()); }, 0},
    {"NX_GetTotalTime", kL, [] { return R(NX_GetTotalTime()); }, 0},
    {"NX_ConvertTimeToClock", kL, [] { return R(NX_ConvertTimeToClock(0)); }, -1},
    {"NX_ConvertClockToTime", kE, [] { return R(NX_ConvertClockToTime(0)); }, -1},
    {"NX_GetScorePartInfos", kL, [] { int c = kSentinel; return Untouched(R(NX_GetScorePartInfos(&c)), c); }, 0},
    {"NX_GetLyricInfos", kE, [] { int c = kSentinel; return Untouched(R(NX_GetLyricInfos(&c, 0)), c); }, 0},
    {"NX_GetLyricCount", kE, [] { return R(NX_GetLyricCount(0)); }, -1},
    {"NX_GetLyricLine", kE, [] { static LyricLineInfo line; return R(NX_GetLyricLine(0, &line, 0)); }, -1},
    {"NX_GetMidiTitle", kL, [] { int n = kSentinel; return Untouched(R(NX_GetMidiTitle(&n)), n); }, 0},
    {"NX_GetSingerName", kL, [] { int n = kSentinel; return Untouched(R(NX_GetSingerName(&n)), n); }, 0},
    {"NX_GetMakerName", kL, [] { int n = kSentinel; return Untouched(R(NX_GetMakerName(&n)), n); }, 0},
    {"NX_GetComposerName", kL, [] { int n = kSentinel; return Untouched(R(NX_GetComposerName(&n)), n); }, 0},
    {"NX_GetTempoSig", kL, [] { int n = kSentinel; return Untouched(R(NX_GetTempoSig(&n)), n); }, 0},
    {"NX_BeginPrinting", kE, [] { return R(NX_BeginPrinting(0, 0, 0, 0, 0, 0, 0)); }, 0},
    {"NX_UpdatePrintPage", kE, [] { return R(NX_UpdatePrintPage(1)); }, 0},
    {"NX_GetPrintMarginInfo", kL, [] { PrintMarginInfo m{kSentinel, 0, 0, 0}; return Untouched(R(NX_GetPrintMarginInfo(&m)), m.left); }, 0},
    {"NX_StartRecording", kE, [] { return R(NX_StartRecording(false, 480)); }, 0},
    {"NX_GetRtSeperateKey", kE, [] { return R(NX_GetRtSeperateKey()); }, 0},
    {"NX_EvaluateRtScore", kE, [] { int t = kSentinel; return Untouched(R(NX_EvaluateRtScore(&t, nullptr)), t); }, 0},
    {"NX_EvaluateRtScore1", kE, [] { int t = kSentinel; return Untouched(R(NX_EvaluateRtScore1(&t, nullptr, nullptr, nullptr)), t); }, 0},
    {"NX_SaveNewTrackToMIDI", kE, [] { return R(NX_SaveNewTrackToMIDI(u"/nonexistent/x.mid", false)); }, 0},
    {"NX_GetEtudeNotes", kE, [] { int c = kSentinel; return Untouched(R(NX_GetEtudeNotes(1, &c)), c); }, 0},
    {"NX_GetRap1Notes", kE, [] { int c = kSentinel; return Untouched(R(NX_GetRap1Notes(&c)), c); }, 0},
    {"NX_GetNormalTrackNotes", kE, [] { int c = kSentinel; return Untouched(R(NX_GetNormalTrackNotes(0, &c)), c); }, 0},
    {"NX_GetRapStartTime", kE, [] { return R(NX_GetRapStartTime()); }, -1},
};

// Functions without a result: whether the out-values stayed as they were.
struct OutCase {
    const char* name;
    Guard guard;
    // Makes the call itself and tells whether the sentinel survived it, so it can be run again in
    // another engine state.
    std::function<bool()> untouched;
};

// Only NX_GetPageInfo needs a song here, so it is the one row that is run again once an engine
// exists.
const OutCase kOutCases[] = {
    {"NX_GetPageInfo", kL, [] { PageInfo p{}; p.totalTime = kSentinel; NX_GetPageInfo(&p); return p.totalTime == kSentinel; }},
    {"NX_GetFontInfo", kE, [] { FontInfo f{}; f.notationSize = kSentinel; NX_GetFontInfo(&f); return f.notationSize == kSentinel; }},
    {"NX_GetChannelInfos", kE, [] { int m = kSentinel; NX_GetChannelInfos(&m, nullptr, nullptr, nullptr, nullptr, nullptr); return m == kSentinel; }},
    {"NX_GetGradePartInfos", kE, [] { int a[2] = {kSentinel, kSentinel}; NX_GetGradePartInfos(a, a + 1, 1); return a[0] == kSentinel && a[1] == kSentinel; }},
    {"NX_TimeToPos", kE, [] { int x = kSentinel, y = kSentinel; NX_TimeToPos(0, &x, &y); return x == kSentinel && y == kSentinel; }},
    {"NX_ClockToPos", kE, [] { int x = kSentinel, y = kSentinel; NX_ClockToPos(0, &x, &y); return x == kSentinel && y == kSentinel; }},
    {"NX_GetPrintMargin", kE, [] { int t = kSentinel; NX_GetPrintMargin(&t, nullptr, nullptr, nullptr); return t == kSentinel; }},
};

// Every guarded setter without a result, called with ordinary arguments.
void CallEverySetter() {
    NX_SetRegion(1);
    NX_SetColor(1, 2, 3, 4, 5, 6);
    // This flag, the piano mode, the lyric editing, the print variant below and the automatic
    // course count are read back later. They start as false and are set to true or 1 here, so a
    // setter that stored without an engine would be noticed.
    NX_SetLastSleepPartDelete(true);
    NX_SetPianoMode(1);
    NX_UseEditLyirc(1);
    NX_SetSleepPartDelInPrint(true);
    NX_Set8vaShow(false);
    NX_SetTabFret(3);
    NX_SetBallanceNote(true);
    NX_SetViewStyle(1);
    NX_SetStaffStyle(2, 1);
    NX_SetHymnInfo(1, 1, 1);
    NX_SetNoteScaleType(2);
    NX_SetLyricSizeRate(1.5f);
    NX_SetCodeSizeRate(1.5f);
    NX_SetIncreaseFont(1, 1, 1);
    NX_SetStaffBaseDenom(16);
    NX_SetMaxStaffSize(800, 600);
    NX_SetMaxHeight(500);
    NX_SetAutoCourseCnt(true);
    NX_SetSustainPedalVisible(false);
    NX_ShowAllPartNo(1);
    NX_SetMelodyChannelManual(3);
    NX_SetBalanceKeyManual(0, 2, 1, 1);
    NX_SetIncreaseFinger(1);
    NX_SetIncreaseDynMark(1);
    NX_SetIncreaseInfo(1);
    NX_IsSaxCodeChanging(false);
    // The credit setters have neither an engine nor a song to write to here and must simply
    // return.
    NX_SetMidiTitle("t");
    NX_SetSingerName("s");
    NX_SetMakerName("m");
    NX_SetComposerName("c");
    NX_EndPrinting();
    NX_SetPrintFontSize(10, 10);
    NX_SetPrintMargin(1, 2, 3, 4);
    NX_SetPrintStaffSize(5);
    // Stopping a recording and reporting a note must be harmless although no recording was
    // started.
    NX_StopRecording();
    NX_NotifyNoteEvent(0, 60, true, 0);
    NX_SetRtEditMode(1);
    NX_SetRtPlayerMode(1);
    NX_SetUseQuantizing(false);
    NX_SetRtOverWritePlayState(1);
    NX_SetRtColors(1, 2, 3);
    NX_SetRtSeperateKey(50);
    NX_SetRtEditMethod(true);
    NX_SetQuantizingUnit(8);
    NX_SetDurationUnit(8);
    NX_SetTimeForMatch(100);
    NX_SetDelayForMatch(100);
}

using EngineGuardTest = EngineTest;

// The out-value rows and the setters run before NX_Init, and the settings are read after it. The
// settings belong to the process and not to the engine, so a value stored too early would still be
// there to be found.
TEST_F(EngineGuardTest, WithoutEngineNothingIsWrittenOrStored) {
    for (const OutCase& c : kOutCases) EXPECT_TRUE(c.untouched()) << c.name;
    CallEverySetter();
    // None of the calls above may start an engine on its own.
    EXPECT_EQ(notarix::Engine(), nullptr);
    ASSERT_EQ(NX_Init(), 0);
    for (const OutCase& c : kOutCases) {
        if (c.guard == kL) {
            EXPECT_TRUE(c.untouched()) << c.name;
        }
    }
    // The process-wide values of the guarded setters kept their start values.
    const notarix::ViewSettings& st = notarix::Settings();
    EXPECT_FALSE(st.lastSleepPartDelete);
    EXPECT_FALSE(st.sleepPartDelInPrint);
    EXPECT_FALSE(st.editLyric);
    EXPECT_FALSE(st.pianoMode);
    EXPECT_FALSE(st.autoCourses);
}

TEST_F(EngineGuardTest, WithoutEngineEveryGuardedFunctionAnswersItsFailValue) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run names every function that fails.
    for (const GuardCase& c : kCases) EXPECT_EQ(c.call(), c.fail) << c.name;
}

// The kE rows are left out because with an engine they may succeed: NX_GetFontInfoStrs, for one,
// returns 1 as soon as the engine runs.
TEST_F(EngineGuardTest, WithEngineAndNoSongEverySongGuardedFunctionAnswersItsFailValue) {
    ASSERT_EQ(NX_Init(), 0);
    for (const GuardCase& c : kCases) {
        if (c.guard == kL) {
            EXPECT_EQ(c.call(), c.fail) << c.name;
        }
    }
}

// This callback and the next serve as two distinct addresses to set and get back; the test
// compares the pointers and not the sizes they report.
int MeasureOne(const char16_t*, int, int, int, int* w, int* h) {
    *w = *h = 1;
    return 0;
}
int MeasureTwo(const char16_t*, int, int, int, int* w, int* h) {
    *w = *h = 2;
    return 0;
}

TEST_F(EngineGuardTest, CallbackNeedsAnEngineAndReturnsThePreviousOne) {
    EXPECT_EQ(NX_SetCallback(&MeasureOne), nullptr);
    // The refused callback must not be stored either. If it were, the first call after NX_Init
    // would return it instead of null.
    EXPECT_EQ(notarix::Settings().textMeasureCallback, nullptr);
    ASSERT_EQ(NX_Init(), 0);
    EXPECT_EQ(NX_SetCallback(&MeasureOne), nullptr);
    EXPECT_EQ(NX_SetCallback(&MeasureTwo), &MeasureOne);
    NX_Terminate();
    ASSERT_EQ(NX_Init(), 0);
    // The callback set before NX_Terminate comes back from the new engine, so it outlives the
    // engine it was set under.
    EXPECT_EQ(NX_SetCallback(nullptr), &MeasureTwo);
}

TEST_F(EngineGuardTest, MissingFontFilesRefuseTheEngineButKeepTheHandler) {
    // The two false arguments give a folder without the font files. NX_SetFontPath accepts it all
    // the same, and only NX_Init fails.
    const std::string empty = testsupport::MakeFixtureFontDir(testsupport::FixtureIndex(), false, false);
    ASSERT_EQ(NX_SetFontPath(U16(empty).c_str()), 0);
    EXPECT_EQ(NX_Init(), -1);
    EXPECT_EQ(notarix::Engine(), nullptr);
    // The message handler can be fetched without an engine, and a note-on sent through it must do
    // no harm.
    EXPECT_NE(NX_GetMidiMsgCbFunc(), nullptr);
    NX_GetMidiMsgCbFunc()(0x90, 60, 100, 0);
    // A failed start must not block a later one: with the good folder set again, NX_Init succeeds.
    ASSERT_EQ(NX_SetFontPath(U16(fontDir_).c_str()), 0);
    EXPECT_EQ(NX_Init(), 0);
}

TEST_F(EngineGuardTest, SecondInitKeepsTheEngineWithItsSongAndTerminateKeepsTheFolder) {
    ASSERT_EQ(NX_Init(), 0);
    testsupport::SmfBuilder b;
    b.Division(96);
    b.Track().Name("Song").Tempo(0, 500000);
    b.Track().Name("Melody").NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60);
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("second_init")).c_str(), 3, false, -1), 1);
    // Kept only to compare addresses and to ask for the song while this engine lives; after
    // NX_Terminate the pointer must not be used.
    CNotarix* first = notarix::Engine();
    // A second NX_Init reports success without building a new engine, so the address and the
    // loaded song stay the same.
    EXPECT_EQ(NX_Init(), 0);
    EXPECT_EQ(notarix::Engine(), first);
    EXPECT_TRUE(first->IsSongLoaded());
    EXPECT_STREQ(NX_GetMidiTitle(nullptr), "Song");
    NX_Terminate();
    EXPECT_EQ(notarix::Engine(), nullptr);
    // The font folder is a setting of the process, so a later NX_Init needs no new NX_SetFontPath.
    // It is ResetSettings in the fixture that clears it between tests.
    EXPECT_TRUE(notarix::Settings().fontPathSet);
    EXPECT_EQ(notarix::Settings().fontPath, fontDir_);
    // Called with no engine left, a meta event must pass without effect.
    NX_NotifyMetaEvent(1, 2, 3);
}

// Uses a width that changes behind the cache's back to tell a stored size from a new measurement.
// The list and its font are built by hand and stay the same throughout, so only NX_Init can
// account for the new width at the end.
TEST_F(EngineGuardTest, InitEmptiesTheGlyphSizeCache) {
    testsupport::FakeMeasurer measurer;
    FontHolder holder;
    LOGFONTA font{};
    font.height = 30;
    // Copies at most one byte less than the field holds, and the zeroed structure supplies the
    // terminator.
    std::strncpy(font.faceName, kMusicFontFace, sizeof font.faceName - 1);
    holder.SetLogFont(&font);
    NoteItemList list;
    list.font = &holder;
    list.viewSettings = &notarix::Settings();
    // The first question measures the glyph and stores 14. The measurer then says 22, but the
    // second answer is still 14 because it comes from the cache.
    measurer.Sizes().glyphWidth = 14;
    EXPECT_EQ(list.TextExtent(u"\u0150").width, 14);
    measurer.Sizes().glyphWidth = 22;
    EXPECT_EQ(list.TextExtent(u"\u0150").width, 14);
    // With the cache emptied the glyph is measured again and the answer becomes 22.
    ASSERT_EQ(NX_Init(), 0);
    EXPECT_EQ(list.TextExtent(u"\u0150").width, 22);
}

}  // namespace
