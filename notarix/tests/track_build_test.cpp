/*
 * Checks how a track's raw events and marks become notes, parts, grace notes, lyric links and
 * ranges, on small songs built in memory. A test fills a track through Song, Note and the track's
 * own Add calls, runs the build passes and reads the fields back. Order matters: events and marks
 * go in first, BuildNotes runs before the passes that attach things to notes, and BuildParts
 * before those that write per-measure values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "engine/settings.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::FirstTrack;
using testsupport::MakeSmallSong;
using testsupport::SmallSongOptions;

class TrackBuildTest : public ::testing::Test {
protected:
    // Settings are shared by the whole process, so they are reset on both sides of a test and no
    // test depends on which one ran before it.
    void SetUp() override { notarix::ResetSettings(); }
    void TearDown() override { notarix::ResetSettings(); }

    // A four-measure 4/4 song at the division; the track's measures are rebuilt by the passes.
    CKScoreTrack* Song(int ticksPerQuarter = 120, int measures = 4) {
        SmallSongOptions options;
        options.ticksPerQuarter = ticksPerQuarter;
        options.measures = measures;
        // Assigning here destroys the previous song and its tracks. A loop that calls Song for
        // each case has to fetch the track pointer again, as the old one dangles.
        staff = MakeSmallSong(options);
        CKScoreTrack* track = FirstTrack(*staff);
        track->ClearParts();
        return track;
    }
    // The note-off lands at tick + duration, so a note of 480 at tick 0 ends exactly where a 4/4
    // measure at division 120 does.
    void Note(CKScoreTrack* track, int tick, int key, int duration, int velocity = 100) {
        track->AddEvent(tick, CKScoreEvent::kNoteOn, key, velocity, 0, 0);
        track->AddEvent(tick + duration, CKScoreEvent::kNoteOff, key, 0, 0, 0);
    }

    std::unique_ptr<CKMidiStaff> staff;
};

TEST_F(TrackBuildTest, PairsANoteAndTransposesIt) {
    CKScoreTrack* track = Song();
    Note(track, 0, 60, 480);
    track->BuildNotes(2, 0, 0);
    ASSERT_EQ(track->notes.size(), 1u);
    const CKScoreNote& note = *track->notes[0];
    EXPECT_EQ(note.key, 62);
    EXPECT_EQ(note.duration, 480);
    EXPECT_EQ(note.flags, 0x1000002u);
    // The name follows the transposed key: 62 = 5 * 12 + 2, the third semitone of octave 5 when
    // octaves count from 0 at key 0.
    EXPECT_EQ(note.name, "D5");
    EXPECT_EQ(track->transpose, 2);
    // The key range stays untransposed: 60 here, although the note itself moved to 62.
    EXPECT_EQ(track->minKey, 60);
    EXPECT_EQ(track->maxKey, 60);
}

TEST_F(TrackBuildTest, EventsGoInTickOrderAndKeepTheirAddresses) {
    CKScoreTrack* track = Song();
    // Starting from no events makes the final count exact: 1 + 300 + 1 = 302.
    track->ClearEvents();
    track->AddEvent(500, CKScoreEvent::kNoteOn, 60, 90, 0, 0);
    const CKScoreEvent* held = track->events[0];
    // Ticks fall from 1000 to 701, so each insert goes in front of the previous ones but behind
    // the held event. The mask keeps the keys within 0 to 127.
    for (int i = 0; i < 300; ++i) track->AddEvent(1000 - i, CKScoreEvent::kNoteOff, i & 0x7F, 0, 0, 0);
    track->AddEvent(500, CKScoreEvent::kNoteOff, 61, 0, 0, 0);  // after the earlier events of its tick
    ASSERT_EQ(track->events.size(), 302u);
    for (size_t i = 1; i < track->events.size(); ++i) EXPECT_LE(track->events[i - 1]->tick, track->events[i]->tick);
    // The search compares addresses, so it succeeds only if 301 later inserts left the event
    // object itself in place. The late event at 500 must then be its direct neighbour.
    const auto at = std::find(track->events.begin(), track->events.end(), held);
    ASSERT_NE(at, track->events.end());
    EXPECT_EQ(held->data1, 60);
    EXPECT_EQ(at[1]->tick, 500);
    EXPECT_EQ(at[1]->data1, 61);
}

// The one note-off goes to the earliest open note-on: 200 - 0 gives the duration. The note-on at
// 100 finds no partner left and makes no note.
TEST_F(TrackBuildTest, SecondNoteOnBeforeOneNoteOffStaysUnpaired) {
    CKScoreTrack* track = Song();
    track->AddEvent(0, CKScoreEvent::kNoteOn, 60, 90, 0, 0);
    track->AddEvent(100, CKScoreEvent::kNoteOn, 60, 90, 0, 0);
    track->AddEvent(200, CKScoreEvent::kNoteOff, 60, 0, 0, 0);
    track->BuildNotes(0, 0, 0);
    ASSERT_EQ(track->notes.size(), 1u);
    EXPECT_EQ(track->notes[0]->tick, 0);
    EXPECT_EQ(track->notes[0]->duration, 200);
}

TEST_F(TrackBuildTest, RepeatedKeyOfAChannelAtOneTickIsOneNoteOfTheLongestLength) {
    CKScoreTrack* track = Song();
    struct Event {
        int tick, kind, key, velocity, channel;
    };
    // The offs at 240 and 120 are listed out of order on purpose of the sort: AddEvent puts them
    // by tick, so pairing meets 60, 120 and 240 in turn.
    const Event events[] = {
        {0, CKScoreEvent::kNoteOn, 60, 70, 0},  {0, CKScoreEvent::kNoteOn, 60, 80, 0},
        {0, CKScoreEvent::kNoteOn, 60, 90, 0},  {0, CKScoreEvent::kNoteOn, 60, 50, 1},
        {0, CKScoreEvent::kNoteOn, 64, 60, 0},  {60, CKScoreEvent::kNoteOff, 60, 0, 0},
        {240, CKScoreEvent::kNoteOff, 60, 0, 0}, {120, CKScoreEvent::kNoteOff, 60, 0, 0},
        {120, CKScoreEvent::kNoteOff, 64, 0, 0}, {480, CKScoreEvent::kNoteOff, 60, 0, 1},
        {480, CKScoreEvent::kNoteOn, 60, 40, 0}, {600, CKScoreEvent::kNoteOff, 60, 0, 0},
    };
    for (const Event& e : events) track->AddEvent(e.tick, e.kind, e.key, e.velocity, 0, 0, e.channel);
    track->BuildNotes(0, 0, 0);
    struct Kept {
        int tick, key, duration, velocity;
    };
    // Channel 0's three C4s at 0 pair with the offs at 60, 120 and 240 and keep the longest
    // with its velocity; channel 1's C4 and the later C4 stay notes of their own.
    const Kept kept[] = {{0, 60, 240, 90}, {0, 60, 480, 50}, {0, 64, 120, 60}, {480, 60, 120, 40}};
    ASSERT_EQ(track->notes.size(), std::size(kept));
    for (size_t i = 0; i < std::size(kept); ++i) {
        const CKScoreNote& note = *track->notes[i];
        EXPECT_EQ(note.tick, kept[i].tick) << i;
        EXPECT_EQ(note.key, kept[i].key) << i;
        EXPECT_EQ(note.duration, kept[i].duration) << i;
        EXPECT_EQ(note.velocity, kept[i].velocity) << i;
    }
}

TEST_F(TrackBuildTest, EveryKeyOfABigChordRepeatedAtItsTickIsOneNote) {
    CKScoreTrack* track = Song();
    // Forty keys twice each at 0, the second of each the longer; then one key twice at 480.
    constexpr int kKeys = 40;
    // The whole chord is added once before it is added again, so the two note-ons of a key lie
    // forty events apart and comparing neighbours alone would not find the repeat.
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < kKeys; ++k) track->AddEvent(0, CKScoreEvent::kNoteOn, 40 + k, 60 + round, 0, 0);
    // First-in pairing gives the velocity 60 notes the offs at 100 and the velocity 61 notes those
    // at 200, hence the 200 and 61 expected below.
    for (int k = 0; k < kKeys; ++k) {
        track->AddEvent(100, CKScoreEvent::kNoteOff, 40 + k, 0, 0, 0);
        track->AddEvent(200, CKScoreEvent::kNoteOff, 40 + k, 0, 0, 0);
    }
    track->AddEvent(480, CKScoreEvent::kNoteOn, 50, 90, 0, 0);
    track->AddEvent(480, CKScoreEvent::kNoteOn, 50, 95, 0, 0);
    track->AddEvent(520, CKScoreEvent::kNoteOff, 50, 0, 0, 0);
    track->AddEvent(600, CKScoreEvent::kNoteOff, 50, 0, 0, 0);
    track->BuildNotes(0, 0, 0);
    ASSERT_EQ(track->notes.size(), static_cast<size_t>(kKeys + 1));
    for (int k = 0; k < kKeys; ++k) {
        const CKScoreNote& note = *track->notes[k];
        EXPECT_EQ(note.tick, 0) << k;
        EXPECT_EQ(note.duration, 200) << k;
        EXPECT_EQ(note.velocity, 61) << k;
    }
    // At 480 the two candidates last 520 - 480 = 40 and 600 - 480 = 120 ticks. The longer one
    // stays, with its own velocity of 95.
    const CKScoreNote& last = *track->notes[kKeys];
    EXPECT_EQ(last.tick, 480);
    EXPECT_EQ(last.key, 50);
    EXPECT_EQ(last.duration, 120);
    EXPECT_EQ(last.velocity, 95);
}

// Four note-offs without a note-on still yield one note, whose length comes from the score data
// because no pair can supply it. The single off at 480 yields nothing.
TEST_F(TrackBuildTest, FourUnpairedEventsOfOneKeyAndTickMakeABaseUnitNote) {
    CKScoreTrack* track = Song();
    for (int i = 0; i < 4; ++i) track->AddEvent(240, CKScoreEvent::kNoteOff, 64, 0, 0, 0);
    track->AddEvent(480, CKScoreEvent::kNoteOff, 20, 0, 0, 0);
    track->BuildNotes(0, 0, 0);
    ASSERT_EQ(track->notes.size(), 1u);
    EXPECT_EQ(track->notes[0]->tick, 240);
    EXPECT_EQ(track->notes[0]->duration, staff->scoreData->TicksPerBaseUnit());
    // A paired note carries 0x1000002; this one lacks the 0x1000000 bit.
    EXPECT_EQ(track->notes[0]->flags, 2u);
}

// The means are 50, 57, 35 and 50. The first and last cases share their keys and differ only in
// voice, so the mean alone does not settle the clef. Both notes last equally long, so weighting by
// duration would not change the mean.
TEST_F(TrackBuildTest, ClefFromTheMeanKey) {
    struct Case {
        int low, high;
        uint32_t voice;
        int clef;
    } cases[] = {{45, 55, 0x200, 4}, {47, 67, 0x200, 1}, {30, 40, 0x200, 5}, {45, 55, 0x20, 1}};
    for (const Case& c : cases) {
        CKScoreTrack* track = Song();
        track->voice = c.voice;
        Note(track, 0, c.low, 120);
        Note(track, 120, c.high, 120);
        track->BuildNotes(0, 0, 0);
        EXPECT_EQ(track->clef, c.clef) << c.low << "+" << c.high;
    }
}

TEST_F(TrackBuildTest, KeySignatureAppliesFromItsMeasure) {
    CKScoreTrack* track = Song();
    const uint8_t twoSharps[2] = {2, 0};
    // Tick 960 is 2 * 480, the start of the third measure, so parts[2] is the first to show the
    // signature.
    staff->scoreData->AddKeySignature(1920 - 960, twoSharps, 2);
    staff->scoreData->keyMap->ComputeLengths();
    track->BuildParts(true, 0);
    ASSERT_EQ(track->parts.size(), 4u);
    EXPECT_EQ(track->parts[1]->keySig, 0);
    EXPECT_EQ(track->parts[2]->keySig, 2);
    // keyStart marks just the measure where a signature begins: parts[3] inherits the two sharps
    // without it, while parts[0] has it as the start of the song.
    EXPECT_EQ(track->parts[2]->keyStart, 1);
    EXPECT_EQ(track->parts[3]->keySig, 2);
    EXPECT_EQ(track->parts[3]->keyStart, 0);
    EXPECT_EQ(track->parts[0]->keyStart, 1);
    EXPECT_EQ(track->parts[3]->index, 3);
    EXPECT_EQ(staff->scoreData->maxPartCount, 4);
}

TEST_F(TrackBuildTest, KeyEntryAt1920AppliesFromThePartHoldingIt) {
    CKScoreTrack* track = Song(120, 6);
    // The count is a signed byte, so 0xFF reads as -1, one flat.
    const uint8_t oneFlat[2] = {0xFF, 0};
    // 1920 is 4 * 480, which is why this song needs more than the default four measures.
    staff->scoreData->AddKeySignature(1920, oneFlat, 2);
    staff->scoreData->keyMap->ComputeLengths();
    track->BuildParts(true, 0);
    EXPECT_EQ(track->parts[3]->keySig, 0);
    EXPECT_EQ(track->parts[4]->keySig, -1);
    EXPECT_EQ(track->parts[4]->keyStart, 1);
}

// The gap runs from the end of the first note to the start of the second. 241 and 961 are one tick
// more than two quarters at their divisions, and 800 joins at 480 though it would split at 120.
TEST_F(TrackBuildTest, MarkerRangeGapScalesWithTheDivision) {
    struct Case {
        int q, gap;
        size_t ranges;
    } cases[] = {{120, 200, 1}, {120, 241, 2}, {480, 800, 1}, {480, 961, 2}};
    for (const Case& c : cases) {
        CKScoreTrack* track = Song(c.q);
        // Marker ranges are filled while events are added; no build pass runs in this test.
        Note(track, 0, 30, 100, 127);
        Note(track, 100 + c.gap, 30, 50, 127);
        EXPECT_EQ(track->markerRanges.size(), c.ranges) << c.q << " " << c.gap;
        // The second note ends at 100 + gap + 50, and the last range must reach that tick whether
        // the notes were joined or not.
        EXPECT_EQ(track->markerRanges.back().endTick, 150 + c.gap);
    }
}

TEST_F(TrackBuildTest, SyllableBetweenTwoNotesGoesToTheLaterOne) {
    CKScoreTrack* track = Song();
    staff->scoreData->lyrics = std::make_unique<CKMngLyric>(staff->scoreData.get());
    staff->scoreData->lyrics->Add(120, 1, "la", 0, 0);
    Note(track, 0, 60, 200);
    Note(track, 240, 62, 120);
    track->BuildNotes(0, 0, 0);
    // The verse has to be chosen before attaching; the syllable above was added under verse 1.
    track->lyricVerse = 1;
    EXPECT_EQ(track->AttachLyrics(), 1);
    EXPECT_EQ(track->notes[0]->lyricLink, 0);
    EXPECT_EQ(track->notes[1]->lyricLink, 5);
    EXPECT_EQ(track->notes[1]->lyricIndex, 0);
    // Attaching also moves the syllable itself, from 120 to the tick of its note. At 120 it was
    // equally far from both notes, and the later one wins, the reverse of the rule for marks.
    EXPECT_EQ(staff->scoreData->lyrics->GetSyllable(1, 0)->tick, 240);
    EXPECT_EQ(track->printLyrics, 1);
}

TEST_F(TrackBuildTest, MarksGoToTheNearestNoteAndKeepTheirFileTickInCopies) {
    CKScoreTrack* track = Song();
    Note(track, 0, 60, 200);
    Note(track, 240, 62, 120);
    track->AddMark(120, 0, 0x1, 0, 0, 0);  // equal distance: the earlier note keeps it
    // 230 is 10 ticks from the note at 240 and 230 from the one at 0, so the later note takes this
    // mark.
    track->AddMark(230, 0, 0x2, 0, 0, 0);
    track->BuildNotes(0, 0, 0);
    track->AttachMarksToNotes();
    ASSERT_NE(track->notes[0]->mark, nullptr);
    EXPECT_EQ(track->notes[0]->mark->flagsA, 0x1u);
    ASSERT_NE(track->notes[1]->mark, nullptr);
    EXPECT_EQ(track->marks[1]->startTick, 240);
    EXPECT_EQ(track->marks[1]->noteDuration, 120);
    // Snapping rewrites marks, while markCopies at the same index keeps the tick as it was added.
    EXPECT_EQ(track->markCopies[1]->startTick, 230);
}

// Three marks lead to two grace notes. The one at 400 belongs to the note at 480, and the one at
// 1200 comes after the last note has ended at 960, so a note is made for it.
TEST_F(TrackBuildTest, GraceMarks) {
    CKScoreTrack* track = Song(480);
    Note(track, 480, 60, 480);
    track->AddMark(0, 0, 0x400000, 0, 0, 0);
    track->AddMark(400, 59, 0x400000, 0, 0, 0);
    track->AddMark(1200, 72, 0x400000, 0, 0, 0);
    track->BuildNotes(0, 0, 0);
    track->BuildParts(true, 0);
    track->BuildGraceNotes(1, 0);
    ASSERT_EQ(track->graceNotes.size(), 2u);
    const CKGraceNote& first = *track->graceNotes[0];
    // 80 equals the distance from the mark at 400 to its note at 480.
    EXPECT_EQ(first.duration, 80);
    EXPECT_EQ(first.position, 7 * first.octave + first.step);
    EXPECT_EQ(track->notes[0]->firstGrace, 0);
    EXPECT_EQ(track->notes[0]->graceCount, 1);
    ASSERT_EQ(track->notes.size(), 2u);
    // BuildGraceNotes appended this note: only one pair of events was added, so notes grows from 1
    // to 2. Its length is a quarter of the 480 division.
    const CKScoreNote& lone = *track->notes[1];
    EXPECT_EQ(lone.tick, 1200);
    EXPECT_EQ(lone.duration, 120);
    EXPECT_EQ(lone.velocity, 100);
    EXPECT_EQ(lone.key, 72);
}

// On a bass staff positions shift by 12, the number of diatonic steps from its bottom line G2 up
// to the treble staff's bottom line E4. The flag is set before the passes run.
TEST_F(TrackBuildTest, GracePositionTakesTheClefOffset) {
    CKScoreTrack* track = Song();
    track->flags = CKBaseTrack::kFixedBass;
    Note(track, 120, 48, 120);
    track->AddMark(100, 47, 0x400000, 0, 0, 0);
    track->BuildNotes(0, 0, 0);
    track->BuildGraceNotes(1, 0);
    ASSERT_EQ(track->graceNotes.size(), 1u);
    const CKGraceNote& g = *track->graceNotes[0];
    EXPECT_EQ(g.position, 7 * g.octave + g.step + 12);
}

// The marks at 200 and 300 enclose just the note at 240, which gets the fixed position. The value
// 3 set at 500 has no later mark to end it and reaches the note at 600, but does not act backwards
// on the one at 240.
TEST_F(TrackBuildTest, FixedPositionAndTabRanges) {
    CKScoreTrack* track = Song();
    track->flags = CKBaseTrack::kGuitarTab;
    Note(track, 0, 60, 120);
    Note(track, 240, 64, 120);
    Note(track, 600, 67, 120);
    track->ExtendRangeMark(200, 100);
    track->ExtendRangeMark(300, 200);
    track->ExtendRangeMark(500, 3);
    track->BuildNotes(0, 0, 0);
    track->AttachMarksToNotes();
    EXPECT_EQ(track->notes[1]->position, 3);
    EXPECT_EQ(track->notes[1]->fixedPosition, 1);
    EXPECT_EQ(track->notes[1]->stemDir, 1);
    EXPECT_EQ(track->notes[0]->fixedPosition, 0);
    EXPECT_EQ(track->notes[2]->tabHandPosition, 3);
    EXPECT_EQ(track->notes[1]->tabHandPosition, 0);
}

TEST_F(TrackBuildTest, TempoRanges) {
    CKScoreTrack* oneMeasure = Song(120, 1);
    oneMeasure->BuildParts(true, 0);
    // A song of a single measure gets no tempo ranges, and the return value says so.
    EXPECT_EQ(oneMeasure->AttachTempoMarks(), 0);

    CKScoreTrack* track = Song(120, 4);
    const uint8_t faster[3] = {0x07, 0xA1, 0x20};
    staff->scoreData->AddTempoEvent(500, faster, 3);
    staff->scoreData->AddTempoEvent(700, faster, 3);
    staff->scoreData->tempoMap->ComputeLengths();
    staff->scoreData->tempoMap->ComputeStartTimes();
    track->BuildParts(true, 0);
    EXPECT_EQ(track->AttachTempoMarks(), 1);
    EXPECT_EQ(track->parts[0]->tempoCount, 1);
    // Entry 0 belongs to the first measure. The entries at 500 and 700 both fall within 480 to
    // 960, so the second measure starts at index 1 and holds two.
    EXPECT_EQ(track->parts[1]->tempoFirst, 1);
    EXPECT_EQ(track->parts[1]->tempoCount, 2);
}

// Each mark holds until the next one, giving two runs of two measures. The first and last measure
// of a run get different bits: 0x10 and 0x20 for layout 8, 0x2 and 0x4 for layout 1.
TEST_F(TrackBuildTest, StaffLayoutMarksSetRunsAndClefChanges) {
    CKScoreTrack* track = Song();
    track->flags = CKBaseTrack::kDrumKit;
    track->AddStaffMark(0, 8, 0);
    track->AddStaffMark(960, 1, 0);
    track->BuildParts(true, 0);
    track->ApplyStaffLayoutMarks();
    EXPECT_EQ(track->parts[0]->staffLayout, 8u | 0x10);
    EXPECT_EQ(track->parts[1]->staffLayout, 8u | 0x20);
    EXPECT_EQ(track->parts[2]->staffLayout, 1u | 0x2);
    EXPECT_EQ(track->parts[3]->staffLayout, 1u | 0x4);
    // The change is flagged where the layout switches, at 960, and not at the start of the song.
    EXPECT_EQ(track->parts[2]->clefChange, 1);
    EXPECT_EQ(track->parts[0]->clefChange, 0);
    EXPECT_EQ(track->IsDrumLayoutAt(100), 1);
    EXPECT_EQ(track->IsDrumLayoutAt(1000), 0);
}

TEST_F(TrackBuildTest, DrumKeysMapOnlyInTheDrumLayout) {
    CKScoreTrack* track = Song();
    track->flags = CKBaseTrack::kDrumKit;
    track->AddStaffMark(0, 8, 0);
    Note(track, 0, 46, 60);
    Note(track, 60, 44, 60);
    Note(track, 120, 39, 60);  // hand clap needs tag 40
    Note(track, 180, 70, 60);  // no row
    // The transposition of 5 must not reach drum keys, as shifting one would select another
    // instrument; key 46 is expected unchanged.
    track->BuildNotes(5, 0, 0);
    track->BuildParts(true, 0);
    track->ApplyStaffLayoutMarks();
    ASSERT_EQ(track->notes.size(), 2u);
    EXPECT_EQ(track->notes[0]->key, 46);
    EXPECT_EQ(track->notes[0]->drumHead, 15);
    EXPECT_EQ(track->notes[1]->drumHead, 14);
    // Keys 46 and 44 are the open and pedal hi-hat of General MIDI. They share a place and stem
    // direction and are told apart by their heads.
    EXPECT_EQ(track->notes[1]->position, track->notes[0]->position);
    EXPECT_EQ(track->notes[1]->stemDir, track->notes[0]->stemDir);
}

// The first mark opens a span at 480 and the second closes it at 1440, so the measures at 480 and
// 960 take clef 4 and the one at 1440 returns to 1.
TEST_F(TrackBuildTest, ClefChangeMarksPairInOrder) {
    CKScoreTrack* track = Song();
    track->AddMark(480, 0, 0, 0, 0x1000000, 0);
    track->AddMark(1440, 0, 0, 0, 0x800000, 0);
    track->BuildParts(true, 0);
    track->ApplyClefChangeMarks();
    EXPECT_EQ(track->parts[0]->clefs[0], 1);
    EXPECT_EQ(track->parts[1]->clefs[0], 4);
    EXPECT_EQ(track->parts[2]->clefs[0], 4);
    EXPECT_EQ(track->parts[3]->clefs[0], 1);
}

TEST_F(TrackBuildTest, RebuildPartsFollowsANewMeterMap) {
    CKScoreTrack* track = Song();
    track->BuildParts(true, 0);
    const uint8_t threeFour[4] = {3, 2, 24, 8};
    // The old 4/4 entry also sits at tick 0, so it is removed before the new one is added, and
    // both derived tables are recomputed before the parts read them.
    staff->scoreData->meterMap->entries.clear();
    staff->scoreData->meterMap->AddEvent(0, threeFour);
    staff->scoreData->meterMap->ComputeMeasures();
    staff->scoreData->meterMap->ComputeTimes();
    track->RebuildParts();
    // A 3/4 measure has 3 * 120 = 360 ticks. The song's 1920 ticks fill five and part of a sixth,
    // which starts at 5 * 360 = 1800.
    ASSERT_EQ(track->parts.size(), 6u);
    EXPECT_EQ(track->parts[5]->startTick, 1800);
    EXPECT_EQ(track->parts[5]->index, 5);
}

TEST_F(TrackBuildTest, DerivedTracksCopyFromTheirSource) {
    CKScoreTrack* source = Song();
    // The tag is set on the source alone and before its events are added; the copied event still
    // has to carry it.
    source->eventTag1 = 9;
    Note(source, 0, 60, 120, 127);
    source->AddMark(0, 0, 0x1, 0, 0, 0);
    source->AddTextMark(10, "tag");
    source->AddStaffMark(0, 8, 0);
    source->ExtendRangeMark(5, 3);
    CKScoreTrack copy(staff.get());
    copy.CopyEventsFrom(source);
    EXPECT_EQ(copy.events.size(), 2u);
    EXPECT_EQ(copy.events[0]->tag1, 9);
    EXPECT_EQ(copy.marks.size(), 1u);
    EXPECT_EQ(copy.markCopies.size(), 1u);
    EXPECT_EQ(copy.textMarks.size(), 1u);
    EXPECT_EQ(copy.staffMarks.size(), 1u);
    EXPECT_EQ(copy.rangeMarks.size(), 1u);
    EXPECT_EQ(copy.markerRanges.size(), 1u);

    copy.CopyMarksFromSource();  // no source: nothing changes
    EXPECT_EQ(copy.marks.size(), 1u);
    copy.sourceTrack = source;
    // Only the entry in marks moves, so the next copy can be told from the first: marks shows 40
    // while markCopies still shows 0. The size stays 1 because copying replaces the old marks
    // instead of adding to them.
    source->marks[0]->startTick = 40;
    copy.CopyMarksFromSource();
    ASSERT_EQ(copy.marks.size(), 1u);
    EXPECT_EQ(copy.marks[0]->startTick, 40);
    EXPECT_EQ(copy.markCopies[0]->startTick, 0);
    EXPECT_EQ(copy.markerRanges.size(), 1u);
}

}  // namespace
