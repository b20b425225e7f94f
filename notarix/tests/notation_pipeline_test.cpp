/*
 * Runs the passes that turn played notes into written note lines and checks ticks, durations,
 * ties, voices and marks, for single passes and for whole pipelines. Typically a test takes a
 * small song from the fixture, adds notes or ready-made lines, calls the passes and reads the
 * lines of both voices. A stage log records which passes ran, under which step number and with
 * what result. Unless a test sets it otherwise, a quarter is 120 ticks and a 4/4 measure 480.
 * Random and extreme songs at the end check order and overlap instead of exact values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/score_marks.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::FirstTrack;
using testsupport::MakeSmallSong;
using testsupport::SmallSongOptions;
using L = CKScoreNoteLine;

// Owns the current song through staff_ and the log its track writes to. The settings are shared
// state outside the fixture, so they are reset before and after each test and no test inherits
// another's values.
class NotationPipelineTest : public ::testing::Test {
protected:
    void SetUp() override { notarix::ResetSettings(); }
    void TearDown() override { notarix::ResetSettings(); }

    // A new song replaces the one in staff_ and destroys it, so track pointers from an earlier
    // call must not be used any more. The log is not cleared here; a loop that reads it has to do
    // so for each case.
    CKScoreTrack* Song(int numerator = 4, int denominator = 4, int ticksPerQuarter = 120, int measures = 4) {
        SmallSongOptions options;
        options.numerator = numerator;
        options.denominator = denominator;
        options.ticksPerQuarter = ticksPerQuarter;
        options.measures = measures;
        staff_ = MakeSmallSong(options);
        CKScoreTrack* track = FirstTrack(*staff_);
        track->stageLog = &log_;
        return track;
    }

    // In drum grouping a stem direction of 2 sends a note to the second voice, so the default of 1
    // keeps notes in the first.
    static void AddNote(CKBaseTrack* track, int tick, int duration, int key, int velocity = 100, int stemDir = 1) {
        auto* note = new CKScoreNote;
        note->tick = tick;
        note->duration = duration;
        note->key = static_cast<uint8_t>(key);
        note->velocity = static_cast<uint8_t>(velocity);
        note->stemDir = static_cast<uint16_t>(stemDir);
        track->InsertNote(note);
    }

    // Index -1 appends, so the lines lie in call order and not in tick order. They have no notes
    // behind them, which is enough for passes that work on ticks, durations and flags.
    static CKScoreNoteLine* AddLine(CKBaseTrack* track, int voice, int tick, int duration,
                                    uint32_t kind = L::kNotes, uint32_t flags = 0) {
        CKScoreNoteLine* line = track->InsertEmptyNoteLine(voice, -1);
        line->tick = tick;
        line->duration = duration;
        line->kind = kind;
        line->flags = flags;
        return line;
    }

    // Comparing the whole list checks the number and the order of the lines along with their
    // values.
    static std::vector<int> Durations(const CKBaseTrack* track, int voice) {
        std::vector<int> out;
        for (const auto& line : track->noteLines[voice]) out.push_back(line->duration);
        return out;
    }

    static std::vector<int> Ticks(const CKBaseTrack* track, int voice) {
        std::vector<int> out;
        for (const auto& line : track->noteLines[voice]) out.push_back(line->tick);
        return out;
    }

    // Repeats are kept: a stage that ran twice under one step is listed twice.
    std::vector<std::string> StageNames(int step) const {
        std::vector<std::string> out;
        for (const auto& call : log_)
            if (call.step == step) out.emplace_back(call.stage);
        return out;
    }

    bool HasStep(int step) const {
        return std::any_of(log_.begin(), log_.end(), [&](const auto& c) { return c.step == step; });
    }

    std::unique_ptr<CKMidiStaff> staff_;
    std::vector<CKBaseTrack::StageCall> log_;
};

// Eighths and quarters that cross beats, so that beat splitting and tie merging have work.
void AddSyncopatedBar(CKBaseTrack* track, int start) {
    // 60 + 120 + 60 + 60 + 180 = 480 fills one 4/4 measure. The quarter at 60 crosses the beat at
    // 120, and the note at 300 crosses the one at 360.
    const int notes[][2] = {{0, 60}, {60, 120}, {180, 60}, {240, 60}, {300, 180}};
    for (const auto& n : notes) {
        auto* note = new CKScoreNote;
        note->tick = start + n[0];
        note->duration = n[1];
        note->key = 60;
        note->velocity = 100;
        note->stemDir = 1;
        track->InsertNote(note);
    }
}

TEST_F(NotationPipelineTest, ChangedLinesAreFollowedByValuesAndIndexing) {
    CKScoreTrack* track = Song();
    AddSyncopatedBar(track, 0);
    track->ArrangeNotation();
    const std::vector<std::string> rerunStages = {"CollapseTremolos", "CollapseTrills", "SplitNoteLinesAtBeats",
                                                  "ExtendNotesOverRests", "MergeTiedNoteLines", "MergeRests"};
    // Without a single real change the loop could pass although the rerun was never exercised, so
    // at least one is demanded at the end.
    bool sawChange = false;
    for (size_t i = 0; i < log_.size(); ++i) {
        const auto& call = log_[i];
        if (std::find(rerunStages.begin(), rerunStages.end(), call.stage) == rerunStages.end()) continue;
        // Both follow-up stages have to come directly after the changing one and carry its step
        // number. The comparison below works in both directions: a stage that changed nothing must
        // not be followed by this pair.
        const bool followed = i + 2 < log_.size() && std::string(log_[i + 1].stage) == "AssignNoteValues" &&
                              log_[i + 1].step == call.step && std::string(log_[i + 2].stage) == "IndexNoteLinesByPart" &&
                              log_[i + 2].step == call.step;
        EXPECT_EQ(followed, call.result != 0) << call.stage << " at step " << call.step;
        sawChange |= call.result != 0;
    }
    EXPECT_TRUE(sawChange);
    EXPECT_EQ(log_.front().stage, std::string("GroupNoteLines"));
    EXPECT_EQ(log_.back().step, 49);
}

TEST_F(NotationPipelineTest, TieMergeRunsOnceAfterNoChangeAndAtMostTwice) {
    struct Case {
        const char* name;
        bool syncopated;
    };
    for (const Case c : {Case{"plain quarters", false}, Case{"syncopated", true}}) {
        log_.clear();
        CKScoreTrack* track = Song();
        if (c.syncopated) AddSyncopatedBar(track, 0);
        else
            for (int t = 0; t < 480; t += 120) AddNote(track, t, 120, 60);
        track->ArrangeNotation();
        // At step 23 a merge that changed something is run a second time, and one that changed
        // nothing is not. A second change does not lead to a third run.
        std::vector<int> results;
        for (const auto& call : log_)
            if (call.step == 23 && std::string(call.stage) == "MergeTiedNoteLines") results.push_back(call.result);
        ASSERT_FALSE(results.empty()) << c.name;
        ASSERT_LE(results.size(), 2u) << c.name;
        EXPECT_EQ(results.size(), results.front() != 0 ? 2u : 1u) << c.name;
    }
}

TEST_F(NotationPipelineTest, KeepRestsMarkupDropsStepTwentyTwoOnlyFromTheNormalPipeline) {
    CKScoreTrack* track = Song();
    AddNote(track, 0, 120, 60);
    track->ArrangeNotation();
    // A change would have added AssignNoteValues and IndexNoteLinesByPart under the same step, so
    // a list of just two names also shows that neither stage altered the lone quarter.
    EXPECT_EQ(StageNames(22), (std::vector<std::string>{"ExtendNotesOverRests", "SplitNoteLinesAtBeats"}));

    // The markup clears extendOverRests in the song data. The normal pipeline obeys that switch,
    // while the edit pipeline further down runs step 22 all the same.
    track->AddMarkupEvent(0, 0, 2, 0x55);
    ASSERT_EQ(staff_->scoreData->extendOverRests, 0);
    log_.clear();
    track->ArrangeNotation();
    EXPECT_FALSE(HasStep(22));
    log_.clear();
    track->ArrangeEditNotation();
    EXPECT_EQ(StageNames(22), (std::vector<std::string>{"ExtendNotesOverRests", "SplitNoteLinesAtBeats"}));
}

TEST_F(NotationPipelineTest, HymnAndDrumConditions) {
    struct Case {
        const char* name;
        uint32_t voiceBits;
        bool drum;
        bool step4, step5;
        const char* step6;
    };
    // With the hymn mode on, bit 0x08 brings in step 4 and bit 0x80 step 5. The drum kit flag wins
    // over the hymn bits: it leaves out both steps, puts another stage into step 6 and adds step
    // 12.
    const Case cases[] = {
        {"plain track", 0, false, false, false, "ClipNoteLineDurations"},
        {"hymn lower voice", 0x08, false, true, false, "ClipNoteLineDurations"},
        {"hymn upper voice", 0x80, false, false, true, "ClipNoteLineDurations"},
        {"drum kit with hymn bits", 0x08 | 0x10, true, false, false, "NormalizeDrumDurations"},
    };
    for (const Case& c : cases) {
        log_.clear();
        CKScoreTrack* track = Song();
        staff_->hymnOn = 1;
        staff_->hymnVoice = 1;
        track->voice = c.voiceBits;
        if (c.drum) track->flags |= CKBaseTrack::kDrumKit;
        AddNote(track, 0, 120, 60);
        track->ArrangeNotation();
        EXPECT_EQ(HasStep(4), c.step4) << c.name;
        EXPECT_EQ(HasStep(5), c.step5) << c.name;
        EXPECT_EQ(StageNames(6), std::vector<std::string>{c.step6}) << c.name;
        EXPECT_EQ(HasStep(12), c.drum) << c.name;
    }
}

TEST_F(NotationPipelineTest, EditSequence) {
    CKScoreTrack* track = Song();
    AddNote(track, 0, 120, 60);
    track->ArrangeEditNotation();
    for (int step : {32, 35, 43, 45, 46, 47, 48, 49}) EXPECT_FALSE(HasStep(step)) << step;
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_.front().step, 1);
    EXPECT_EQ(log_.front().stage, std::string("GroupEditNoteLines"));
    const auto& last = log_[log_.size() - 1];
    const auto& beforeLast = log_[log_.size() - 2];
    EXPECT_EQ(last.stage, std::string("ResolveAccidentals"));
    EXPECT_EQ(last.step, 44);
    EXPECT_EQ(beforeLast.stage, std::string("MarkEditMatches"));
    // The two stages that belong to the editing are logged as step 0. That number says nothing
    // about their place, so it is checked through their neighbours in the log.
    EXPECT_EQ(beforeLast.step, 0);
    const auto split = std::find_if(log_.begin(), log_.end(),
                                    [](const auto& c) { return std::string(c.stage) == "SplitEditNoteLinesAtParts"; });
    ASSERT_NE(split, log_.end());
    EXPECT_EQ(split->step, 0);
    EXPECT_EQ((split - 1)->stage, std::string("SeparateVoices"));
    EXPECT_EQ((split + 1)->stage, std::string("ClipNoteLineDurations"));
}

TEST_F(NotationPipelineTest, EditPipelineKeepsTheCallersRange) {
    CKScoreTrack* track = Song();
    // Eight half notes, two in each of the four measures, so the lines of measure 1 begin at index
    // 2.
    for (int t = 0; t < 4 * 480; t += 240) AddNote(track, t, 240, 60);
    track->ArrangeNotation();
    const size_t before = track->noteLines[0].size();
    AddNote(track, 480 + 60, 60, 64);
    // Only measure 1, ticks 480 to 959, is opened to the edit. Both fields belong to the caller
    // and must read the same after the run.
    track->visibleStart = 1;
    track->visibleEnd = 1;
    track->ArrangeEditNotation();
    EXPECT_EQ(track->visibleStart, 1);
    EXPECT_EQ(track->visibleEnd, 1);
    EXPECT_EQ(track->firstVisibleLine[0], 2);
    // The new note sounds under the half note of measure 1: it joins the second voice there,
    // after a rest from the start of the edited range.
    EXPECT_EQ(track->noteLines[0].size(), before);
    EXPECT_EQ(Ticks(track, 1), (std::vector<int>{480, 540}));
    EXPECT_TRUE(track->noteLines[1][0]->IsRest());
    const std::vector<int> ticks = Ticks(track, 0);
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
}

TEST_F(NotationPipelineTest, ChordThresholdComparesWithTheLinesFirstNote) {
    struct Case {
        const char* name;
        int ticksPerQuarter;
        std::vector<int> ticks;
        size_t lines;
    };
    // The cases fit a limit of a thirtieth of a quarter: 4 ticks at 120, 16 at 480 and 3.2 at 96.
    // It is measured from the first note of the line. In 0 3 5 the last note comes 2 ticks after
    // its neighbour but 5 after the first, so it opens a second line.
    const Case cases[] = {
        {"0 3 5", 120, {0, 3, 5}, 2},
        {"0 4 8", 120, {0, 4, 8}, 2},
        {"0 16 at 480", 480, {0, 16}, 1},
        {"0 17 at 480", 480, {0, 17}, 2},
        {"0 4 at 96", 96, {0, 4}, 2},
    };
    for (const Case& c : cases) {
        CKScoreTrack* track = Song(4, 4, c.ticksPerQuarter);
        int key = 60;
        for (int t : c.ticks) AddNote(track, t, c.ticksPerQuarter, key++);
        track->GroupNoteLines();
        EXPECT_EQ(track->noteLines[0].size(), c.lines) << c.name;
        EXPECT_TRUE(track->noteLines[1].empty()) << c.name;
    }
}

class DrumGroupingTest : public NotationPipelineTest {
protected:
    CKScoreTrack* DrumSong() {
        CKScoreTrack* track = Song();
        track->flags |= CKBaseTrack::kDrumKit;
        // The drum kit flag belongs to the track, but the layout bit belongs to the measure, so it
        // is set on each part.
        for (auto& part : track->parts) part->staffLayout |= 8;
        return track;
    }
};

TEST_F(DrumGroupingTest, CrowdedBeatsLoseLinesOffTheGrid) {
    struct Case {
        const char* name;
        std::vector<int> ticks;
        std::vector<int> expected;
    };
    // Of the twelve starts, 20, 40, 80 and 100 are no multiples of 15 and vanish, which leaves the
    // eight thirty-seconds of the beat. In the second list 80 and 100 survive although they are
    // off that grid too.
    const Case cases[] = {
        {"twelve in one beat", {0, 15, 20, 30, 40, 45, 60, 75, 80, 90, 100, 105},
         {0, 15, 30, 45, 60, 75, 90, 105}},
        // Eight in the first beat: the crowd rule keeps 80 and 100; 105 then joins 100.
        {"eight in one beat", {0, 15, 30, 45, 60, 80, 100, 105, 120, 240}, {0, 15, 30, 45, 60, 80, 100, 120, 240}},
    };
    for (const Case& c : cases) {
        CKScoreTrack* track = DrumSong();
        for (int t : c.ticks) AddNote(track, t, 15, 38);
        track->GroupNoteLines();
        EXPECT_EQ(Ticks(track, 0), c.expected) << c.name;
    }
}

TEST_F(DrumGroupingTest, StraightSixteenthJoinsThePrecedingTripletNote) {
    struct Case {
        const char* name;
        std::vector<int> ticks;
        std::vector<int> expected;
    };
    // The triplet places here are multiples of 20, the straight ones, 30 and 75, multiples of 15.
    // A straight note right after a triplet note joins it. In the last list the triplet note comes
    // second, at 80, and pulls 75 back to 60, a place that both grids share.
    const Case cases[] = {
        {"first two lines", {20, 30}, {20}},
        {"after a downbeat", {0, 20, 30}, {0, 20}},
        {"triplet pulls the earlier sixteenth", {0, 75, 80}, {0, 60, 80}},
    };
    for (const Case& c : cases) {
        CKScoreTrack* track = DrumSong();
        int key = 36;
        for (int t : c.ticks) AddNote(track, t, 15, key++);
        track->GroupNoteLines();
        EXPECT_EQ(Ticks(track, 0), c.expected) << c.name;
    }
    CKScoreTrack* track = DrumSong();
    AddNote(track, 20, 15, 38);
    AddNote(track, 30, 15, 42);
    track->GroupNoteLines();
    ASSERT_EQ(track->noteLines[0].size(), 1u);
    // Two notes on the one line show that the note at 30 joined the note at 20 and was not
    // dropped.
    EXPECT_EQ(track->noteLines[0][0]->GetNoteCount(), 2);
}

TEST_F(DrumGroupingTest, FeetGoToTheSecondVoice) {
    CKScoreTrack* track = DrumSong();
    AddNote(track, 0, 60, 42, 100, 1);
    AddNote(track, 0, 60, 36, 100, 2);
    AddNote(track, 60, 60, 42, 100, 1);
    track->GroupNoteLines();
    EXPECT_EQ(Ticks(track, 0), (std::vector<int>{0, 60}));
    EXPECT_EQ(Ticks(track, 1), (std::vector<int>{0}));
}

TEST_F(NotationPipelineTest, SustainedNotesMoveToTheSecondVoice) {
    CKScoreTrack* track = Song();
    AddNote(track, 0, 240, 60);  // half-note C under an eighth E
    AddNote(track, 0, 60, 64);
    for (int t = 60; t < 240; t += 60) AddNote(track, t, 60, 67);
    track->GroupNoteLines();
    // Grouping puts C and E on one line, since both start at 0. Separation takes out the C, which
    // sounds on to 240 while the eighths move above it, and leaves the E in the first voice.
    track->SeparateVoices();
    ASSERT_EQ(track->noteLines[1].size(), 1u);
    const CKScoreNoteLine* second = track->noteLines[1][0].get();
    EXPECT_EQ(second->tick, 0);
    ASSERT_EQ(second->GetNoteCount(), 1);
    EXPECT_EQ(track->GetNote(second->GetNoteIndex(0))->key, 60);
    EXPECT_EQ(Ticks(track, 0), (std::vector<int>{0, 60, 120, 180}));
    EXPECT_EQ(track->GetNote(track->noteLines[0][0]->GetNoteIndex(0))->key, 64);
}

TEST_F(NotationPipelineTest, LineUnderALongNoteMovesAtItsOwnTick) {
    CKScoreTrack* track = Song();
    AddNote(track, 0, 480, 60);
    AddNote(track, 120, 60, 64);
    track->GroupNoteLines();
    // Here the long note starts alone and stays in the first voice. The later line, which begins
    // while it still sounds, moves instead and keeps its own tick, so no two lines of a voice
    // overlap.
    track->SeparateVoices();
    EXPECT_EQ(Ticks(track, 0), (std::vector<int>{0}));
    EXPECT_EQ(Ticks(track, 1), (std::vector<int>{120}));
    EXPECT_EQ(track->GetNote(track->noteLines[1][0]->GetNoteIndex(0))->key, 64);
}

TEST_F(NotationPipelineTest, SnapTables) {
    CKScoreTrack* track = Song();
    struct Case {
        int remainder;
        int pipeline;
        int editor;
    };
    // Each tick lies one beat and a remainder into the measure, so the remainder is snapped and
    // the 600 stays. The two methods differ at 8, 39 and 81: 39, for example, goes to 30 in the
    // first and to 40 in the second. 119 rounds up to the next beat.
    const Case cases[] = {
        {7, 0, 0}, {8, 0, 15}, {14, 15, 15}, {39, 30, 40}, {80, 80, 80}, {81, 80, 81}, {83, 90, 90}, {119, 120, 120},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(track->SnapTickToBeatGrid(480 + 120 + c.remainder, 480, 120, 1), 600 + c.pipeline) << c.remainder;
        EXPECT_EQ(track->SnapTickToGrid(480 + 120 + c.remainder, 480, 120, 1), 600 + c.editor) << c.remainder;
    }
}

TEST_F(NotationPipelineTest, BeatGridScalesWithTheDivision) {
    struct Case {
        int ticksPerQuarter;
        int remainder;
        int snapped;
    };
    // The grid follows the beat: 12 is an eighth of 96, 60 an eighth of 480 and 160 a third of
    // 480, so all three stay. 10 of 96 falls back to 0, and 700 of 960 moves to 720, three
    // quarters of the beat. The scale is 1 throughout, so the division comes in through beatTicks.
    const Case cases[] = {{96, 48, 48}, {96, 10, 0}, {96, 12, 12}, {480, 160, 160}, {480, 60, 60}, {960, 700, 720}};
    for (const Case& c : cases) {
        CKScoreTrack* track = Song(4, 4, c.ticksPerQuarter);
        const CKScorePart* part = track->parts[0].get();
        const int scale = track->PartScale(part);
        EXPECT_EQ(scale, 1) << c.ticksPerQuarter;
        EXPECT_EQ(track->SnapTickToBeatGrid(c.remainder, 0, part->beatTicks, scale), c.snapped)
            << c.ticksPerQuarter << " " << c.remainder;
    }
}

TEST_F(NotationPipelineTest, GridSnapsStartsAndRoundsDurations) {
    struct Case {
        const char* name;
        int tick, duration;
        uint32_t flags;
        int wantTick, wantDuration;
    };
    // The end holds still while the start snaps: 487 + 60 = 547 leaves 67 ticks from 480.
    // Durations round up from a remainder of 7, so 67 gives 75 and 22 gives 30, but 21 gives 15. A
    // start needs a remainder of 8 to go up. An untied 5 is raised to a full unit of 15, while the
    // end of a tie falls to 0.
    const Case cases[] = {
        {"start 7 in", 480 + 7, 60, 0, 480, 75},
        {"start 8 in", 480 + 8, 67, 0, 495, 60},
        {"22 ticks", 480, 22, 0, 480, 30},
        {"21 ticks", 480, 21, 0, 480, 15},
        {"untied 5", 480, 5, 0, 480, 15},
        {"tied 5", 480, 5, L::kTied | L::kTieEnd, 480, 0},
    };
    for (const Case& c : cases) {
        CKScoreTrack* track = Song();
        AddLine(track, 0, c.tick, c.duration, L::kNotes, c.flags);
        track->SnapNoteLinesToGrid();
        EXPECT_EQ(track->noteLines[0][0]->tick, c.wantTick) << c.name;
        EXPECT_EQ(track->noteLines[0][0]->duration, c.wantDuration) << c.name;
    }
}

TEST_F(NotationPipelineTest, ShortLyricLineBorrowsAUnit) {
    CKScoreTrack* track = Song();
    AddLine(track, 0, 0, 120);
    // At the end of a tie 5 ticks would shrink to 0, but the lyric needs a line to stand on. The
    // piece takes 15 ticks from the line before, which goes from 120 to 105, and starts at 105.
    AddLine(track, 0, 120, 5, L::kNotes, L::kTied | L::kTieEnd)->hasLyric = 1;
    AddLine(track, 0, 240, 120);
    track->SnapNoteLinesToGrid();
    EXPECT_EQ(Ticks(track, 0), (std::vector<int>{0, 105, 240}));
    EXPECT_EQ(Durations(track, 0), (std::vector<int>{105, 15, 120}));

    CKScoreTrack* first = Song();
    // With no line before it, the piece takes its 15 ticks from the one after, which then runs
    // from 15 to 120.
    AddLine(first, 0, 0, 5, L::kNotes, L::kTied | L::kTieEnd)->hasLyric = 1;
    AddLine(first, 0, 5, 120);
    first->SnapNoteLinesToGrid();
    EXPECT_EQ(Ticks(first, 0), (std::vector<int>{0, 15}));
    EXPECT_EQ(Durations(first, 0), (std::vector<int>{15, 105}));
}

TEST_F(NotationPipelineTest, BarlineSplitsInFourFour) {
    struct Case {
        const char* name;
        int pass;
        int tick, duration;
        std::vector<int> ticks, durations;
    };
    // In pass 0 the quarter at 180 is cut at the middle of the measure, 240, yet the half note
    // from 120 to 360 stays whole. Ten ticks after the bar line become a tied piece of their own,
    // but ten ticks before it are given up and the line starts at 480.
    const Case cases[] = {
        {"half on beat 2 stays", 0, 120, 240, {120}, {240}},
        {"quarter on the second eighth of beat 2", 0, 180, 120, {180, 240}, {60, 60}},
        {"crossing the bar line, pass 1", 1, 420, 120, {420, 480}, {60, 60}},
        {"short tail, longer head, pass 0", 0, 360, 130, {360, 480}, {120, 10}},
        {"long tail, short head, pass 0", 0, 470, 130, {480}, {120}},
    };
    for (const Case& c : cases) {
        CKScoreTrack* track = Song();
        AddLine(track, 0, c.tick, c.duration);
        track->SplitNoteLinesAtBarlines(c.pass);
        EXPECT_EQ(Ticks(track, 0), c.ticks) << c.name;
        EXPECT_EQ(Durations(track, 0), c.durations) << c.name;
        if (c.ticks.size() == 2) {
            EXPECT_EQ(track->noteLines[0][0]->flags, L::kTied | L::kTieStart) << c.name;
            EXPECT_EQ(track->noteLines[0][1]->flags, L::kTied | L::kTieEnd) << c.name;
        }
    }
}

TEST_F(NotationPipelineTest, NoteValuesSplitIntoTiedPieces) {
    struct Case {
        const char* name;
        int numerator;
        int duration;
        uint32_t kind;
        bool assignOnly;
        std::vector<int> durations;
    };
    // No single value has 600 ticks, so the larger piece of 480 comes first and a tied quarter
    // follows. 135 leaves 15, a full grid unit, which is enough for a piece of its own.
    const Case cases[] = {
        {"600 in 6/4", 6, 600, L::kNotes, false, {480, 120}},
        {"135 in 4/4", 4, 135, L::kNotes, false, {120, 15}},
        {"dotted half", 4, 360, L::kNotes, false, {360}},
    };
    for (const Case& c : cases) {
        CKScoreTrack* track = Song(c.numerator, 4);
        AddLine(track, 0, 0, c.duration, c.kind);
        track->SplitIntoNoteValues();
        track->AssignNoteValues();
        EXPECT_EQ(Durations(track, 0), c.durations) << c.name;
        const ScoreData& song = *staff_->scoreData;
        for (const auto& line : track->noteLines[0])
            EXPECT_EQ(song.noteValueTicks[line->valueCode], line->duration) << c.name;
        if (c.durations.size() == 2) {
            // The mask 0xF000 covers the tie bits: 0x3000 is the first piece of a tie, 0x5000 a
            // middle one and 0x9000 the last.
            EXPECT_EQ(track->noteLines[0][0]->flags & 0xF000, L::kTied | L::kTieStart) << c.name;
            EXPECT_EQ(track->noteLines[0][1]->flags & 0xF000, L::kTied | L::kTieEnd) << c.name;
        }
    }
}

TEST_F(NotationPipelineTest, RemainderBelowTheGridMovesTheNextLine) {
    CKScoreTrack* track = Song();
    AddLine(track, 0, 0, 130);
    AddLine(track, 0, 130, 110);
    // 130 is 120 + 10, and 10 is below the unit of 15, so no tied piece is made. The next line
    // starts 10 ticks earlier and grows to 120, which keeps its end at 240.
    track->SplitIntoNoteValues();
    EXPECT_EQ(Ticks(track, 0), (std::vector<int>{0, 120}));
    EXPECT_EQ(Durations(track, 0), (std::vector<int>{120, 120}));
}

TEST_F(NotationPipelineTest, LongRestIsCutAtItsWholeBeats) {
    CKScoreTrack* track = Song();
    // 400 ticks hold three whole beats, which make the first rest of 360. The 40 left over may
    // become one line or several, so only their sum is checked.
    AddLine(track, 0, 0, 400, L::kRest);
    track->AssignNoteValues();
    ASSERT_GE(track->noteLines[0].size(), 2u);
    EXPECT_EQ(track->noteLines[0][0]->duration, 360);
    EXPECT_EQ(track->noteLines[0][0]->valueCode, 10);
    EXPECT_EQ(track->noteLines[0][1]->tick, 360);
    int rest = 0;
    for (size_t i = 1; i < track->noteLines[0].size(); ++i) {
        rest += track->noteLines[0][i]->duration;
        EXPECT_EQ(track->noteLines[0][i]->flags, 0u);  // rests carry no ties
    }
    EXPECT_EQ(rest, 40);
}

TEST_F(NotationPipelineTest, QuarterAfterAnEighthSplitsAtTheBeatOnlyInPassZero) {
    for (int pass : {1, 0}) {
        CKScoreTrack* track = Song();
        AddLine(track, 0, 0, 60);
        AddLine(track, 0, 60, 120);
        AddLine(track, 0, 180, 300);
        // Hand-made lines have neither part indexes nor value codes, so both are filled in before
        // the split. The pipeline runs the same two stages again after a change.
        track->IndexNoteLinesByPart();
        track->AssignNoteValues();
        const int changed = track->SplitNoteLinesAtBeats(pass);
        if (pass == 1) {
            EXPECT_EQ(Durations(track, 0)[1], 120);
        } else {
            // The quarter from 60 to 180 crosses the beat at 120 and becomes two tied eighths, one
            // on either side of it.
            EXPECT_EQ(changed, 1);
            EXPECT_EQ(Ticks(track, 0)[1], 60);
            EXPECT_EQ(Ticks(track, 0)[2], 120);
            EXPECT_EQ(Durations(track, 0)[1], 60);
            EXPECT_EQ(Durations(track, 0)[2], 60);
            EXPECT_EQ(track->noteLines[0][2]->flags & 0xF000, L::kTied | L::kTieEnd);
        }
    }
}

TEST_F(NotationPipelineTest, LinkTiePieces) {
    struct Case {
        const char* name;
        uint32_t first;
        uint32_t wantFirst, wantSecond;
    };
    // A piece that is cut keeps its outward tie. The last piece of a chain becomes a middle and a
    // last one, 0x5000 and 0x9000, and the first piece becomes a first and a middle one.
    const Case cases[] = {
        {"untied", 0, 0x3000, 0x9000},
        {"last piece", 0x9000, 0x5000, 0x9000},
        {"first piece", 0x3000, 0x3000, 0x5000},
        {"middle piece", 0x5000, 0x5000, 0x5000},
    };
    for (const Case& c : cases) {
        CKScoreNoteLine first;
        CKScoreNoteLine second;
        first.kind = second.kind = L::kNotes;
        first.flags = c.first;
        // 0x2000 is a leftover tie bit that has to be replaced; 0x10000 lies outside the tie bits
        // and has to survive.
        second.flags = 0x2000 | 0x10000;
        CKBaseTrack::LinkTiePieces(&first, &second);
        EXPECT_EQ(first.flags, c.wantFirst) << c.name;
        EXPECT_EQ(second.flags, c.wantSecond | 0x10000) << c.name;
    }
}

// Each line takes the grace notes of its first grace-marked note; rests, tie continuations and
// lines outside the working range keep none.
TEST_F(NotationPipelineTest, AttachGraceNotesTakesTheFirstGraceMarkedNoteOfALine) {
    ScoreMark grace, other;
    // Bit 0x400000 of flagsA makes a mark count for grace notes. The other mark has the bit next
    // to it, which must have no effect.
    grace.flagsA = 0x400000;
    other.flagsA = 0x200000;
    struct NoteSpec {
        ScoreMark* mark;
        int firstGrace;
        int graceCount;
    };
    // In the first case the plain note has a grace range of its own, 1 and 1, but no mark, so it
    // is passed over and the line takes 4 and 2 from the second note.
    const struct {
        const char* name;
        int voice;
        uint32_t kind;
        uint32_t flags;
        std::vector<NoteSpec> notes;
        int firstGrace;  // expected; -1 for a line left without grace notes
        int graceCount;
    } cases[] = {
        {"plain note before the grace-marked one", 0, L::kNotes, 0, {{nullptr, 1, 1}, {&grace, 4, 2}}, 4, 2},
        {"first of two grace-marked notes", 1, L::kNotes, 0, {{&grace, 7, 1}, {&grace, 9, 3}}, 7, 1},
        {"mark without the grace flag", 0, L::kNotes, 0, {{&other, 5, 1}}, -1, 0},
        {"rest", 0, L::kRest, 0, {{&grace, 5, 1}}, -1, 0},
        {"whole-measure rest", 1, L::kMeasureRest, 0, {{&grace, 5, 1}}, -1, 0},
        {"first tie piece", 0, L::kNotes, L::kTied | L::kTieStart, {{&grace, 6, 2}}, 6, 2},
        {"middle tie piece", 0, L::kNotes, L::kTied | L::kTieMiddle, {{&grace, 6, 2}}, -1, 0},
        {"last tie piece", 1, L::kNotes, L::kTied | L::kTieEnd, {{&grace, 6, 2}}, -1, 0},
    };
    for (const auto& c : cases) {
        CKScoreTrack* track = Song();
        CKScoreNoteLine* line = AddLine(track, c.voice, 0, 480, c.kind, c.flags);
        CKScoreNoteLine* outside = AddLine(track, c.voice, 480, 480, c.kind, c.flags);
        for (CKScoreNoteLine* l : {line, outside}) {
            for (const NoteSpec& n : c.notes) {
                auto* note = new CKScoreNote;
                note->tick = l->tick;
                note->duration = 480;
                note->key = static_cast<uint8_t>(60 + l->GetNoteCount());
                note->mark = n.mark;
                note->firstGrace = n.firstGrace;
                note->graceCount = n.graceCount;
                track->InsertNote(note);
                // The notes go in with rising ticks, so the newest one is the last in the list and
                // size() - 1 is its index.
                l->AddEntry(static_cast<int32_t>(track->notes.size()) - 1, note->key, note->duration);
            }
        }
        // A count of 1 ends the working range before the second line, which has the same notes and
        // flags and still must not get any grace notes.
        track->visibleLineCount[c.voice] = 1;
        EXPECT_EQ(track->AttachGraceNotes(), 0) << c.name;
        EXPECT_EQ(line->hasGrace, c.firstGrace >= 0 ? 1 : 0) << c.name;
        if (c.firstGrace >= 0) {
            EXPECT_EQ(line->firstGrace, c.firstGrace) << c.name;
            EXPECT_EQ(line->graceCount, c.graceCount) << c.name;
        }
        EXPECT_EQ(outside->hasGrace, 0) << c.name;
    }
}

TEST_F(NotationPipelineTest, SplitCopiesTheLineAndKeepsTheLyricOnTheFirstPiece) {
    CKScoreTrack* track = Song();
    AddNote(track, 0, 240, 60);
    track->GroupNoteLines();
    CKScoreNoteLine* line = track->noteLines[0][0].get();
    line->hasLyric = 1;
    line->markFlag = 7;
    line->firstGrace = 3;
    // The working range holds this one line. The split has to raise the count to 2, or the new
    // piece would lie outside the range for the passes that follow.
    track->visibleLineCount[0] = 1;
    ASSERT_TRUE(track->SplitNoteLine(0, 0, 120));
    ASSERT_EQ(track->noteLines[0].size(), 2u);
    const CKScoreNoteLine* copy = track->noteLines[0][1].get();
    EXPECT_EQ(copy->tick, 120);
    EXPECT_EQ(copy->duration, 120);
    EXPECT_EQ(copy->hasLyric, 0);
    EXPECT_EQ(copy->markFlag, 7);
    EXPECT_EQ(copy->firstGrace, 3);
    EXPECT_EQ(copy->GetNoteCount(), 1);
    EXPECT_EQ(track->visibleLineCount[0], 2);
    // The first piece is now only 120 long, so a cut at 120 would leave nothing behind it and is
    // refused.
    EXPECT_FALSE(track->SplitNoteLine(0, 0, 120));
}

TEST_F(NotationPipelineTest, TiedQuartersMergeIntoAHalf) {
    CKScoreTrack* track = Song();
    AddLine(track, 0, 0, 120, L::kNotes, L::kTied | L::kTieStart);
    AddLine(track, 0, 120, 120, L::kNotes, L::kTied | L::kTieEnd);
    AddLine(track, 0, 240, 240);
    track->IndexNoteLinesByPart();
    EXPECT_EQ(track->MergeTiedNoteLines(), 1);
    EXPECT_EQ(Durations(track, 0), (std::vector<int>{240, 240}));
    EXPECT_EQ(track->noteLines[0][0]->flags & 0xF000, 0u);
    // The merged line has no tie left, so a second call finds nothing to do and answers 0.
    EXPECT_EQ(track->MergeTiedNoteLines(), 0);
}

TEST_F(NotationPipelineTest, TieMergesInFourFour) {
    constexpr uint32_t first = L::kTied | L::kTieStart;
    constexpr uint32_t last = L::kTied | L::kTieEnd;
    struct Piece {
        int tick, duration;
        uint32_t flags;
    };
    struct Case {
        const char* name;
        std::vector<Piece> lines;
        std::vector<int> durations;
    };
    // 120 + 60 = 180 is joined from beat 1 but not from beat 2, where the line would run over the
    // middle of the measure at 240. Two eighths at 60 and 120 join across the beat into a quarter.
    // The quarter at 60 and the eighth at 180 would also make 180, but they start off the beat and
    // stay apart.
    const Case cases[] = {
        {"half and quarter make a dotted half", {{0, 240, first}, {240, 120, last}, {360, 120, 0}}, {360, 120}},
        {"quarter and eighth on beat 1", {{0, 120, first}, {120, 60, last}, {180, 60, 0}, {240, 240, 0}}, {180, 60, 240}},
        {"quarter and eighth on beat 2 stay", {{0, 120, 0}, {120, 120, first}, {240, 60, last}, {300, 180, 0}},
         {120, 120, 60, 180}},
        {"syncopated eighths join", {{0, 60, 0}, {60, 60, first}, {120, 60, last}, {180, 60, 0}, {240, 240, 0}},
         {60, 120, 60, 240}},
        {"a longer syncopated chain stays", {{0, 60, 0}, {60, 120, first}, {180, 60, last}, {240, 240, 0}},
         {60, 120, 60, 240}},
    };
    for (const Case& c : cases) {
        CKScoreTrack* track = Song();
        for (const Piece& p : c.lines) AddLine(track, 0, p.tick, p.duration, L::kNotes, p.flags);
        track->IndexNoteLinesByPart();
        track->AssignNoteValues();
        track->MergeTiedNoteLines();
        EXPECT_EQ(Durations(track, 0), c.durations) << c.name;
        const ScoreData& song = *staff_->scoreData;
        for (const auto& line : track->noteLines[0])
            EXPECT_EQ(song.noteValueTicks[line->valueCode], line->duration) << c.name;
    }
}

TEST_F(NotationPipelineTest, IndexingCountsOnlyTheContiguousRun) {
    CKScoreTrack* track = Song();
    AddLine(track, 0, 0, 240);
    AddLine(track, 0, 480, 240);
    AddLine(track, 0, 240, 240);  // out of order: measure 0 again after measure 1
    AddLine(track, 1, 500, 60)->hasLyric = 1;
    track->IndexNoteLinesByPart();
    EXPECT_EQ(track->parts[0]->firstLine[0], 0);
    // A part stores its lines as one run, a first index and a count. Two lines lie in measure 0,
    // but the line of measure 1 comes between them, so only the first is counted.
    EXPECT_EQ(track->parts[0]->lineCount[0], 1);
    EXPECT_EQ(track->parts[1]->lineCount[0], 1);
    EXPECT_EQ(track->parts[1]->lineCount[1], 1);
    EXPECT_EQ(track->parts[0]->voiceCount, 1);
    // The line at 500 is the only one of the second voice. It gives measure 1 both its second
    // voice and its lyric flag.
    EXPECT_EQ(track->parts[1]->voiceCount, 2);
    EXPECT_EQ(track->parts[1]->hasLyric, 1);
    EXPECT_EQ(track->parts[2]->voiceCount, 0);
    EXPECT_EQ(track->noteLines[0][2]->index, 2);
}

TEST_F(NotationPipelineTest, TextMarkSkipsASecondVoiceRest) {
    CKScoreTrack* track = Song();
    AddLine(track, 0, 0, 240);
    AddLine(track, 0, 240, 240);
    AddLine(track, 1, 240, 240, L::kRest);
    AddLine(track, 1, 0, 240);
    // AddLine appended the rest at 240 first, so the swap puts the second voice back into tick
    // order.
    std::swap(track->noteLines[1][0], track->noteLines[1][1]);
    auto* text = new TextMark;
    text->tick = 240;
    std::strcpy(text->text, "rit.");
    track->textMarks.emplace_back(text);
    auto* onNotes = new TextMark;
    onNotes->tick = 0;
    std::strcpy(onNotes->text, "a tempo");
    track->textMarks.emplace_back(onNotes);
    track->IndexNoteLinesByPart();
    // Where both voices have a line at the tick of the mark, the text goes to the second voice. At
    // 240 that line is a rest, so the first voice takes the text instead.
    track->AttachTextMarks();
    EXPECT_STREQ(track->noteLines[0][1]->markText, "rit.");
    EXPECT_EQ(track->noteLines[1][1]->markText, nullptr);
    EXPECT_STREQ(track->noteLines[1][0]->markText, "a tempo");
    EXPECT_EQ(track->noteLines[0][0]->markText, nullptr);
}

TEST_F(NotationPipelineTest, StemMarkFlipsShortLinesOnly) {
    struct Case {
        const char* name;
        int duration;
        uint16_t stemDir2;
        uint16_t want;
        int fixed;
    };
    // A flip swaps 1 and 2 and sets stemFixed. The 480-tick line is a whole note, which has no
    // stem, and a line with direction 0 has nothing to flip, so both stay as they are.
    const Case cases[] = {
        {"240 up", 240, 1, 2, 1},
        {"240 down", 240, 2, 1, 1},
        {"480 up", 480, 1, 1, 0},
        {"240 no direction", 240, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CKScoreTrack* track = Song();
        CKScoreNoteLine* line = AddLine(track, 0, 480, c.duration);
        line->stemDir = line->stemDir2 = c.stemDir2;
        track->AddMark(480, 0, 0, 0, 0, 0x100);
        track->IndexNoteLinesByPart();
        track->ApplyStemDirectionMarks();
        EXPECT_EQ(line->stemDir, c.want) << c.name;
        EXPECT_EQ(line->stemDir2, c.want) << c.name;
        EXPECT_EQ(line->stemFixed, c.fixed) << c.name;
    }
}

TEST_F(NotationPipelineTest, MajorityStemDirectionOfABeamGroup) {
    CKScoreTrack* track = Song();
    const uint16_t dirs[] = {1, 2, 2, 0};
    for (int i = 0; i < 4; ++i) AddLine(track, 0, i * 60, 60)->stemDir2 = dirs[i];
    // Two lines vote for 2 and one for 1, while the 0 has no vote. In the next call 1 and 2 are
    // even and 1 wins, and a group of nothing but 0 gives 0.
    EXPECT_EQ(track->GetMajorityStemDirection(0, 0, 4), 2);
    EXPECT_EQ(track->GetMajorityStemDirection(0, 0, 2), 1);
    EXPECT_EQ(track->GetMajorityStemDirection(0, 3, 1), 0);
}

TEST_F(NotationPipelineTest, HidingMarks) {
    CKScoreTrack* track = Song();
    AddLine(track, 0, 0, 480, L::kRest);
    AddLine(track, 0, 480, 120);
    AddLine(track, 0, 600, 360);
    AddLine(track, 1, 480, 480);
    // Bit 0x200 hides the rest that fills the measure. The mark with 0x20 at 480 hides the lines
    // that start there in both voices, but not the line at 600 in the same measure.
    track->AddMark(0, 0, 0, 0, 0, 0x200);
    track->AddMark(480, 0, 0, 0x20, 0, 0);
    track->IndexNoteLinesByPart();
    track->HideMarkedWholeRests();
    track->HideMarkedNoteLines();
    EXPECT_EQ(track->noteLines[0][0]->visible, 0);
    EXPECT_EQ(track->noteLines[0][1]->visible, 0);
    EXPECT_EQ(track->noteLines[0][2]->visible, 1);
    EXPECT_EQ(track->noteLines[1][0]->visible, 0);
}

TEST_F(NotationPipelineTest, FirstSoundingPartTakesItsTempo) {
    CKScoreTrack* track = Song();
    AddLine(track, 0, 0, 480, L::kRest);
    AddLine(track, 0, 960, 480);
    // Measure 0 holds the tempo entries 0 and 1. The first notes sound in measure 2, which has no
    // entry yet, so the last one before it counts: 0 + 2 - 1 = 1. Once measure 2 has entry 4 of
    // its own, that one is taken.
    track->parts[0]->tempoFirst = 0;
    track->parts[0]->tempoCount = 2;
    track->IndexNoteLinesByPart();
    track->FindFirstSoundingPart();
    EXPECT_EQ(track->startTempoIndex, 1);
    track->parts[2]->tempoFirst = 4;
    track->parts[2]->tempoCount = 1;
    track->FindFirstSoundingPart();
    EXPECT_EQ(track->startTempoIndex, 4);
}

TEST_F(NotationPipelineTest, BeatLengthsPerMeter) {
    struct Case {
        int numerator, denominator;
        int beat, subBeat;
        int endBeatOfFirstQuarter;
    };
    // 6/8 counts in dotted quarters of 180 ticks, 9/8 in single eighths of 60. The end beat is
    // rounded up: 120 ticks are two thirds of a beat in 6/8 and end in beat 1, but are 120 / 60 =
    // 2 beats in 9/8.
    const Case cases[] = {
        {4, 4, 120, 60, 1}, {3, 4, 120, 60, 1}, {6, 8, 180, 60, 1},
        {2, 2, 240, 120, 1}, {6, 4, 120, 60, 1}, {9, 8, 60, 30, 2},
    };
    for (const Case& c : cases) {
        CKScoreTrack* track = Song(c.numerator, c.denominator);
        const CKScorePart* part = track->parts[1].get();
        CKScoreNoteLine* line = AddLine(track, 0, part->startTick, 120);
        EXPECT_EQ(CKBaseTrack::GetBeatLength(part), c.beat) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(CKBaseTrack::GetSubBeatLength(part), c.subBeat) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(CKBaseTrack::GetNoteLineEndBeat(line, part), c.endBeatOfFirstQuarter)
            << c.numerator << "/" << c.denominator;
        EXPECT_EQ(CKBaseTrack::GetNoteLineEndBeat(line, nullptr), -1);
    }
}

struct MeterCase {
    int numerator, denominator;
    std::vector<int> wholeBar;  // pieces of a note filling the first measure (a measure-long line stays whole)
};

TEST_F(NotationPipelineTest, WholeMeasureNotesPerMeter) {
    const MeterCase cases[] = {
        {4, 4, {480}}, {3, 4, {360}}, {6, 8, {360}}, {2, 2, {480}}, {6, 4, {720}}, {9, 8, {540}},
    };
    for (const MeterCase& c : cases) {
        CKScoreTrack* track = Song(c.numerator, c.denominator);
        const int bar = track->parts[0]->length;
        AddNote(track, 0, bar, 60);
        // The second full measure makes sure that the line before it ends at the bar line and is
        // not drawn on into the next measure.
        AddNote(track, bar, bar, 62);
        track->ArrangeNotation();
        std::vector<int> first;
        for (const auto& line : track->noteLines[0])
            if (line->tick < bar) first.push_back(line->duration);
        EXPECT_EQ(first, c.wholeBar) << c.numerator << "/" << c.denominator;
    }
}

// Every line of a notated measure has one value whose length is its duration, lines of a voice
// do not overlap, and no line crosses a bar line.
void ExpectNotatable(const CKBaseTrack* track, const std::string& name) {
    const ScoreData* song = track->GetScoreData();
    for (int v = 0; v < 2; ++v) {
        // The lowest value lets the first line pass whatever its tick. 64 bits keep tick plus
        // duration from overflowing.
        int64_t lastEnd = INT64_MIN;
        for (const auto& line : track->noteLines[v]) {
            EXPECT_GE(line->tick, lastEnd) << name << " voice " << v;
            lastEnd = int64_t{line->tick} + line->duration;
            const CKScorePart* part = track->GetPartAtTick(line->tick, nullptr, true);
            // A failed ASSERT leaves only this helper and not the calling test, but it keeps a
            // null part from being read below.
            ASSERT_NE(part, nullptr) << name;
            EXPECT_LE(lastEnd, int64_t{part->startTick} + part->length) << name << " tick " << line->tick;
            // A line as long as its measure is exempt, as its length need not be a single note
            // value: 540 ticks in 9/8 stay one line.
            if (line->duration != part->length) {
                EXPECT_EQ(song->noteValueTicks[line->valueCode], line->duration) << name << " tick " << line->tick;
            }
        }
    }
}

TEST_F(NotationPipelineTest, PlayedNotesGetNoteValuesAtAnyDivision) {
    const int meters[][2] = {{4, 4}, {3, 4}, {6, 8}, {2, 2}, {6, 4}, {9, 8}};
    for (int q : {96, 120, 192, 384, 480, 960}) {
        for (const auto& m : meters) {
            CKScoreTrack* track = Song(m[0], m[1], q, 6);
            const int bar = track->parts[0]->length;
            // A loosely played line: starts and lengths a little off the grid.
            unsigned seed = static_cast<unsigned>(q * 31 + m[0] * 7 + m[1]);
            // Notes start only in the first five of the six measures. The longest note has three
            // quarters, and so has the shortest measure here, so the last note still ends inside
            // the song.
            int t = 0;
            while (t < bar * 5) {
                // The seed depends only on the division and the meter, so a failing case comes
                // back the same on each run. Length, jitter and key are taken from different bits
                // of it.
                seed = seed * 1103515245u + 12345u;
                const int lengths[] = {q / 4, q / 2, q, q * 3 / 2, q * 2, q * 3};
                const int length = lengths[(seed >> 16) % 6];
                const int jitter = static_cast<int>((seed >> 8) % 5) - 2;
                // At 120 ticks per quarter a start is off by up to 2 ticks and a note ends 3 ticks
                // short; both grow with the division. The lower bound keeps the first note from
                // starting before 0.
                AddNote(track, std::max(t + jitter * q / 120, 0), length - q / 40, 60 + (seed >> 20) % 12);
                t += length;
            }
            track->ArrangeNotation();
            const std::string name = std::to_string(q) + " " + std::to_string(m[0]) + "/" + std::to_string(m[1]);
            ExpectNotatable(track, name);
            EXPECT_FALSE(track->noteLines[0].empty()) << name;
        }
    }
}

// Whatever the meter, the track keeps one measure per measure of the song, and each voice's lines
// follow in tick order without overlapping.
void ExpectOrderedLines(const CKBaseTrack* track, const ScoreData& song, const std::string& name) {
    // Looser than ExpectNotatable: lengths need not be note values and bar lines are not checked.
    // A start before 0 or a duration of 0 does fail here.
    int64_t measures = 0;
    for (const auto& entry : song.meterMap->entries) measures += entry->measureCount;
    EXPECT_EQ(static_cast<int64_t>(track->parts.size()), measures) << name;
    for (int v = 0; v < 2; ++v) {
        int64_t at = 0;
        for (size_t i = 0; i < track->noteLines[v].size(); ++i) {
            const CKScoreNoteLine* line = track->noteLines[v][i].get();
            EXPECT_GE(line->tick, at) << name << " voice " << v << " line " << i;
            EXPECT_GT(line->duration, 0) << name << " voice " << v << " line " << i;
            at = int64_t{line->tick} + line->duration;
        }
    }
}

TEST_F(NotationPipelineTest, CraftedMetersKeepOneMeasureEachAndOrderedLines) {
    // Extreme meters meet coarse divisions. A 1/32 measure at one tick per quarter would last 4 /
    // 32 = 0.125 ticks, less than one tick, and still has to count as a measure.
    const int meters[][3] = {{1, 1, 1}, {7, 1, 3}, {1, 32, 1}, {13, 16, 7}, {255, 64, 96}, {3, 2, 2}};
    for (const auto& m : meters) {
        const std::string name = std::to_string(m[0]) + "/" + std::to_string(m[1]) + " at " + std::to_string(m[2]);
        CKScoreTrack* track = Song(m[0], m[1], m[2], 3);
        const ScoreData& song = *staff_->scoreData;
        const size_t measures = track->parts.size();
        // Starts lie 3 ticks apart and lengths grow from 7 to 46, so the notes overlap heavily.
        // The note added after the loop lasts 1048576 ticks, far beyond the end of these songs.
        for (int t = 0; t < 40; ++t) AddNote(track, t * 3, 7 + t, 60 + t % 5, t % 7 == 0 ? 126 : 90);
        AddNote(track, 1, 1 << 20, 48);
        track->ArrangeNotation();
        ExpectOrderedLines(track, song, name);
        // The edit pass is the one for record tracks; here it only has to leave the measures.
        track->visibleStart = 1;
        track->ArrangeEditNotation();
        EXPECT_EQ(track->parts.size(), measures) << name << " edited";
        // The same track is arranged again as a drum kit, on top of the lines left by the two runs
        // before, so grouping must also cope with a track that already has lines.
        track->flags |= CKBaseTrack::kDrumKit;
        for (auto& part : track->parts) part->staffLayout |= 8;
        track->ArrangeNotation();
        ExpectOrderedLines(track, song, name + " drums");
    }
}

TEST_F(NotationPipelineTest, RandomTracksKeepVoicesOrderedWithoutOverlap) {
    unsigned seed = 12345;
    // The draws come from one fixed seed in call order, so each run builds the same songs, and
    // adding or moving a draw changes all the later ones. The range is a divisor and must not be
    // 0.
    auto next = [&](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % range);
    };
    const int divisions[] = {1, 24, 96, 120, 480, 960};
    for (int round = 0; round < 60; ++round) {
        const int q = divisions[next(6)];
        const int numerator = 1 + next(12);
        const int denominator = 1 << next(5);
        CKScoreTrack* track = Song(numerator, denominator, q, 1 + next(5));
        const int songEnd = staff_->scoreData->songEndTick;
        const int count = next(80);
        for (int i = 0; i < count; ++i) {
            auto* note = new CKScoreNote;
            // Starts reach from q / 4 ticks before the song to nearly three quarters of a quarter
            // past its end, and a duration may be 0, so the pipeline also gets notes that no
            // measure contains.
            note->tick = next(static_cast<unsigned>(songEnd + q)) - q / 4;
            note->duration = next(static_cast<unsigned>(4 * q + 2));
            note->key = static_cast<uint8_t>(30 + next(60));
            note->position = static_cast<int16_t>(next(30));
            note->velocity = static_cast<uint8_t>(next(4) == 0 ? 126 : 80);
            note->stemDir = static_cast<uint16_t>(1 + next(2));
            note->drumGroup = 28 + next(4);
            note->drumHead = next(21);
            track->InsertNote(note);
        }
        // About one song in three is a drum kit, with the layout bit on a random choice of its
        // measures, so measures with and without the bit can meet in one track.
        if (next(3) == 0) {
            track->flags |= CKBaseTrack::kDrumKit;
            for (auto& part : track->parts)
                if (next(2) == 0) part->staffLayout |= 8;
        }
        // 0x20 is the bit that hides lines, and 0x300 joins the stem bit 0x100 and the rest bit
        // 0x200. The ticks are random, so a mark may also fall where no line starts.
        for (int i = 0; i < 4; ++i) track->AddMark(next(static_cast<unsigned>(songEnd + 1)), 0, 0, 0x20, 0, 0x300);
        const std::string name = "round " + std::to_string(round);
        track->ArrangeNotation();
        for (int v = 0; v < 2; ++v) {
            const std::vector<int> ticks = Ticks(track, v);
            EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end())) << name << " voice " << v;
            for (size_t i = 1; i < track->noteLines[v].size(); ++i) {
                const CKScoreNoteLine* prev = track->noteLines[v][i - 1].get();
                EXPECT_LE(int64_t{prev->tick} + prev->duration, track->noteLines[v][i]->tick)
                    << name << " voice " << v << " line " << i;
            }
        }
        // The edit run gets a random first measure and either -1 or that same measure as its end.
        // Nothing is compared afterwards; the run only has to come through.
        track->visibleStart = next(static_cast<unsigned>(track->parts.size()));
        track->visibleEnd = next(2) == 0 ? -1 : track->visibleStart;
        track->ArrangeEditNotation();
    }
}

}  // namespace
