/*
 * Plays notes into a loaded practice song and checks the score and counts that the two evaluation
 * calls return. Input arrives through the MIDI handler, through direct note events or not at all,
 * with Begin called first; some tests then rewrite the recorded notes to set up links and results
 * that plain playing would not give. NX_EvaluateRtScore1 reports four counts over the song's
 * notes, while NX_EvaluateRtScore reports a total and a correct count.
 */
#include <array>

#include "recorder_fixture.h"

namespace {

constexpr int kMelodyKeys[8] = {60, 72, 64, 65, 67, 69, 71, 72};

class PracticeEvaluationTest : public RecorderTest {
protected:
    // Plays every melody note on time through the MIDI-message handler.
    void PlayMelody() {
        // The song time is set before each message so that the press or release lands there. A
        // release and the next press share one time, and the release is sent first.
        MidiMsgCallback handler = NX_GetMidiMsgCbFunc();
        for (int i = 0; i < 8; ++i) {
            E().SetSongTime(i * kMeasure);
            handler(0x90, static_cast<uint8_t>(kMelodyKeys[i]), 80, 0);
            E().SetSongTime((i + 1) * kMeasure);
            handler(0x80, static_cast<uint8_t>(kMelodyKeys[i]), 0, 0);
        }
    }
    // The counts are, in order, the song's notes, correct, wrong pitch or missed, and wrong
    // rhythm. The score comes back through the pointer.
    static std::array<int, 4> Counts(float* score) {
        std::array<int, 4> c{0, 0, 0, 0};
        *score = NX_EvaluateRtScore1(&c[0], &c[1], &c[2], &c[3]);
        return c;
    }
    CKScoreTrack& Record() { return *E().RecordTrack(0); }
};

TEST_F(PracticeEvaluationTest, EveryNoteHitScoresFullWithoutWrongCounts) {
    LoadPractice(1);
    Begin();
    PlayMelody();
    float score = 0;
    EXPECT_EQ(Counts(&score), (std::array<int, 4>{8, 8, 0, 0}));
    EXPECT_FLOAT_EQ(score, 100.0f);
    int total = 0, correct = 0;
    EXPECT_FLOAT_EQ(NX_EvaluateRtScore(&total, &correct), 100.0f);
    EXPECT_EQ(total, 8);
    EXPECT_EQ(correct, 8);
}

TEST_F(PracticeEvaluationTest, NothingPlayedCountsEveryNoteAsWrongPitch) {
    LoadPractice(1);
    Begin();
    float score = 1;
    EXPECT_EQ(Counts(&score), (std::array<int, 4>{8, 0, 8, 0}));
    EXPECT_FLOAT_EQ(score, 0.0f);
    // With nothing played this call leaves its outputs alone, which the -5 values show; the
    // four-count call above does fill its own.
    int total = -5, correct = -5;
    EXPECT_FLOAT_EQ(NX_EvaluateRtScore(&total, &correct), 0.0f);
    EXPECT_EQ(total, -5);
    EXPECT_EQ(correct, -5);
}

TEST_F(PracticeEvaluationTest, CyclesThroughTheSongWithNothingPlayedEnterMissedNotesButNoHits) {
    LoadPractice(1);
    Begin();
    for (int ms = 0; ms <= 8 * kMeasure; ms += 100) Cycle(ms);
    {
        // The lock covers only the reading of the recorded notes and is released before the
        // evaluation.
        ScopedLock lock(&E().ManagerLock());
        ASSERT_FALSE(Record().notes.empty());
        for (const auto& note : Record().notes) EXPECT_EQ(note->matchResult, 3);
    }
    float score = 1;
    EXPECT_EQ(Counts(&score), (std::array<int, 4>{8, 0, 8, 0}));
    EXPECT_FLOAT_EQ(score, 0.0f);
}

TEST_F(PracticeEvaluationTest, PartialNotesLinkedToOneReferenceCountOnceAsWrongRhythm) {
    LoadPractice(1);
    Begin();
    PlayMelody();
    ScopedLock lock(&E().ManagerLock());
    ASSERT_EQ(Record().notes.size(), 8u);
    // Both linked to the first song note: the second song note is left unanswered.
    for (int i = 0; i < 2; ++i) {
        Record().notes[i]->matchResult = 4;
        Record().notes[i]->referenceNote = Record().notes[0]->referenceNote;
    }
    float score = 0;
    // Six hits remain of eight. The two partial notes share one song note and count once as wrong
    // rhythm, and the second song note has no answer and counts as wrong pitch: 6 / 8 is 75.
    EXPECT_EQ(Counts(&score), (std::array<int, 4>{8, 6, 1, 1}));
    EXPECT_FLOAT_EQ(score, 75.0f);
}

// A song note answered by two hits is one correct note: correct never exceeds the song's notes and
// no count goes below zero.
TEST_F(PracticeEvaluationTest, HitsLinkedToOneSongNoteCountItOnce) {
    LoadPractice(1);
    Begin();
    PlayMelody();
    ScopedLock lock(&E().ManagerLock());
    ASSERT_EQ(Record().notes.size(), 8u);
    Record().notes[1]->referenceNote = Record().notes[0]->referenceNote;
    ASSERT_NE(Record().notes[0]->referenceNote, nullptr);
    float score = 0;
    // Two of the eight hits now answer the same song note, so seven are correct and the second is
    // unanswered: 7 / 8 is 87.5.
    EXPECT_EQ(Counts(&score), (std::array<int, 4>{8, 7, 1, 0}));
    EXPECT_FLOAT_EQ(score, 87.5f);
}

TEST_F(PracticeEvaluationTest, EditMethodOneAveragesThePerNoteScores) {
    LoadPractice(1);
    Begin();
    NX_NotifyNoteEvent(0, 60, true, 0);
    NX_NotifyNoteEvent(0, 60, false, 1920);
    NX_NotifyNoteEvent(0, 72, true, 1920);
    NX_NotifyNoteEvent(0, 72, false, 3000);
    ScopedLock lock(&E().ManagerLock());
    ASSERT_EQ(Record().notes.size(), 2u);
    Record().notes[0]->practiceScore = 100;
    Record().notes[1]->practiceScore = 50;
    // Set after recording, with the scores written by hand, so the average is exactly (100 + 50) /
    // 2 = 75. The total is the two recorded notes, not the song's eight, and the note at 50 does
    // not count as correct.
    E().Staff()->editMethod = true;
    int total = 0, correct = 0;
    EXPECT_FLOAT_EQ(NX_EvaluateRtScore(&total, &correct), 75.0f);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(correct, 1);
}

// No notes to play counts as a full score, not as zero.
TEST_F(PracticeEvaluationTest, ModeSevenChoosesNoTrackAndScoresFull) {
    LoadTwoHands(3);
    NX_SetRtEditMode(7);
    float score = 0;
    EXPECT_EQ(Counts(&score), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(score, 100.0f);
}

TEST_F(PracticeEvaluationTest, FreeRecordingScoresZeroAndLeavesTheCounts) {
    LoadPractice(1);
    NX_SetRtEditMode(9);
    // The threes would show any write to the counts.
    std::array<int, 4> c{3, 3, 3, 3};
    EXPECT_FLOAT_EQ(NX_EvaluateRtScore1(&c[0], &c[1], &c[2], &c[3]), 0.0f);
    EXPECT_EQ(c, (std::array<int, 4>{3, 3, 3, 3}));
    EXPECT_FLOAT_EQ(NX_EvaluateRtScore(&c[0], &c[1]), 0.0f);
    EXPECT_EQ(c, (std::array<int, 4>{3, 3, 3, 3}));
}

TEST_F(PracticeEvaluationTest, WithoutAnEngineBothAnswerZero) {
    NX_Terminate();
    int a = 0, b = 0, c = 0, d = 0;
    EXPECT_FLOAT_EQ(NX_EvaluateRtScore(&a, &b), 0.0f);
    EXPECT_FLOAT_EQ(NX_EvaluateRtScore1(&a, &b, &c, &d), 0.0f);
}

TEST_F(PracticeEvaluationTest, DerivedCopiesOfTheSongAreNeverScoredAsTheRecordTrack) {
    testsupport::SmfBuilder b;
    b.Division(480);
    // At 480 ticks and 480000 microseconds a quarter, one tick lasts one millisecond, so kMeasure
    // serves both as ticks in the file and as the time of the note events below.
    b.Track().Name("Song").Tempo(0, 480000).TimeSignature(0, 4, 2);
    b.Track().Name("RAP1").NoteOn(0, 0, 60, 100).NoteOff(kMeasure, 0, 60).NoteOn(0, 0, 62, 100).NoteOff(kMeasure, 0, 62);
    NX_SetRtEditMode(1);
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("rap_eval")).c_str(), 3, true, -1), 1);
    CKMidiEditor* staff = E().Staff();
    bool derived = false;
    // Looks for a track with a source track that is not the record track. Without one the test
    // would pass while proving nothing, hence the assertion.
    for (const auto& t : staff->tracks) derived = derived || (t->sourceTrack != nullptr && t.get() != E().RecordTrack(0));
    ASSERT_TRUE(derived);
    Begin();
    for (int i = 0; i < 2; ++i) {
        NX_NotifyNoteEvent(0, 60 + 2 * i, true, i * kMeasure);
        NX_NotifyNoteEvent(0, 60 + 2 * i, false, (i + 1) * kMeasure);
    }
    float score = 0;
    EXPECT_EQ(Counts(&score), (std::array<int, 4>{2, 2, 0, 0}));
    EXPECT_FLOAT_EQ(score, 100.0f);
}

}  // namespace
