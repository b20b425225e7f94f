/*
 * Drives the score editor the way a recording does: reference notes are written as MIDI and loaded
 * into an editor, then played notes are added to an empty record track and compared with them. The
 * fixture holds the editor and two track indexes, r for the reference and t for the record track,
 * and Load must run before a test uses them. Many checks read back start, length and match result
 * together, so snapping, cutting, stretching and missed marks all show in one comparison.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/midi_editor.h"
#include "midi/midi_stream.h"
#include "score/score_event.h"
#include "score/score_marks.h"
#include "score/score_note.h"
#include "score/score_track.h"
#include "tests/support/layout_fixture.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

// Times are in ticks. Load writes each start as a delta from the end of the note before, so a list
// must be in order without overlaps; a negative delta would wrap to a huge unsigned one.
struct RefNote {
    int start;
    int length;
    int key;
};

// start, length, match result
using NoteShape = std::tuple<int, int, int>;

// A 4/4 song at 120 ticks per quarter (measure 480) with a reference track of the given notes
// and one empty record track after it.
class EditorTest : public ::testing::Test {
protected:
    // Loads the song through a real stream and leaves r and t set. A second call in one test
    // replaces the editor, so pointers into the old tracks go stale. A failed ASSERT returns from
    // Load only, not from the calling test.
    void Load(const std::vector<RefNote>& reference, int division = 120) {
        SmfBuilder b;
        b.Division(static_cast<uint16_t>(division));
        b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
        auto& melody = b.Track().Name("Melody");
        int now = 0;
        for (const RefNote& n : reference) {
            melody.NoteOn(static_cast<uint32_t>(n.start - now), 0, n.key, 100)
                .NoteOff(static_cast<uint32_t>(n.length), 0, n.key);
            now = n.start + n.length;
        }
        // A lone note-off at 16 quarters, tick 1920 at 120 per quarter, stretches the track to
        // four measures without adding a note; the max keeps the delta from going negative.
        melody.NoteOff(static_cast<uint32_t>(std::max(16 * division - now, 0)), 0, 0);
        CMidiStream stream;
        ASSERT_EQ(testsupport::LoadStream(b.Build(), &stream), 0);
        editor = std::make_unique<CKMidiEditor>();
        scope.Use(*editor);
        editor->Initialize(1u);
        ASSERT_EQ(editor->LoadSong(&stream), 1);
        r = -1;
        for (size_t i = 0; i < editor->tracks.size(); ++i)
            if (editor->tracks[i]->name && *editor->tracks[i]->name == "Melody") r = static_cast<int>(i);
        ASSERT_GE(r, 0);
        ASSERT_EQ(editor->tracks[r]->notes.size(), reference.size());
        editor->NewRecordTrack("ETUDE1");
        // A new record track goes to the end of the list, so its index is the last one.
        t = static_cast<int>(editor->tracks.size()) - 1;
        editor->recordTrackCount = 1;
    }
    CKScoreTrack& Record() { return *editor->tracks[t]; }
    std::vector<NoteShape> Notes() {
        std::vector<NoteShape> out;
        for (const auto& n : Record().notes) out.emplace_back(n->tick, n->duration, n->matchResult);
        return out;
    }

    // Declared before the editor, so it is destroyed after it and outlives the tracks that point
    // to its view.
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiEditor> editor;
    int r = -1;
    int t = -1;
};

TEST_F(EditorTest, ARecordTrackReadsTheEditorsSettings) {
    Load({{120, 120, 60}});
    EXPECT_EQ(&Record().View(), &scope.view);
}

TEST_F(EditorTest, PlayedNoteNearAReferenceSnapsAndBecomesAHit) {
    Load({{120, 120, 60}, {240, 120, 62}});
    // An eighth is 60 ticks here. The press at 140 is 20 late and 10 too long, so it takes the
    // reference's start of 120 and its length of 120.
    editor->timeForMatch = 8;
    const CKScoreNote* reference = nullptr;
    const int index = editor->AddRecordedNote(140, t, r, 130, 60, &reference, false);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(reference, editor->tracks[r]->notes[0].get());
    EXPECT_EQ(Notes(), (std::vector<NoteShape>{{120, 120, kMatchHit}}));
    // The time follows the snapped start: tick 120 is one quarter, 500 ms, while the played tick
    // 140 would be about 583.
    EXPECT_EQ(Record().notes[0]->time, 500);

    // The next played key finds no reference near its start: a wrong note, kept as played.
    const int wrong = editor->AddRecordedNote(300, t, r, 70, 65, &reference, false);
    ASSERT_EQ(wrong, 1);
    // The pointer still held the first reference note, so null here shows that the call clears it
    // when nothing matches.
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(Notes(), (std::vector<NoteShape>{{120, 120, kMatchHit}, {300, 70, kMatchWrong}}));
}

// The match tolerance is the level's note value in any meter, and a start inside it is on time.
TEST_F(EditorTest, AStartWithinTheMatchToleranceTakesTheReferencesStart) {
    Load({{120, 120, 60}, {480, 120, 62}});
    editor->timeForMatch = 16;  // a 16th: 30 ticks
    editor->delayForMatch = 16;
    const CKScoreNote* reference = nullptr;
    // 20 ticks late lies nearer the next 16th, but within the tolerance.
    ASSERT_EQ(editor->AddRecordedNote(140, t, r, 120, 60, &reference, false), 0);
    EXPECT_EQ(reference, editor->tracks[r]->notes[0].get());
    EXPECT_EQ(Notes(), (std::vector<NoteShape>{{120, 120, kMatchHit}}));
    // A whole 16th late is the next place on the grid: no longer this note.
    reference = nullptr;
    editor->AddRecordedNote(510, t, r, 120, 62, &reference, false);
    EXPECT_EQ(reference, nullptr);
}

TEST_F(EditorTest, NoteValueUnitsArePartsOfAWholeNote) {
    Load({{0, 120, 60}}, 192);
    editor->ticksPerBeat = 192;
    editor->beatsPerMeasure = 3;  // as a 3/4 measure leaves them
    // A whole note is 4 * 192 = 768 ticks, so a 16th is 48; dividing the 3/4 measure of 576
    // instead would give 36. Value 0 gives 0.
    EXPECT_EQ(editor->UnitOf(16), 48);
    EXPECT_EQ(editor->UnitOf(8), 96);
    EXPECT_EQ(editor->UnitOf(0), 0);
}

TEST_F(EditorTest, WithoutReferenceTrackOnlyFreeModeRecords) {
    Load({{0, 120, 60}});
    // The last argument turns on free mode. Even there a negative length, a null place for the
    // reference and a track index past the list are refused with -1.
    const CKScoreNote* reference = nullptr;
    EXPECT_EQ(editor->AddRecordedNote(10, t, -1, 100, 60, &reference, false), -1);
    EXPECT_EQ(editor->AddRecordedNote(10, t, -1, 100, 60, &reference, true), 0);
    EXPECT_EQ(editor->AddRecordedNote(10, t, -1, -1, 60, &reference, true), -1);
    EXPECT_EQ(editor->AddRecordedNote(10, t, -1, 10, 60, nullptr, true), -1);
    EXPECT_EQ(editor->AddRecordedNote(10, 99, -1, 10, 60, &reference, true), -1);
}

TEST_F(EditorTest, TripletToleranceFollowsTheDelayValue) {
    Load({{0, 120, 60}});
    // Triplet places lie 40 ticks apart, so 160 is the second one in the beat at 120. Delays 8 and
    // 16 accept a start 5 ticks off, 32 accepts 1 but not 5, 4 refuses even 1, and 0 takes the
    // exact start. A refused start is stored as 0.
    const struct {
        int delay;
        int start;
        int tripletStart;
    } cases[] = {{8, 165, 160}, {16, 165, 160}, {32, 165, 0}, {32, 161, 160}, {4, 161, 0}, {0, 160, 160}};
    for (const auto& c : cases) {
        editor->delayForMatch = c.delay;
        Record().notes.clear();
        const CKScoreNote* reference = nullptr;
        const int index = editor->AddRecordedNote(c.start, t, -1, 40, 70, &reference, true);
        ASSERT_GE(index, 0);
        EXPECT_EQ(Record().notes[index]->work1, c.tripletStart) << c.delay << " " << c.start;
    }
}

TEST_F(EditorTest, NoteLengthScore) {
    Load({{0, 120, 60}});
    // The score falls by the share of the note's length that is off: 30 of 120 is a quarter,
    // giving 75. A delay of 16 forgives 30 ticks first, so 25 off gives 100 and 60 off counts as
    // 30. The floor is 10, and a note of length 0 must not lead to a division by zero.
    const struct {
        int noteLength;
        int played;
        int delay;
        int score;
    } cases[] = {
        {120, 150, 0, 75},  {120, 90, 0, 75},   {120, 145, 16, 100}, {120, 180, 16, 75},
        {120, 600, 0, 10},  {0, 0, 0, 100},     {0, 50, 0, 10},
    };
    for (const auto& c : cases) {
        editor->delayForMatch = c.delay;
        CKScoreNote note;
        note.duration = c.noteLength;
        PlayedNoteRecord record;
        record.length = c.played;
        EXPECT_EQ(editor->NoteLengthScore(&note, &record), c.score) << c.noteLength << " " << c.played;
    }
    EXPECT_EQ(editor->NoteLengthScore(nullptr, nullptr), 0);
}

TEST_F(EditorTest, PlayedRecordsScoreTheReferenceNotesTheyFit) {
    Load({{0, 120, 60}, {120, 120, 62}});
    // With this switch on, a press is kept as a played record and makes no note. The note enters
    // later, once AddMissedNotes passes the reference's end, and takes its score from the record.
    editor->editMethod = true;
    const CKScoreNote* reference = nullptr;
    EXPECT_EQ(editor->AddRecordedNote(5, t, r, 150, 72, &reference, false), 0);
    EXPECT_EQ(editor->PlayedRecords(0).size(), 1u);
    EXPECT_TRUE(Record().notes.empty());
    EXPECT_EQ(editor->AddMissedNotes(t, r, 200), 0);
    ASSERT_EQ(Record().notes.size(), 1u);
    EXPECT_EQ(Record().notes[0]->matchResult, kMatchMissed);
    EXPECT_EQ(Record().notes[0]->practiceScore, 75);
    // Start 5 and key 72 find the record again. Its length goes from 150 to an exact 120, so the
    // note already entered is scored anew.
    editor->SetRecordedNoteLength(t, 0, 5, 72, nullptr, 120);
    EXPECT_EQ(Record().notes[0]->practiceScore, 100);
}

TEST_F(EditorTest, MissedReferenceNotesEnterOncePastTheirEnd) {
    Load({{0, 120, 60}, {120, 120, 62}, {240, 120, 64}});
    // A note counts as missed 10 ticks after its end: the first ends at 120, so 125 is too early
    // and 130 is enough. The call returns the start of the note it added, or -1.
    EXPECT_EQ(editor->AddMissedNotes(t, r, 125), -1);
    EXPECT_EQ(editor->AddMissedNotes(t, r, 130), 0);
    EXPECT_EQ(editor->AddMissedNotes(t, r, 249), -1);
    EXPECT_EQ(editor->AddMissedNotes(t, r, 250), 120);
    EXPECT_EQ(Notes(), (std::vector<NoteShape>{{0, 120, kMatchMissed}, {120, 120, kMatchMissed}}));
    EXPECT_EQ(editor->Cursors(r).missed, 2);

    // A smaller clock resets the cursors of the reference track.
    editor->Cursors(r).reference = 3;
    editor->Cursors(r).previousReference = 2;
    EXPECT_EQ(editor->AddMissedNotes(t, r, 100), -1);
    EXPECT_EQ(editor->Cursors(r).reference, 0);
    EXPECT_EQ(editor->Cursors(r).previousReference, 0);
    EXPECT_EQ(editor->Cursors(r).missed, 0);
    EXPECT_EQ(editor->AddMissedNotes(t, r, -1), -1);
}

// A reference note is marked missed once it has ended unless a press answered it, and only once:
// a played note held over it answers it no more than a rest would.
TEST_F(EditorTest, MissedNotesAreTheOnesNoPressAnswered) {
    Load({{0, 120, 60}, {120, 120, 62}, {240, 120, 64}});
    const CKScoreNote* reference = nullptr;
    ASSERT_GE(editor->AddRecordedNote(0, t, r, 240, 60, &reference, false), 0);
    EXPECT_EQ(editor->AddMissedNotes(t, r, 200), -1);
    // Two notes are past their ends by now and both enter in this call; the returned 120 is the
    // earlier one's start.
    EXPECT_EQ(editor->AddMissedNotes(t, r, 400), 120);
    EXPECT_EQ(editor->AddMissedNotes(t, r, 900), -1);
    std::vector<std::pair<int, int>> missed;
    for (const auto& note : Record().notes)
        if (note->matchResult == kMatchMissed) missed.push_back({note->tick, note->key});
    EXPECT_EQ(missed, (std::vector<std::pair<int, int>>{{120, 62}, {240, 64}}));
}

// A missed mark stands for a note nobody played: cut by a wrong key struck inside it, or closing
// the run, it is never matched again by overlap to the song note it marks.
TEST_F(EditorTest, AMissedMarkIsNeverMatchedAgainByOverlap) {
    Load({{0, 240, 60}, {240, 240, 62}});
    // The mark has the start, length and key of the first song note, so a plain wrong note here
    // would be matched as a hit.
    ASSERT_EQ(editor->InsertRecordNote(0, t, 240, 60, kMatchMissed, -1, 0, 0), 0);
    editor->MatchLastRecordedNote(t, r);
    EXPECT_EQ(Notes(), (std::vector<NoteShape>{{0, 240, kMatchMissed}}));
    ASSERT_GE(editor->InsertRecordNote(120, t, 120, 65, kMatchWrong, r, 0, 0), 0);
    EXPECT_EQ(Notes(), (std::vector<NoteShape>{{0, 120, kMatchMissed}, {120, 120, kMatchWrong}}));
    EXPECT_EQ(Record().notes[0]->referenceNote, nullptr);
}

// A press linked to its song note keeps that note and the answer it was given: a neighbour cut
// by a wrong key is not matched again by overlap to the note before, and a new press is not
// matched again at all, so the half-unit overlap rule never turns a tap of a dotted eighth into
// a hit.
TEST_F(EditorTest, APressLinkedToItsSongNoteKeepsItAndItsAnswer) {
    Load({{0, 120, 60}, {120, 120, 60}, {240, 90, 62}});
    editor->timeForMatch = editor->delayForMatch = editor->quantizingUnit = editor->durationUnit = 8;  // 60 ticks
    const auto& song = editor->tracks[r]->notes;
    // The second C pressed half an eighth early, off in rhythm; a wrong key inside it cuts it to
    // a note that overlaps the first C more than the second.
    ASSERT_EQ(editor->InsertRecordNote(60, t, 120, 60, kMatchPartial, r, 0, 0, song[1].get()), 0);
    ASSERT_GE(editor->InsertRecordNote(150, t, 60, 65, kMatchWrong, r, 0, 0), 0);
    EXPECT_EQ(Notes().front(), NoteShape(60, 90, kMatchPartial));
    EXPECT_EQ(Record().notes.front()->referenceNote, song[1].get());

    // The dotted eighth tapped for 20 ticks: more than an eighth short, written as an eighth.
    const CKScoreNote* reference = nullptr;
    // The tap is 70 ticks short of the 90 written, more than the unit of 60, so it is lengthened
    // to one unit and stays partial.
    const int tap = editor->AddRecordedNote(240, t, r, 20, 62, &reference, false);
    ASSERT_GE(tap, 0);
    EXPECT_EQ(reference, song[2].get());
    EXPECT_EQ(Notes()[tap], NoteShape(240, 60, kMatchPartial));
    EXPECT_EQ(Record().notes[tap]->referenceNote, song[2].get());
}

TEST_F(EditorTest, TickConstantsFollowTheDivision) {
    Load({{0, 480, 60}, {480, 480, 62}}, 480);
    EXPECT_EQ(editor->ticksPerBeat, 480);
    EXPECT_EQ(editor->AddMissedNotes(t, r, 519), -1);  // the lag is 40 ticks at 480 per quarter
    EXPECT_EQ(editor->AddMissedNotes(t, r, 520), 0);
    // The fallback match tolerance is 240 ticks: a played start 200 after the reference matches.
    const CKScoreNote* reference = nullptr;
    // At 120 per quarter the same tolerance is 60 ticks, so one that did not grow with the
    // division would refuse this press.
    ASSERT_GE(editor->AddRecordedNote(680, t, r, 480, 62, &reference, false), 0);
    EXPECT_EQ(reference, editor->tracks[r]->notes[1].get());
}

TEST_F(EditorTest, InAMarkerRangeEveryKeyMatchesWithinHalfTheTolerance) {
    Load({{120, 120, 60}, {480, 120, 60}});
    // The range covers both reference notes. Its key replaces the one pressed: 64 matches the
    // reference 60 and is written as 67.
    Record().markerRanges.push_back(MarkerRange{0, 960, 67});
    const CKScoreNote* reference = nullptr;
    ASSERT_EQ(editor->AddRecordedNote(145, t, r, 140, 64, &reference, false), 0);
    EXPECT_EQ(reference, editor->tracks[r]->notes[0].get());
    EXPECT_EQ(Notes(), (std::vector<NoteShape>{{120, 120, kMatchHit}}));
    EXPECT_EQ(Record().notes[0]->key, 67);
    EXPECT_EQ(Record().notes[0]->velocity, 127);
    // 35 ticks off is outside the halved tolerance of 30.
    reference = nullptr;
    editor->AddRecordedNote(515, t, r, 120, 64, &reference, false);
    EXPECT_EQ(reference, nullptr);
    // Growing inside the range allows 15 ticks.
    editor->SetRecordedNoteLength(t, 0, 120, 64, editor->tracks[r]->notes[0].get(), 136);
    EXPECT_EQ(std::get<2>(Notes()[0]), kMatchPartial);
    editor->SetRecordedNoteLength(t, 0, 120, 64, editor->tracks[r]->notes[0].get(), 134);
    EXPECT_EQ(Notes()[0], NoteShape(120, 120, kMatchHit));
}

TEST_F(EditorTest, QuantizeSnapsToTheBeatGrid) {
    Load({{0, 120, 60}});
    // The offset in the beat decides: 125 is 5 past the beat and goes back to 120, while 131 is 11
    // past it, nearer the 32nd at 15, and goes to 135.
    EXPECT_EQ(editor->QuantizeTick(125), 120);
    EXPECT_EQ(editor->QuantizeTick(131), 135);
    EXPECT_EQ(editor->QuantizeTick(200), 200);  // between the rows of the grid
    // The rows are beat units at any division: a 32nd and a bit after the beat snaps to the 32nd.
    Load({{0, 480, 60}}, 480);
    EXPECT_EQ(editor->QuantizeTick(480 + 62), 540);
    EXPECT_EQ(editor->QuantizeTick(480 + 20), 480);
}

TEST_F(EditorTest, EventsKeepTickOrderAndArrivalOrder) {
    Load({{0, 120, 60}});
    // Pairs are tick and kind. A negative tick counts as 0 and goes after the event already there;
    // the three events at 100 keep their arrival order 3, 2, 3.
    const std::vector<std::pair<int, int>> added = {{100, 3}, {50, 3}, {100, 2}, {0, 3}, {100, 3}, {-5, 2}, {75, 2}};
    for (const auto& [tick, kind] : added) EXPECT_GE(editor->AddRecordEvent(t, tick, kind, 60, 90), 0);
    std::vector<std::pair<int, int>> got;
    for (const auto& e : Record().events) got.emplace_back(e->tick, e->kind);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 3}, {0, 2}, {50, 3}, {75, 2}, {100, 3}, {100, 2}, {100, 3}}));
    // A hint past the end of a list that shrank counts as 0.
    Record().events.clear();
    Record().events.push_back(CKScoreEvent{});
    EXPECT_EQ(editor->AddRecordEvent(t, 10, 3, 60, 90), 1);
    EXPECT_EQ(editor->AddRecordEvent(99, 10, 3, 60, 90), -1);
}

struct NeighbourCase {
    const char* what;
    std::vector<NoteShape> existing;
    NoteShape added;
    int editMode;
    int durationUnit;
    bool dropped;
    std::vector<NoteShape> after;
};

TEST_F(EditorTest, NeighbourRules) {
    Load({{0, 120, 60}});
    const int hit = kMatchHit, wrong = kMatchWrong;
    // Where a later start overlaps, a hit keeps its span and a wrong note gives way: one from 120
    // to 240 after a hit ending at 200 is left with 40 ticks, and inside a hit ending at 300
    // nothing is left. Gaps are closed by stretching the earlier note: 0 to 100 grows to the beat
    // at 120, or to a wrong note's start at 130 when durationUnit is 8.
    const NeighbourCase cases[] = {
        {"hit cuts an overlapping wrong note", {{0, 200, wrong}}, {120, 120, hit}, 0, 0, false,
         {{0, 120, wrong}, {120, 120, hit}}},
        {"hit passes over an overlapping hit", {{0, 200, hit}}, {120, 120, hit}, 0, 0, false,
         {{0, 200, hit}, {120, 120, hit}}},
        {"wrong starts after an overlapping hit", {{0, 200, hit}}, {120, 120, wrong}, 0, 0, false,
         {{0, 200, hit}, {200, 40, wrong}}},
        {"wrong inside a hit is dropped", {{0, 300, hit}}, {120, 120, wrong}, 0, 0, true, {{0, 300, hit}}},
        {"wrong cuts an overlapping wrong", {{0, 200, wrong}}, {120, 60, wrong}, 0, 0, false,
         {{0, 120, wrong}, {120, 60, wrong}}},
        {"touching notes stay", {{0, 120, wrong}}, {120, 60, wrong}, 0, 0, false, {{0, 120, wrong}, {120, 60, wrong}}},
        {"wrong after a long gap: to the next beat", {{0, 100, wrong}}, {150, 60, wrong}, 0, 0, false,
         {{0, 120, wrong}, {150, 60, wrong}}},
        {"wrong after a short gap: to the new start", {{0, 100, wrong}}, {130, 60, wrong}, 0, 8, false,
         {{0, 130, wrong}, {130, 60, wrong}}},
        {"hit after a short gap in the same beat", {{120, 100, wrong}}, {230, 60, hit}, 0, 8, false,
         {{120, 110, wrong}, {230, 60, hit}}},
        {"hit after a short gap in an earlier beat", {{0, 100, wrong}}, {130, 60, hit}, 0, 8, false,
         {{0, 120, wrong}, {130, 60, hit}}},
        {"hit after a long gap", {{0, 100, wrong}}, {150, 60, hit}, 0, 0, false, {{0, 120, wrong}, {150, 60, hit}}},
        // Every press stays a note of its own: a chord's notes, a second voice, a key that came
        // late from the keyboard.
        {"a hit beside a longer wrong note at its start", {{120, 120, wrong}}, {120, 60, hit}, 0, 0, false,
         {{120, 120, wrong}, {120, 60, hit}}},
        {"a hit beside a shorter wrong note at its start", {{120, 30, wrong}}, {120, 60, hit}, 0, 0, false,
         {{120, 30, wrong}, {120, 60, hit}}},
        {"a wrong note beside a longer hit at its start", {{120, 120, hit}}, {120, 60, wrong}, 1, 0, false,
         {{120, 120, hit}, {120, 60, wrong}}},
        {"a hit before a later hit", {{240, 60, hit}}, {120, 60, hit}, 1, 0, false, {{120, 60, hit}, {240, 60, hit}}},
        {"a hit before a later wrong note", {{240, 60, wrong}}, {120, 60, hit}, 0, 0, false,
         {{120, 60, hit}, {240, 60, wrong}}},
        {"a wrong note before a later one keeps its start", {{240, 60, wrong}}, {120, 180, wrong}, 7, 0, false,
         {{120, 180, wrong}, {240, 60, wrong}}},
    };
    for (const NeighbourCase& c : cases) {
        Record().notes.clear();
        editor->editMode = c.editMode;
        editor->durationUnit = c.durationUnit;
        // Existing notes go in through the same call and the same rules, so a row with several of
        // them could change before the added note arrives.
        for (const auto& [start, length, result] : c.existing)
            ASSERT_GE(editor->InsertRecordNote(start, t, length, 60, result, -1, 0, 0), 0) << c.what;
        const auto& [start, length, result] = c.added;
        const int index = editor->InsertRecordNote(start, t, length, 62, result, -1, 0, 0);
        EXPECT_EQ(index < 0, c.dropped) << c.what;
        EXPECT_EQ(Notes(), c.after) << c.what;
    }
}

TEST_F(EditorTest, OverlapMatchOfTheLastRecordedNote) {
    // The overlap is measured against both lengths and the larger share decides. Played 0 to 240
    // against a reference from 200 shares 40 ticks, a sixth, and stays wrong; from 180 it shares
    // 60, a quarter, and matches. A reference of 60 inside a played 480 is covered whole, so it
    // matches too.
    const struct {
        const char* what;
        RefNote reference;
        int start;
        int length;
        int timeForMatch;
        NoteShape after;
    } cases[] = {
        {"end grows to the beat, then partly matched", {120, 120, 60}, 130, 100, 0, {130, 110, kMatchPartial}},
        {"same start and length: a hit", {120, 120, 60}, 120, 120, 0, {120, 120, kMatchHit}},
        {"the larger ratio counts", {120, 60, 60}, 0, 480, 1, {0, 480, kMatchPartial}},
        {"a fifth or less is no match", {200, 480, 60}, 0, 240, 1, {0, 240, kMatchWrong}},
        {"more than a fifth matches", {180, 480, 60}, 0, 240, 1, {0, 240, kMatchPartial}},
    };
    for (const auto& c : cases) {
        Load({c.reference});
        editor->timeForMatch = c.timeForMatch;
        ASSERT_EQ(editor->InsertRecordNote(c.start, t, c.length, 60, kMatchWrong, -1, 0, 0), 0);
        editor->MatchLastRecordedNote(t, r);
        EXPECT_EQ(Notes(), std::vector<NoteShape>{c.after}) << c.what;
        const bool linked = std::get<2>(c.after) != kMatchWrong;
        EXPECT_EQ(Record().notes[0]->referenceNote == editor->tracks[r]->notes[0].get(), linked) << c.what;
    }
}

TEST_F(EditorTest, ChordPartnersOfAHitBecomeHits) {
    Load({{0, 120, 60}});
    editor->editMode = 3;
    editor->InsertRecordNote(120, t, 120, 60, kMatchHit, -1, 0, 0);
    editor->InsertRecordNote(120, t, 120, 64, kMatchPartial, -1, 0, 0);
    // The partner stays partial while the chord is open. The note at 240 closes it, and only then
    // does the hit at the same start lift its partner.
    EXPECT_EQ(Record().notes[1]->matchResult, kMatchPartial);
    editor->InsertRecordNote(240, t, 120, 65, kMatchWrong, -1, 0, 0);
    EXPECT_EQ(Notes(), (std::vector<NoteShape>{{120, 120, kMatchHit}, {120, 120, kMatchHit}, {240, 120, kMatchWrong}}));
}

TEST_F(EditorTest, TripletGroupAndPairAreRestored) {
    // Played values a tick or two off go back to the triplet places: 121, 160 and 199 become 120,
    // 160 and 200, each 40 long, filling the beat up to 240. Zeros give no triplet value, so plain
    // eighths stay.
    const struct {
        const char* what;
        int durationUnit;
        std::vector<std::vector<int>> played;  // start, length, triplet start, triplet length
        std::vector<NoteShape> after;
    } cases[] = {
        {"three eighth triplets", 0,
         {{0, 120, 0, 0}, {121, 39, 120, 40}, {160, 39, 160, 40}, {199, 41, 200, 40}, {240, 120, 0, 0}},
         {{0, 120, 1}, {120, 40, 1}, {160, 40, 1}, {200, 40, 1}, {240, 120, 1}}},
        {"quarter and eighth under a triplet", 8,
         {{0, 100, 0, 0}, {121, 78, 120, 80}, {199, 41, 200, 40}, {240, 120, 0, 0}},
         {{0, 120, 1}, {120, 80, 1}, {200, 40, 1}, {240, 120, 1}}},
        {"no triplet: nothing restored", 0,
         {{0, 120, 0, 0}, {120, 60, 0, 0}, {180, 60, 0, 0}, {240, 120, 0, 0}},
         {{0, 120, 1}, {120, 60, 1}, {180, 60, 1}, {240, 120, 1}}},
    };
    for (const auto& c : cases) {
        Load({{0, 120, 60}});
        editor->durationUnit = c.durationUnit;
        for (const auto& p : c.played)
            ASSERT_GE(editor->InsertRecordNote(p[0], t, p[1], 60 + p[0] % 7, kMatchHit, -1, p[2], p[3]), 0) << c.what;
        EXPECT_EQ(Notes(), c.after) << c.what;
    }
}

TEST_F(EditorTest, TripletValuesOfStartsAndLengths) {
    Load({{0, 120, 60}});
    EXPECT_EQ(editor->TripletStart(40, 8), 0);  // before half a beat
    EXPECT_EQ(editor->TripletStart(165, 8), 160);
    EXPECT_EQ(editor->TripletStart(185, 2), 0);
    // 2000000000 is a multiple of 40 close to the int limit of 2147483647, so doubling or tripling
    // it on the way would overflow.
    EXPECT_EQ(editor->TripletStart(2000000005, 8), 2000000000);
    EXPECT_EQ(editor->TripletStart(2000000025, 2), 0);
    EXPECT_EQ(editor->TripletLength(20, 0), 40);
    EXPECT_EQ(editor->TripletLength(78, 2), 80);
    EXPECT_EQ(editor->TripletLength(50, 0), 40);
    EXPECT_TRUE(CKMidiEditor::FitsInSteps(100, 40, 60));
    EXPECT_FALSE(CKMidiEditor::FitsInSteps(50, 40, 60));
    EXPECT_FALSE(CKMidiEditor::FitsInSteps(0, 40, 0));
}

TEST_F(EditorTest, RecordPositionOfATrack) {
    Load({{0, 120, 60}});
    const int s = static_cast<int>(editor->tracks.size());
    // Record tracks close the list and positions count from the first of them: with two, s - 2 is
    // 0 and s - 1 is 1. The etude mark makes the track just before them answer 0 as well. Other
    // tracks give -1.
    const struct {
        int records;
        bool etude;
        int track;
        int position;
    } cases[] = {
        {1, false, s - 1, 0}, {1, false, s - 2, -1}, {2, false, s - 2, 0}, {2, false, s - 1, 1},
        {1, true, s - 1, 0},  {1, true, s - 2, 0},   {1, true, s - 3, -1}, {0, false, s - 1, -1},
    };
    for (const auto& c : cases) {
        editor->recordTrackCount = c.records;
        editor->etudeMark = c.etude;
        EXPECT_EQ(editor->RecordPosition(c.track), c.position) << c.records << c.etude << " " << c.track;
    }
}

TEST_F(EditorTest, TomFillNeedsTwoTomNotesInTheMeasure) {
    // Measures are 480 ticks. In General MIDI drums 45 and 47 are toms, 38 and 40 snares, so the
    // three measures hold two toms, one and none.
    Load({{0, 120, 45}, {120, 120, 47}, {480, 120, 38}, {600, 120, 45}, {960, 120, 38}, {1080, 120, 40}});
    EXPECT_FALSE(editor->HasTomFill(0));
    // On a melodic track the same keys are plain pitches, so no fill is found until this flag is
    // set.
    editor->tracks[r]->flags |= CKBaseTrack::kDrumKit;
    EXPECT_TRUE(editor->HasTomFill(0));
    EXPECT_FALSE(editor->HasTomFill(1));
    EXPECT_FALSE(editor->HasTomFill(2));
    EXPECT_TRUE(editor->HasTomFill(-3));  // clamped to the first measure
}

TEST_F(EditorTest, NewRecordTrackIsEmptyAndCounted) {
    Load({{0, 120, 60}});
    const int before = editor->scoreData->trackCount;
    // The editor owns the track and returns a plain pointer to it. The count in scoreData must
    // rise together with the list.
    CKScoreTrack* track = editor->NewRecordTrack(nullptr);
    EXPECT_EQ(editor->tracks.back().get(), track);
    EXPECT_EQ(editor->scoreData->trackCount, before + 1);
    EXPECT_FALSE(track->name.has_value());
    EXPECT_EQ(track->voice, 8u);
    EXPECT_EQ(std::make_pair(track->eventTag1, track->eventTag2), std::make_pair(0, 0));
    EXPECT_TRUE(track->events.empty());
}

}  // namespace
