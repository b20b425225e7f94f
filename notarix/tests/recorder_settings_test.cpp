/*
 * Checks that the recorder's settings arrive, what the recording calls answer without an engine,
 * and how often the page with record tracks is redrawn. Settings go in through the NX_ calls and
 * are read back from the engine or its staff. The redraw tests record without the recorder thread
 * and set the time themselves, so the sixty milliseconds count in song time and no test has to
 * wait. A redraw becomes the point from which the next interval is measured.
 */
#include "recorder_fixture.h"

namespace {

// The edit mode and the overwrite state are held by both the engine and the staff, so both copies
// are read. The values differ from one another, so a setter that writes a neighbouring field
// shows.
TEST_F(RecorderTest, SettersStoreIntoTheEngineAndTheStaff) {
    NX_SetRtEditMode(7);
    NX_SetRtPlayerMode(2);
    NX_SetRtOverWritePlayState(1);
    NX_SetRtColors(0x010203, 0x040506, 0x070809);
    NX_SetRtSeperateKey(55);
    NX_SetQuantizingUnit(16);
    NX_SetDurationUnit(8);
    NX_SetTimeForMatch(32);
    NX_SetDelayForMatch(4);
    NX_SetUseQuantizing(false);
    const CKMidiEditor& staff = *E().Staff();
    EXPECT_EQ(E().realTimeEditMode.load(), 7);
    EXPECT_EQ(staff.editMode, 7);
    EXPECT_EQ(staff.rtPlayerMode, 2);
    EXPECT_EQ(E().overwritePlayState.load(), 1);
    EXPECT_EQ(staff.overwritePlay, 1);
    EXPECT_EQ(staff.recordColours[0], 0x010203u);
    EXPECT_EQ(staff.recordColours[1], 0x040506u);
    EXPECT_EQ(staff.recordColours[2], 0x070809u);
    EXPECT_EQ(NX_GetRtSeperateKey(), 55);
    EXPECT_EQ(staff.quantizingUnit, 16);
    EXPECT_EQ(staff.durationUnit, 8);
    EXPECT_EQ(staff.timeForMatch, 32);
    EXPECT_EQ(staff.delayForMatch, 4);
    EXPECT_FALSE(E().useQuantizing.load());
}

TEST_F(RecorderTest, WithoutAnEngineTheRecordingCallsAnswerTheirFailValues) {
    NX_Terminate();
    EXPECT_EQ(NX_StartRecording(false, 480), 0);
    NX_StopRecording();
    NX_NotifyNoteEvent(0, 60, true, 0);
    NX_GetMidiMsgCbFunc()(0x90, 60, 100, 0);
    EXPECT_EQ(NX_GetCurClock(), -1);
    EXPECT_EQ(NX_GetRtSeperateKey(), 0);
    // The odd start value shows that a failing call leaves the caller's count untouched instead of
    // zeroing it.
    int count = 7;
    EXPECT_EQ(NX_GetEtudeNotes(1000, &count), nullptr);
    EXPECT_EQ(count, 7);
    EXPECT_FALSE(NX_SaveNewTrackToMIDI(u"/tmp/none_rt.rtm", false));
}

TEST_F(RecorderTest, RecordTrackPageRedrawsAfterSixtyMsOfSongTimeOrWhenAskedInFull) {
    LoadPractice(1);
    Begin();
    NX_NotifyNoteEvent(0, 60, true, 0);
    Cycle(500);
    E().SetSongTime(500);
    EXPECT_TRUE(E().RenderPageWithRecordTracks(true));
    const CKScoreTrack* record = E().RecordTrack(0);
    EXPECT_EQ(record->visibleStart, 0);
    EXPECT_EQ(record->visibleEnd, 0);
    E().SetSongTime(530);
    EXPECT_FALSE(E().RenderPageWithRecordTracks(false));
    // Measure 2 runs from tick 3840 to 5759, so time 4000 extends the visible range to it.
    E().SetSongTime(4000);
    EXPECT_TRUE(E().RenderPageWithRecordTracks(false));
    EXPECT_EQ(record->visibleStart, 0);
    EXPECT_EQ(record->visibleEnd, 2);
    // Past the end nothing more is arranged, but a full redraw still draws the page.
    E().SetSongTime(E().Staff()->scoreData->songEndTime + 10);
    EXPECT_FALSE(E().RenderPageWithRecordTracks(false));
    EXPECT_TRUE(E().RenderPageWithRecordTracks(true));
    EXPECT_EQ(record->visibleEnd, 2);
}

TEST_F(RecorderTest, RecordTrackPageClearsTheGradeSelection) {
    LoadPractice(1);
    Begin();
    E().SetSongTime(500);
    const struct {
        bool full;
        int32_t time;
        uint32_t after;
    } cases[] = {
        {true, 500, 0},
        {false, 510, 0x9},  // throttled: nothing is fitted
        {false, 4000, 0},
    };
    // The order of the rows matters: 510 is throttled only because the row before it redrew at
    // 500. The marks are set again each time since a redraw clears them.
    for (const auto& c : cases) {
        E().Staff()->gradeMarkGroups = 0x9;
        E().SetSongTime(c.time);
        E().RenderPageWithRecordTracks(c.full);
        EXPECT_EQ(E().Staff()->gradeMarkGroups, c.after) << c.time;
    }
}

TEST_F(RecorderTest, TimeFollowingWithRecordTracksRedrawsThemAtMostEverySixtyMs) {
    LoadPractice(1);
    Begin();
    EXPECT_GT(NX_UpdateTime(0, nullptr, nullptr), 0);
    NX_NotifyNoteEvent(0, 50, true, 0);
    // A press does not lift the throttle: 30 ms after the redraw at 0 nothing is drawn.
    EXPECT_EQ(NX_UpdateTime(30, nullptr, nullptr), 0);
    Cycle(200);
    EXPECT_GT(NX_UpdateTime(200, nullptr, nullptr), 0);
    // Only 20 ms after the redraw at 200, though 220 ms after the first one.
    EXPECT_EQ(NX_UpdateTime(220, nullptr, nullptr), 0);
}

TEST_F(RecorderTest, NoEtudeNotesWithoutEtudeTracks) {
    LoadPractice(1);
    int count = 3;
    EXPECT_EQ(NX_GetEtudeNotes(1000, &count), nullptr);
    EXPECT_EQ(count, 3);
}

}  // namespace
