/*
 * Checks how key presses and releases become notes and events on the hands' record tracks. A press
 * waits as a held note, recorder cycles lengthen it up to the song clock, and its release or a
 * forced close fixes its end. Most tests set the song time and run the cycles themselves, so
 * results are exact; the ones that start the real thread poll its clock and take the manager lock
 * before reading tracks or the input log. With the practice song a millisecond is a tick and a
 * measure is 1920 ticks, so times and ticks compare directly.
 */
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "recorder_fixture.h"

namespace {

constexpr int kOn = CKScoreEvent::kNoteOn;
constexpr int kOff = CKScoreEvent::kNoteOff;

// One step of a case: a key pressed or released at a time, or a recorder cycle at a time.
struct Step {
    // A cycle has no key of its own and leaves the field at 0.
    enum Kind { kPress, kRelease, kCycle } kind;
    int ms;
    int key = 0;
};

Step Press(int ms, int key) { return {Step::kPress, ms, key}; }
Step Release(int ms, int key) { return {Step::kRelease, ms, key}; }
Step Cycle(int ms) { return {Step::kCycle, ms}; }

// Since an empty event list switches the check off, a case that expects no events at all cannot
// say so here; its notes alone are compared.
struct NoteCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<RecordedNote> notes;
    std::vector<RecordedEvent> events;  // empty: not checked
    bool lengths = true;                // false: starts and keys only
};

class RecorderCycleTest : public RecorderTest, public ::testing::WithParamInterface<NoteCase> {};

// The song is loaded as a song file so that the velocity-127 note in measure 1 counts as a marker,
// which one of the cases depends on.
TEST_P(RecorderCycleTest, NotesAndEventsOfHandZero) {
    LoadPractice(1, true);
    Begin();
    // Steps run in list order, not by time: a press at 500 may come before a cycle at 400, which
    // is how a start ahead of the clock is tested.
    for (const Step& s : GetParam().steps) {
        if (s.kind == Step::kCycle) Cycle(s.ms);
        else NX_NotifyNoteEvent(0, s.key, s.kind == Step::kPress, s.ms);
    }
    std::vector<RecordedNote> notes = Notes(0);
    std::vector<RecordedNote> expected = GetParam().notes;
    // Zeroing the lengths on both sides leaves starts and keys to be compared with the same
    // operator.
    if (!GetParam().lengths) {
        for (auto* list : {&notes, &expected})
            for (RecordedNote& n : *list) n.length = 0;
    }
    EXPECT_EQ(notes, expected);
    if (!GetParam().events.empty()) {
        EXPECT_EQ(Events(0), GetParam().events);
    }
}

// The presses come at 100 to 110 with no release between them, so all eleven are held at once; the
// releases follow at 300 to 400.
std::vector<Step> ElevenPressesThenReleases() {
    std::vector<Step> steps;
    for (int i = 0; i < 11; ++i) steps.push_back(Press(100 + i, 50));
    for (int i = 0; i < 11; ++i) steps.push_back(Release(300 + 10 * i, 50));
    return steps;
}

// Pairing the releases with the presses in order gives note i the length (300 + 10i) - (100 + i) =
// 200 + 9i. The case compares starts and keys only, so what it proves is that the press at 110
// leaves no note.
std::vector<RecordedNote> TenNotesOfElevenPresses() {
    std::vector<RecordedNote> notes;
    for (int i = 0; i < 10; ++i) notes.push_back({100 + i, 200 + 9 * i, 50});
    return notes;
}

// The limit of 5760 ticks is three 4/4 measures: a key pressed at 100 ends at 5860, whatever later
// cycles or its release at 8000 say. A matched key pressed again after 20 ticks (400 to 420)
// continues its note, while a gap of exactly 40 starts a new one. When a repress starts a new
// note, the earlier one is stretched to meet it: 0 to 440 rather than 400, and 1920 to 2210 rather
// than 2200. A repress at 1880, close to the reference's end at 1920, is recorded from 1920, so it
// lasts 380 ticks up to 2300.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderCycleTest,
    ::testing::Values(
        NoteCase{"ReleasedWithinOneCycleIsAddedByItsNoteOff",
                 {Press(100, 50), Release(180, 50), Cycle(200)},
                 {{100, 80, 50}},
                 {{100, kOn, 50}, {180, kOff, 50}}},
        NoteCase{"HeldKeyGrowsEachCycleAndItsNoteOffEndsIt",
                 {Press(100, 50), Cycle(200), Cycle(300), Release(350, 50), Cycle(400)},
                 {{100, 250, 50}},
                 {{100, kOn, 50}, {350, kOff, 50}}},
        NoteCase{"HeldKeyStopsGrowingAtFiveThousandSevenHundredSixtyTicks",
                 {Press(100, 50), Cycle(1000), Cycle(5859), Cycle(5860), Cycle(7000), Release(8000, 50)},
                 {{100, 5760, 50}},
                 {{100, kOn, 50}, {5860, kOff, 50}}},
        NoteCase{"ElevenNoteOnsOfOneKeyKeepTen", ElevenPressesThenReleases(), TenNotesOfElevenPresses(), {}, false},
        NoteCase{"RepressWithinFortyTicksContinuesTheMatchedNote",
                 {Press(0, 60), Release(400, 60), Press(420, 60), Cycle(600), Release(700, 60)},
                 {{0, 700, 60}},
                 {{0, kOn, 60}, {700, kOff, 60}}},
        NoteCase{"RepressAfterFortyTicksStartsANewNote",
                 {Press(0, 60), Release(400, 60), Press(440, 60), Release(700, 60)},
                 {{0, 440, 60}, {440, 260, 60}},
                 {}},
        NoteCase{"RepressOnAVelocity127ReferenceStartsANewNote",
                 {Press(1920, 72), Release(2200, 72), Press(2210, 72), Release(2400, 72)},
                 {{1920, 290, 72}, {2210, 190, 72}},
                 {}},
        NoteCase{"RepressNearTheReferenceEndStartsANewNote",
                 {Press(0, 60), Release(1870, 60), Press(1880, 60), Release(2300, 60)},
                 {{0, 1920, 60}, {1920, 380, 60}},
                 {}},
        NoteCase{"NoteOffWithoutAStartAddsNothing", {Release(300, 50), Cycle(400)}, {}, {}},
        NoteCase{"StartAfterTheClockWaitsForALaterCycle",
                 {Press(500, 50), Cycle(400), Cycle(600)},
                 {{500, 100, 50}},
                 {{500, kOn, 50}, {600, kOff, 50}}}),
    [](const ::testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

// The cycle at 400 has already given key 50 an end event. Placing key 52 at 200 and 300 puts two
// events in front of it, so the next cycle and the release must still find the held note's own end
// and move it to 650, not the end of key 52.
TEST_F(RecorderTest, AHeldNoteKeepsItsOwnNoteOffWhenAnotherNoteIsPlacedBeforeIt) {
    LoadPractice(1);
    Begin();
    NX_NotifyNoteEvent(0, 50, true, 100);
    Cycle(400);
    NX_NotifyNoteEvent(0, 52, true, 200);
    NX_NotifyNoteEvent(0, 52, false, 300);
    Cycle(600);
    NX_NotifyNoteEvent(0, 50, false, 650);
    EXPECT_EQ(Events(0),
              (std::vector<RecordedEvent>{{100, kOn, 50}, {200, kOn, 52}, {300, kOff, 52}, {650, kOff, 50}}));
}

// Hand 1's own events are dropped in this mode: of four notifications only hand 0's two reach the
// log, and they carry hand 1's channel, as the status 0x91 shows.
TEST_F(RecorderTest, ModeTwoRecordsHandZeroOnHandOnesTrack) {
    LoadTwoHands(2);
    ASSERT_EQ(E().RecordTrack(0), nullptr);
    ASSERT_NE(E().RecordTrack(1), nullptr);
    Begin();
    NX_NotifyNoteEvent(1, 50, true, 100);
    NX_NotifyNoteEvent(1, 50, false, 200);
    NX_NotifyNoteEvent(0, 55, true, 300);
    NX_NotifyNoteEvent(0, 55, false, 400);
    EXPECT_EQ(Notes(1), (std::vector<RecordedNote>{{300, 100, 55}}));
    ASSERT_EQ(E().InputLog().size(), 2u);
    EXPECT_EQ(E().InputLog()[0].status, 0x91);
}

TEST_F(RecorderTest, ModeSevenSplitsByTheMeasuresKeysAndANoteOffFollowsItsNoteOn) {
    LoadTwoHands(3);
    ASSERT_NE(E().RecordTrack(0), nullptr);
    ASSERT_NE(E().RecordTrack(1), nullptr);
    NX_SetRtEditMode(7);
    Begin();
    // Measure 0 splits at (60 + 48) / 2 = 54, measure 1 at (72 + 60) / 2 = 66.
    NX_NotifyNoteEvent(0, 61, true, 100);
    // Key 50 lies under the split of 54 and goes to hand 1, while 61 above it went to hand 0.
    NX_NotifyNoteEvent(0, 50, true, 240);
    NX_NotifyNoteEvent(0, 50, false, 480);
    // Time 2000 is in measure 1, where 61 would fall under the split of 66. The release still ends
    // the note hand 0 began at 100, giving 1900 ticks; splitting it anew would leave that note
    // held.
    NX_NotifyNoteEvent(0, 61, false, 2000);
    // Key 62 would be hand 0's in measure 0, but under measure 1's split of 66 it goes to hand 1.
    NX_NotifyNoteEvent(0, 62, true, 2100);
    NX_NotifyNoteEvent(0, 62, false, 2200);
    EXPECT_EQ(Notes(0), (std::vector<RecordedNote>{{100, 1900, 61}}));
    EXPECT_EQ(Notes(1), (std::vector<RecordedNote>{{240, 240, 50}, {2100, 100, 62}}));
}

TEST_F(RecorderTest, EventsAreIgnoredWhileStopped) {
    LoadPractice(1);
    NX_NotifyNoteEvent(0, 50, true, 100);
    NX_NotifyNoteEvent(0, 50, false, 200);
    EXPECT_TRUE(E().InputLog().empty());
    EXPECT_TRUE(Notes(0).empty());
}

// Minus one means that no recording has started, so loading a song alone does not change it. Zero
// is the value between the start and the first cycle.
TEST_F(RecorderTest, CurrentClockIsMinusOneBeforeAStartZeroAfterItThenTheCyclesClock) {
    EXPECT_EQ(NX_GetCurClock(), -1);
    LoadPractice(1);
    EXPECT_EQ(NX_GetCurClock(), -1);
    Begin();
    EXPECT_EQ(NX_GetCurClock(), 0);
    Cycle(1234);
    EXPECT_EQ(NX_GetCurClock(), 1234);
}

// The handler takes its time from the song clock, hence the clock is set before the messages. Its
// last argument is the hand, which shows as the channel in the logged status: 0x91 for hand 1.
TEST_F(RecorderTest, MidiMessageHandlerTakesNoteMessagesOfTheFirstChannelOnly) {
    LoadTwoHands(3);
    Begin();
    MidiMsgCallback handler = NX_GetMidiMsgCbFunc();
    ASSERT_NE(handler, nullptr);
    E().SetSongTime(100);
    handler(0x91, 50, 100, 0);
    handler(0xB0, 64, 127, 0);
    EXPECT_TRUE(E().InputLog().empty());
    handler(0x90, 50, 90, 0);
    E().SetSongTime(300);
    // A note-on with velocity 0 is a release in MIDI and is logged as 0x80.
    handler(0x90, 50, 0, 0);
    handler(0x90, 55, 90, 1);
    handler(0x80, 55, 0, 1);
    ASSERT_EQ(E().InputLog().size(), 4u);
    // The log holds 100 although the message carried 90: the played velocity is not kept.
    EXPECT_EQ(E().InputLog()[0].velocity, 100);
    EXPECT_EQ(E().InputLog()[1].status, 0x80);
    EXPECT_EQ(E().InputLog()[2].status, 0x91);
    EXPECT_EQ(Notes(0), (std::vector<RecordedNote>{{100, 200, 50}}));
    // A press released within one time report is still the other hand's note.
    ASSERT_EQ(Notes(1).size(), 1u);
    EXPECT_EQ(Notes(1)[0].key, 55);
}

// The mode is set to 0 before the load, and the load itself turns it into 1, the melody's mode.
TEST_F(RecorderTest, PracticeLoadAddsOneMelodyRecordTrackShownAfterTheMelody) {
    LoadPractice(0);
    EXPECT_EQ(E().realTimeEditMode.load(), 1);
    EXPECT_EQ(E().staffViewMode, 1);
    CKMidiEditor* staff = E().Staff();
    ASSERT_EQ(NX_GetVisibleTrackCnt(), 2);
    EXPECT_EQ(staff->recordTrackCount, 1);
    const CKScoreTrack* record = staff->VisibleTrack(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, E().RecordTrack(0));
    EXPECT_EQ(record->name.value_or(""), "NewMelodyTrack");
    EXPECT_EQ(record->sourceTrack, staff->VisibleTrack(0));
    EXPECT_EQ(E().RecordTrack(1), nullptr);
}

TEST_F(RecorderTest, WithoutASongFreeRecordingMakesOneTrackThatRecords) {
    NX_SetRtEditMode(9);
    ASSERT_EQ(E().StartRecording(false, 480, false), 1);
    CKMidiEditor* staff = E().Staff();
    ASSERT_EQ(staff->VisibleTrackCount(false), 1);
    EXPECT_EQ(staff->VisibleTrack(0)->name.value_or(""), "New track 1");
    // Without the practice song its tempo does not apply, so the expected ticks are asked from the
    // tempo map instead of being taken as milliseconds.
    const int32_t on = E().Staff()->scoreData->tempoMap->TimeToTick(1000);
    NX_NotifyNoteEvent(0, 60, true, 1000);
    NX_NotifyNoteEvent(0, 60, false, 2000);
    const int32_t off = E().Staff()->scoreData->tempoMap->TimeToTick(2000);
    EXPECT_EQ(Notes(0), (std::vector<RecordedNote>{{on, off - on, 60}}));
    // Leaving the free mode stops the track from taking further notes, even though recording was
    // not stopped.
    NX_SetRtEditMode(1);
    NX_NotifyNoteEvent(0, 62, true, 2100);
    NX_NotifyNoteEvent(0, 62, false, 2500);
    EXPECT_EQ(Notes(0).size(), 1u);
}

TEST_F(RecorderTest, FreeRecordingRefusesADivisionBelowOne) {
    EXPECT_EQ(NX_StartRecording(false, 0), 0);
    EXPECT_EQ(NX_GetCurClock(), -1);
}

// No cycle runs here, so the close alone has to add the note, from 100 to the clock at 500. The
// release at 900 then finds nothing held and must not lengthen it.
TEST_F(RecorderTest, ClosingHeldNotesEndsThemAtTheCurrentClock) {
    LoadPractice(1);
    Begin();
    NX_NotifyNoteEvent(0, 50, true, 100);
    E().SetSongTime(500);
    E().CloseHeldNotes();
    NX_NotifyNoteEvent(0, 50, false, 900);
    EXPECT_EQ(Notes(0), (std::vector<RecordedNote>{{100, 400, 50}}));
}

// Waits for a condition without asserting on time: the ceiling lies far past what a loaded
// machine needs.
template <typename Pred>
bool Eventually(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more try after the deadline, for a condition that came true during the last sleep.
    return pred();
}

TEST_F(RecorderTest, RecorderThreadGrowsAHeldNoteAndStopsOnRequest) {
    LoadPractice(1);
    NX_SetUseQuantizing(false);
    ASSERT_EQ(NX_StartRecording(true, 0), 1);
    EXPECT_TRUE(E().IsRecording());
    // The handler stamps the press with the song time, so the time must be 100 before the message
    // and 900 only after it.
    NX_UpdateTime(100, nullptr, nullptr);
    NX_GetMidiMsgCbFunc()(0x90, 50, 70, 0);
    NX_UpdateTime(900, nullptr, nullptr);
    EXPECT_TRUE(Eventually([&] { return NX_GetCurClock() == 900; }));
    // The lock is taken inside the condition, so it is free again between tries.
    EXPECT_TRUE(Eventually([&] {
        ScopedLock lock(&E().ManagerLock());
        return Notes(0) == std::vector<RecordedNote>{{100, 800, 50}};
    }));
    NX_StopRecording();
    // The clock returns to -1 when recording has ended; only then is the late release sent, which
    // must leave the length at 800.
    EXPECT_TRUE(Eventually([&] { return NX_GetCurClock() == -1; }));
    NX_NotifyNoteEvent(0, 50, false, 1000);
    ScopedLock lock(&E().ManagerLock());
    EXPECT_EQ(Notes(0), (std::vector<RecordedNote>{{100, 800, 50}}));
}

// The press at 100 is not yet a note when the second start comes. Had it survived, the cycle at
// 700 would have added a note of 600 ticks.
TEST_F(RecorderTest, SecondStartReplacesTheRunningRecorderAndDropsPendingNotes) {
    LoadPractice(1);
    ASSERT_EQ(NX_StartRecording(true, 0), 1);
    NX_NotifyNoteEvent(0, 50, true, 100);
    ASSERT_EQ(NX_StartRecording(true, 0), 1);
    EXPECT_TRUE(E().IsRecording());
    {
        ScopedLock lock(&E().ManagerLock());
        EXPECT_TRUE(E().InputLog().empty());
    }
    NX_UpdateTime(700, nullptr, nullptr);
    EXPECT_TRUE(Eventually([&] { return NX_GetCurClock() == 700; }));
    ScopedLock lock(&E().ManagerLock());
    EXPECT_TRUE(Notes(0).empty());
}

TEST_F(RecorderTest, TerminateWhileRecordingEndsTheThreadAndANewEngineStartsIdle) {
    LoadPractice(1);
    ASSERT_EQ(NX_StartRecording(true, 0), 1);
    // The handler is fetched once and goes on being called during and after the shutdown, when
    // there is no engine behind it.
    MidiMsgCallback handler = NX_GetMidiMsgCbFunc();
    std::atomic<bool> done{false};
    std::thread input([&] {
        // Even steps press and odd steps release the same key: 0 and 1 give key 40, 98 and 99 give
        // key 89.
        for (int i = 0; !done.load(); i = (i + 1) % 100) handler(i % 2 ? 0x80 : 0x90, 40 + i / 2, 90, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    NX_Terminate();
    done = true;
    // The input thread is joined before the new engine is made, so that none of its messages can
    // reach that engine.
    input.join();
    ASSERT_EQ(NX_Init(), 0);
    EXPECT_EQ(NX_GetCurClock(), -1);
    EXPECT_FALSE(notarix::Engine()->IsRecording());
}

TEST_F(RecorderTest, InTheReferenceDisplayMethodEventsTakeThePlayedStartAndTheClock) {
    LoadPractice(1);
    E().Staff()->editMethod = true;
    Begin();
    NX_NotifyNoteEvent(0, 50, true, 100);
    Cycle(300);
    EXPECT_EQ(Events(0), (std::vector<RecordedEvent>{{100, kOn, 50}, {300, kOff, 50}}));
    Cycle(450);
    // The release comes after the last cycle at 450, and the end event moves on to the release's
    // own time.
    NX_NotifyNoteEvent(0, 50, false, 500);
    EXPECT_EQ(Events(0), (std::vector<RecordedEvent>{{100, kOn, 50}, {500, kOff, 50}}));
}

// Without the retransposition the repress after 20 ticks would continue the matched note and leave
// one note. With the reference forgotten it starts a second.
TEST_F(RecorderTest, RetranspositionForgetsReferenceNotesSoNoBounceReadsThem) {
    LoadPractice(1);
    Begin();
    NX_NotifyNoteEvent(0, 60, true, 0);
    NX_NotifyNoteEvent(0, 60, false, 400);
    E().RetransposeTracks();
    NX_NotifyNoteEvent(0, 60, true, 420);
    NX_NotifyNoteEvent(0, 60, false, 500);
    EXPECT_EQ(Notes(0).size(), 2u);
}

// The held note ends at 500, the clock at the change, and the later release at 900 does not move
// it.
TEST_F(RecorderTest, TranspositionWhileRecordingClosesHeldNotesAtTheCurrentClock) {
    LoadPractice(1);
    Begin();
    NX_NotifyNoteEvent(0, 50, true, 100);
    E().SetSongTime(500);
    NX_SetTransposeTone(2);
    NX_NotifyNoteEvent(0, 50, false, 900);
    EXPECT_EQ(Events(0), (std::vector<RecordedEvent>{{100, kOn, 50}, {500, kOff, 50}}));
}

// A change of key or octave while recording builds the song's notes again: the notes played
// before it stay linked to the song's notes at their places, which the later cycles read when
// they look for missed notes.
struct KeyChangeCase {
    const char* name;
    bool (*change)();
};

class KeyChangeWhileRecordingTest : public RecorderTest, public ::testing::WithParamInterface<KeyChangeCase> {};

TEST_P(KeyChangeWhileRecordingTest, PlayedNotesStayLinkedToTheSongsNotes) {
    LoadPractice(1);
    Begin();
    NX_NotifyNoteEvent(0, 60, true, 0);
    NX_NotifyNoteEvent(0, 60, false, 1900);
    Cycle(2000);
    ASSERT_TRUE(GetParam().change());
    // Measure 1 goes by unplayed: the cycles mark its note missed.
    for (int ms = 2100; ms <= 6000; ms += 100) Cycle(ms);
    ScopedLock lock(&E().ManagerLock());
    const CKScoreTrack* record = E().RecordTrack(0);
    ASSERT_NE(record, nullptr);
    // The addresses are collected after the change, so a link to a note from before it would not
    // be among them. The record track is left out because its notes are not the song's.
    std::set<const CKScoreNote*> songNotes;
    for (const auto& track : E().Staff()->tracks)
        if (track.get() != record)
            for (const auto& note : track->notes) songNotes.insert(note.get());
    int linked = 0;
    for (const auto& note : record->notes) {
        if (note->referenceNote == nullptr) continue;
        ++linked;
        EXPECT_EQ(songNotes.count(note->referenceNote), 1u) << "the note at " << note->tick;
        // The pointer is followed only once it is known to be one of the song's present notes; a
        // stale one must be compared, not read.
        if (songNotes.count(note->referenceNote) != 0) {
            EXPECT_EQ(note->referenceNote->tick, note->tick);
        }
    }
    // Without this an empty or wholly unlinked track would pass the loop unchecked.
    EXPECT_GE(linked, 1);
}

// The lambdas capture nothing, so they convert to the plain function pointers the cases hold.
INSTANTIATE_TEST_SUITE_P(
    Changes, KeyChangeWhileRecordingTest,
    ::testing::Values(KeyChangeCase{"Tone", [] { return NX_SetTransposeTone(2) != 0; }},
                      KeyChangeCase{"Octave", [] { return NX_SetOctaveTranspose(0, 0); }}),
    [](const ::testing::TestParamInfo<KeyChangeCase>& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, FreeRecordingThroughTheInterfaceRecordsOnItsOwnTrack) {
    NX_SetRtEditMode(9);
    ASSERT_EQ(NX_StartRecording(false, 480), 1);
    EXPECT_EQ(NX_GetVisibleTrackCnt(), 1);
    NX_NotifyNoteEvent(0, 60, true, 1000);
    NX_NotifyNoteEvent(0, 60, false, 2000);
    NX_StopRecording();
    ScopedLock lock(&E().ManagerLock());
    // Only the count and the key are checked here; the exact ticks are covered by the free
    // recording test that runs without the thread.
    ASSERT_EQ(Notes(0).size(), 1u);
    EXPECT_EQ(Notes(0)[0].key, 60);
    EXPECT_EQ(E().RecordTrack(0)->name.value_or(""), "New track 1");
}

}  // namespace
