// The order of the notation stages, the conditions under which they run and what follows a
// stage that changed the note lines.
#include <type_traits>

#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/performed_notes_on_grid.h"

namespace {

// Conditions are tested just before each step, not once for the whole run, so a stage that changes
// the track's state can affect which later steps run.
enum class When {
    Always,
    DrumKit,
    NotDrumKit,
    HymnLowerVoice,  // a track of a hymn staff that shows the lower voice
    HymnUpperVoice,  // a track of a hymn staff that shows the upper voice
    ExtendOverRests,  // the song extends notes over following rests; the recording track always does
};

// Applies only when the stage returns nonzero, which the pipeline reads as a change to the note
// lines.
enum class After {
    Nothing,
    Rerun,           // a change is followed by AssignNoteValues and IndexNoteLinesByPart
    Reindex,         // a change is followed by IndexNoteLinesByPart
    RerunUpToTwice,  // rerun, and the stage runs once more after a change
};

using StageFunction = int (*)(CKBaseTrack&, int);

// Calls a stage with or without its pass argument.
template <auto Stage>
int Call(CKBaseTrack& track, int arg) {
    // A stage without a parameter ignores the table's arg. A member pointer carries no default
    // arguments, so a stage that does take one gets exactly the number written in its row.
    if constexpr (std::is_invocable_v<decltype(Stage), CKBaseTrack&, int>) return (track.*Stage)(arg);
    else return (track.*Stage)();
}

// The tracks a step runs on: the recording track runs the notation steps limited to the
// edited range, without chord symbols, clef changes and final marks, and matches the edit
// before accidentals.
enum class On {
    Both,
    Notation,  // the notation track only
    Edit,      // the recording track only
};

// One row of the table. The step number only labels log entries; execution follows the order of
// the rows, which is why numbers can repeat or be 0.
struct PipelineStep {
    On on;
    int step;
    const char* stage;
    StageFunction run;
    int arg;
    When when;
    After after;
};

// Fills two neighbouring fields, stage and run, from one name, so the logged text always matches
// the function called.
#define STAGE(name) #name, &Call<&CKBaseTrack::name>

// Rows run from top to bottom, and the same stage may appear with another argument:
// SplitNoteLinesAtBarlines runs with 0 at step 7 and with 1 at step 11. Steps 16 and 17 assign
// values and index the lines once for every track. A row added below them whose stage changes
// lines needs Reindex or Rerun to have that work repeated.
constexpr PipelineStep kSteps[] = {
    {On::Notation, 1, STAGE(GroupNoteLines), 0, When::Always, After::Nothing},
    {On::Edit, 1, STAGE(GroupEditNoteLines), 0, When::Always, After::Nothing},
    {On::Both, 2, STAGE(ReduceHymnChords), 0, When::Always, After::Nothing},
    {On::Both, 3, STAGE(SeparateVoices), 0, When::Always, After::Nothing},
    {On::Both, 4, STAGE(KeepOneHymnVoice), 0, When::HymnLowerVoice, After::Nothing},
    {On::Both, 5, STAGE(KeepOneHymnVoice), 0, When::HymnUpperVoice, After::Nothing},
    {On::Edit, 0, STAGE(SplitEditNoteLinesAtParts), 0, When::Always, After::Nothing},
    {On::Both, 6, STAGE(NormalizeDrumDurations), 0, When::DrumKit, After::Nothing},
    {On::Both, 6, STAGE(ClipNoteLineDurations), 0, When::NotDrumKit, After::Nothing},
    {On::Both, 7, STAGE(SplitNoteLinesAtBarlines), 0, When::Always, After::Nothing},
    {On::Both, 8, STAGE(SnapNoteLinesToGrid), 0, When::Always, After::Nothing},
    {On::Both, 9, STAGE(RemoveShortNoteLines), 0, When::Always, After::Nothing},
    {On::Both, 10, STAGE(InsertRests), 0, When::Always, After::Nothing},
    {On::Both, 11, STAGE(SplitNoteLinesAtBarlines), 1, When::Always, After::Nothing},
    {On::Both, 12, STAGE(IndexNoteLinesByPart), 0, When::DrumKit, After::Nothing},
    {On::Both, 12, STAGE(DetectDrumTuplets), 0, When::DrumKit, After::Nothing},
    {On::Both, 13, STAGE(DetectTuplets), 1, When::Always, After::Nothing},
    {On::Both, 14, STAGE(SplitIntoNoteValues), 0, When::Always, After::Nothing},
    {On::Both, 15, STAGE(RemoveShortNoteLines), 0, When::Always, After::Nothing},
    {On::Both, 16, STAGE(AssignNoteValues), 0, When::Always, After::Nothing},
    {On::Both, 17, STAGE(IndexNoteLinesByPart), 0, When::Always, After::Nothing},
    {On::Both, 18, STAGE(CollapseTremolos), 0, When::Always, After::Rerun},
    {On::Both, 19, STAGE(CollapseTrills), 0, When::Always, After::Rerun},
    {On::Both, 20, STAGE(SplitNoteLinesAtBeats), 1, When::Always, After::Rerun},
    {On::Both, 21, STAGE(DetectTuplets), 0, When::Always, After::Nothing},
    {On::Both, 22, STAGE(ExtendNotesOverRests), 0, When::ExtendOverRests, After::Rerun},
    {On::Both, 22, STAGE(SplitNoteLinesAtBeats), 0, When::ExtendOverRests, After::Rerun},
    {On::Both, 23, STAGE(MergeTiedNoteLines), 0, When::Always, After::RerunUpToTwice},
    {On::Both, 23, STAGE(SplitDoubleDottedPlayedLines), 0, When::Always, After::Rerun},
    {On::Both, 24, STAGE(DetectTuplets), 0, When::Always, After::Nothing},
    {On::Both, 25, STAGE(BeamNoteLines), 0, When::Always, After::Nothing},
    {On::Both, 26, STAGE(BeamShortNoteLines), 0, When::Always, After::Nothing},
    {On::Both, 27, STAGE(MarkWholeMeasureRests), 0, When::Always, After::Nothing},
    {On::Both, 28, STAGE(MergeRests), 0, When::Always, After::Rerun},
    {On::Both, 29, STAGE(RemoveSecondVoiceMeasureRests), 0, When::Always, After::Reindex},
    {On::Both, 30, STAGE(BuildTupletGroups), 0, When::Always, After::Nothing},
    {On::Both, 31, STAGE(LinkVoiceNoteLines), 0, When::Always, After::Nothing},
    {On::Notation, 32, STAGE(AttachChordSymbols), 0, When::Always, After::Nothing},
    {On::Both, 33, STAGE(ComputePositionRange), 0, When::Always, After::Nothing},
    {On::Both, 34, STAGE(PlaceNotes), 0, When::Always, After::Nothing},
    {On::Notation, 35, STAGE(ApplyClefChanges), 0, When::Always, After::Nothing},
    {On::Both, 36, STAGE(PlaceLyrics), 0, When::Always, After::Nothing},
    {On::Both, 37, STAGE(PlaceLyricLines), 0, When::Always, After::Nothing},
    {On::Both, 38, STAGE(ComputeBeamLevels), 0, When::Always, After::Nothing},
    {On::Both, 39, STAGE(LinkTies), 0, When::Always, After::Nothing},
    {On::Both, 40, STAGE(AttachGraceNotes), 0, When::Always, After::Nothing},
    {On::Both, 41, STAGE(MarkChordSeconds), 0, When::Always, After::Nothing},
    {On::Both, 42, STAGE(FindFirstSoundingPart), 0, When::Always, After::Nothing},
    {On::Notation, 43, STAGE(FlagMarkedPartRanges), 0, When::Always, After::Nothing},
    {On::Edit, 0, STAGE(MarkEditMatches), 0, When::Always, After::Nothing},
    {On::Both, 44, STAGE(ResolveAccidentals), 0, When::Always, After::Nothing},
    {On::Notation, 45, STAGE(AttachTextMarks), 0, When::Always, After::Nothing},
    {On::Notation, 46, STAGE(ApplyBeamGroupMarks), 0, When::Always, After::Nothing},
    {On::Notation, 47, STAGE(ApplyStemDirectionMarks), 0, When::Always, After::Nothing},
    {On::Notation, 48, STAGE(HideMarkedWholeRests), 0, When::Always, After::Nothing},
    {On::Notation, 49, STAGE(HideMarkedNoteLines), 0, When::Always, After::Nothing},
};

#undef STAGE

// Runs the table once for one track in one mode. It keeps only a reference, so the track must
// outlive it.
class PipelineRun {
public:
    PipelineRun(CKBaseTrack& track, On on) : track_(track), on_(on) {}

    void Run() {
        // A row must match both the mode and its condition. Skipped rows are not logged.
        for (const PipelineStep& step : kSteps)
            if ((step.on == On::Both || step.on == on_) && Applies(step.when)) RunStep(step);
    }

private:
    bool Applies(When when) const {
        switch (when) {
            case When::Always: return true;
            case When::DrumKit: return track_.IsDrumKit();
            case When::NotDrumKit: return !track_.IsDrumKit();
            case When::HymnLowerVoice: return track_.IsHymnLowerVoice();
            case When::HymnUpperVoice: return track_.IsHymnUpperVoice();
            case When::ExtendOverRests: {
                // The recording track is answered before the song is looked at, so the song's
                // setting has no influence on it.
                if (on_ == On::Edit) return true;
                const ScoreData* song = track_.GetScoreData();
                // Without song data notes are extended, the same as with a nonzero setting; only a
                // song that holds 0 turns it off.
                return song == nullptr || song->extendOverRests != 0;
            }
        }
        // Every enumerator returns above; this covers a value outside the enumeration.
        return false;
    }

    // All stage runs pass through here, repeats included, so the log shows the real sequence. A
    // repeat carries the number of the step that caused it, and a null stageLog turns logging off.
    int Call(int step, const char* stage, StageFunction run, int arg) {
        const int result = run(track_, arg);
        if (track_.stageLog != nullptr) track_.stageLog->push_back({step, stage, result});
        return result;
    }

    void Reindex(int step) {
        Call(step, "IndexNoteLinesByPart", [](CKBaseTrack& t, int) { return t.IndexNoteLinesByPart(); }, 0);
    }

    // Values are assigned before the lines are indexed, the same order as steps 16 and 17. The
    // results of both calls are ignored, so a rerun cannot set off another one.
    void Rerun(int step) {
        Call(step, "AssignNoteValues", [](CKBaseTrack& t, int) { return t.AssignNoteValues(); }, 0);
        Reindex(step);
    }

    void RunStep(const PipelineStep& step) {
        const int result = Call(step.step, step.stage, step.run, step.arg);
        // Zero means the lines are as they were, so the values and the index from before still
        // hold.
        if (result == 0) return;
        switch (step.after) {
            case After::Nothing: break;
            case After::Reindex: Reindex(step.step); break;
            case After::Rerun: Rerun(step.step); break;
            case After::RerunUpToTwice:
                Rerun(step.step);
                // The second run sees lines with fresh values and a fresh index. If both runs
                // report a change, the log gets six entries for the step: the stage,
                // AssignNoteValues and IndexNoteLinesByPart, twice. There is no third run, even if
                // the second still changed something.
                if (Call(step.step, step.stage, step.run, step.arg) != 0) Rerun(step.step);
                break;
        }
    }

    CKBaseTrack& track_;
    On on_;
};

// Takes the stems of all voices as the finished pipeline left them, for RestoreBuiltStems to go
// back to. Each entry is dereferenced, so no released null line may remain in the lists.
void KeepBuiltStems(CKBaseTrack& track) {
    for (auto& lines : track.noteLines)
        for (auto& line : lines) line->KeepBuiltStem();
}

}  // namespace

// Builds the notation of the whole track. The visible range is reset first because stages such as
// PlaceLyrics take their lines from VisibleLineRange, and a range left from earlier would limit
// them.
void CKBaseTrack::ArrangeNotation() {
    visibleEnd = -1;
    visibleStart = 0;
    for (int v = 0; v < 2; ++v) {
        firstVisibleLine[v] = 0;
        visibleLineCount[v] = -1;
    }
    {
        // The notation of a performed track is built from its notes on the grid; practice and
        // sound keep the performed times.
        const PerformedNotesOnGrid onGrid(*this);
        // Has to stay inside the block with onGrid, whose lifetime ends at the closing brace. The
        // grid object needs its name: an unnamed temporary would be destroyed before this line
        // ran.
        PipelineRun(*this, On::Notation).Run();
    }
    KeepBuiltStems(*this);
}

// Unlike ArrangeNotation, this leaves the visible range as it finds it and puts no
// PerformedNotesOnGrid around the run.
void CKBaseTrack::ArrangeEditNotation() {
    PipelineRun(*this, On::Edit).Run();
    KeepBuiltStems(*this);
}

// Expects an earlier ArrangeNotation or ArrangeEditNotation, as those are what call KeepBuiltStem
// on the lines.
void CKBaseTrack::RestoreBuiltStems() {
    for (auto& lines : noteLines)
        for (auto& line : lines) line->RestoreBuiltStem();
}
