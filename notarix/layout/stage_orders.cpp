// Layout: the orders of the build passes and of the layout passes, each a list read top to bottom.
// The notation and edit-track steps that a track build ends in are listed in score/notation_pipeline.cpp.
#include "layout/stage_orders.h"

#include <algorithm>

#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "layout/rebuilt_track_marks.h"
#include "layout/relayout_pass.h"
#include "layout/track_draw_state.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "score/in_smf_midi_pipe.h"
#include "score/score_track.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The song build: how a read song becomes notated tracks.

struct SongRun {
    CKMidiStaff& staff;
    const std::function<bool()>& readTracks;
    int64_t measures = 0;
};

// The read tracks take the staff's view settings.
bool ReadTracks(SongRun& run) {
    if (!run.readTracks()) return false;
    run.staff.UseViewSettings(run.staff.viewSettings);
    return true;
}

bool UpdateSongLength(SongRun& run) {
    run.staff.scoreData->owner = &run.staff;
    return run.staff.UpdateSongLength() != 0;
}

bool PrepareSong(SongRun& run) {
    ScoreData& song = *run.staff.scoreData;
    song.PrepareAfterLoad();
    EndMeasuresAtWrittenEnd(&song, run.staff.tracks);
    for (const auto& entry : song.meterMap->entries) run.measures += entry->measureCount;
    if (run.measures <= kMaxSongMeasures) return true;
    run.staff.loadProblem = LoadProblem::Of(NX_LOAD_TOO_MANY_MEASURES, run.measures, kMaxSongMeasures);
    return false;
}

bool MarkDrumTracks(SongRun& run) {
    if (run.staff.MarkDrumTracks(true)) run.staff.PairDrumTracks();
    return true;
}

bool MarkLowBassTracks(SongRun& run) {
    run.staff.MarkLowBassTracks(true);
    return true;
}

bool FindPianoPart(SongRun& run) {
    run.staff.FindPianoPart();
    return true;
}

bool DeriveRap1Copies(SongRun& run) {
    run.staff.DeriveTrackCopies(CKMidiStaff::kRap1);
    return true;
}

bool DeriveRap2Copies(SongRun& run) {
    if (run.staff.HasRap2Source()) run.staff.DeriveTrackCopies(CKMidiStaff::kRap2);
    return true;
}

bool CheckSongSize(SongRun& run) {
    const auto tracks = static_cast<int64_t>(run.staff.tracks.size());
    if (run.measures * tracks <= kMaxSongParts) return true;
    run.staff.loadProblem = LoadProblem::Of(NX_LOAD_TOO_MANY_MEASURES, run.measures * tracks, kMaxSongParts, tracks);
    return false;
}

bool ResetTabFrets(SongRun& run) {
    run.staff.guitarTabFret = run.staff.ukuleleTabFret = 0;
    return true;
}

bool BuildTracks(SongRun& run) {
    CKMidiStaff& staff = run.staff;
    staff.KeepCopyLyricLayers();
    for (size_t k = 0; k < staff.tracks.size(); ++k) {
        if (staff.IsWaitingCopy(staff.tracks[k].get())) continue;
        TrackBuildRequest request;
        if (staff.stageLogs != nullptr) {
            staff.stageLogs->resize(staff.tracks.size());
            request.log = &(*staff.stageLogs)[k];
        }
        RunTrackBuild(staff, *staff.tracks[k], request);
    }
    return true;
}

void SetFirstKey(const ScoreData& song, CKScoreTrack& track) {
    if (song.keyMap && !song.keyMap->entries.empty()) {
        track.firstKeySig = song.keyMap->entries.front()->keyCount;
        track.firstKeyMode = song.keyMap->entries.front()->minorFlag;
    }
}

bool SetFirstKeys(SongRun& run) {
    for (auto& track : run.staff.tracks) {
        SetFirstKey(*run.staff.scoreData, *track);
        if (track->voice & CKMidiStaff::kRap1) run.staff.layout.rap1StartTempoIndex = track->startTempoIndex;
    }
    return true;
}

bool AddLudeMarks(SongRun& run) {
    run.staff.AddLudeMarks();
    return true;
}

bool ShowOnScreen(SongRun& run) {
    run.staff.layout.layoutFlags = StaffLayout::kScreen;
    return true;
}

// Only after the build: the line-length checks of the lyric attachment count the file's own text.
bool BuildRomanization(SongRun& run) {
    if (run.staff.scoreData->lyrics) run.staff.scoreData->lyrics->BuildRomanization();
    return true;
}

bool ApplyLanguage(SongRun& run) {
    run.staff.ApplyLanguageToTracks();
    return true;
}

// When a song step runs.
enum class SongWhen {
    Always,
    Reading,   // the load reads tracks (load flag 0x20 clear)
    Notating,  // it reads them and builds notation (build mode 0)
};

struct SongStep {
    SongWhen when;
    const char* name;
    bool (*run)(SongRun&);
};

constexpr SongStep kSongBuild[] = {
    {SongWhen::Reading, "ReadTracks", ReadTracks},                // the tracks of the file or host lists
    {SongWhen::Reading, "UpdateSongLength", UpdateSongLength},    // song end from the tracks' events
    {SongWhen::Notating, "PrepareSong", PrepareSong},             // maps of the song; fails past the measure limit
    {SongWhen::Notating, "MarkDrumTracks", MarkDrumTracks},       // drum-channel tracks, a second one paired in
    {SongWhen::Notating, "MarkLowBassTracks", MarkLowBassTracks}, // low-bass channel tracks
    {SongWhen::Notating, "FindPianoPart", FindPianoPart},         // the keyboard tracks as two hands
    {SongWhen::Notating, "DeriveRap1Copies", DeriveRap1Copies},   // the RAP1 copy and its two tab tracks
    {SongWhen::Notating, "DeriveRap2Copies", DeriveRap2Copies},   // the RAP2 copy when the song has a source
    {SongWhen::Notating, "CheckSongSize", CheckSongSize},         // fails past the measure limit of all tracks
    {SongWhen::Notating, "ResetTabFrets", ResetTabFrets},         // no tab fret chosen yet
    {SongWhen::Notating, "BuildTracks", BuildTracks},             // every track's load build, below
    {SongWhen::Notating, "SetFirstKeys", SetFirstKeys},           // first key on every track; RAP1 tempo index
    {SongWhen::Notating, "AddLudeMarks", AddLudeMarks},           // prelude, interlude and verse marks
    {SongWhen::Always, "ShowOnScreen", ShowOnScreen},             // the layout starts as a screen layout
    {SongWhen::Always, "BuildRomanization", BuildRomanization},   // romanized lyric texts
    {SongWhen::Always, "ApplyLanguage", ApplyLanguage},           // the language code on every track
};

// ---------------------------------------------------------------------------------------------
// The track build: notes, measures, marks and notation of one track.

struct TrackRun {
    const CKMidiStaff& staff;
    CKScoreTrack& track;
    const TrackBuildRequest& request;
    NoteLineOffsets offsets;
};

constexpr unsigned kLoad = 1u << static_cast<int>(TrackBuild::Load);
constexpr unsigned kRebuild = 1u << static_cast<int>(TrackBuild::Rebuild);
constexpr unsigned kRecord = 1u << static_cast<int>(TrackBuild::Record);
constexpr unsigned kEveryBuild = kLoad | kRebuild | kRecord;

void RememberOffsets(TrackRun& run) { run.offsets = RememberNoteLineOffsets(run.track); }
void ClearNotes(TrackRun& run) { run.track.ClearNotes(); }
void ClearGraceNotes(TrackRun& run) { run.track.ClearGraceNotes(); }
void ClearNoteLines(TrackRun& run) { run.track.ClearNoteLines(); }
void ClearParts(TrackRun& run) { run.track.ClearParts(); }

void BuildNotes(TrackRun& run) {
    run.track.BuildNotes(run.request.transpose, run.request.keySig, run.request.keyMode);
}

void BuildParts(TrackRun& run) { run.track.BuildParts(true, run.request.transpose); }
void SetLyricVerse(TrackRun& run) { run.track.lyricVerse = static_cast<int16_t>(run.request.lyricGroup); }

// A loaded track also takes the lyrics of its verse; a rebuilt one only when it prints lyrics.
void AttachLyrics(TrackRun& run) {
    const CKScoreTrack& t = run.track;
    const bool verse = run.request.build == TrackBuild::Load && t.lyricVerse >= 1 && t.lyricVerse <= 9;
    if (t.printLyrics != 0 || verse) run.track.AttachLyrics();
}

// Notes join their lines by the positions they have under the clef.
void PlaceNotesOnStaff(TrackRun& run) {
    if (run.track.IsDrumKit()) run.track.ApplyStaffLayoutMarks();
    else run.track.ApplyClefToNotes();
}

void AttachMarksToNotes(TrackRun& run) { run.track.AttachMarksToNotes(); }
void ReattachMarks(TrackRun& run) { ReattachMarksToNotes(run.track); }

void ApplyTabRanges(TrackRun& run) {
    if (run.track.IsTabTrack()) run.track.ApplyTabRanges();
}

void ApplyFixedPositionRanges(TrackRun& run) { run.track.ApplyFixedPositionRanges(); }
void BuildGraceNotes(TrackRun& run) { run.track.BuildGraceNotes(1, run.request.transpose); }

// A record track takes chord symbols and tempo marks only as a RAP1 track.
bool TakesSongMarks(const TrackRun& run) {
    return run.request.build != TrackBuild::Record || (run.track.voice & CKMidiStaff::kRap1) != 0;
}

void AttachChordSymbols(TrackRun& run) {
    if (TakesSongMarks(run)) run.track.AttachChordSymbols();
}

void AttachTempoMarks(TrackRun& run) {
    if (TakesSongMarks(run)) run.track.AttachTempoMarks();
}

void ApplyOctaveRange(TrackRun& run) { run.staff.ApplyOctaveRange(&run.track); }

// A track built again chooses its staff height from its new notes, as a loaded one does: the
// height it had would hold the octave signs to the old notes' range.
void ForgetStaffHeight(TrackRun& run) {
    run.track.textSize = 0;
    run.track.heightPreset = 0;
}
void ApplyClefChangeMarks(TrackRun& run) { run.track.ApplyClefChangeMarks(); }

void ArrangeNotation(TrackRun& run) {
    run.track.stageLog = run.request.log;
    run.track.ArrangeNotation();
    run.track.stageLog = nullptr;
}

void RestoreOffsets(TrackRun& run) { RestoreNoteLineOffsets(run.track, run.offsets); }
void BuildVisiblePartList(TrackRun& run) { run.track.BuildVisiblePartList(false); }
void ForgetPlayedParts(TrackRun& run) {
    if (TrackDrawState* state = DrawStateOf(run.track)) state->playedParts.Forget(run.track);
}

struct TrackStep {
    unsigned builds;  // the builds the step runs in
    const char* name;
    void (*run)(TrackRun&);
};

constexpr TrackStep kTrackBuild[] = {
    {kRebuild, "RememberOffsets", RememberOffsets},                   // where the syllables were drawn
    {kRebuild, "ClearNotes", ClearNotes},                             // the old notes
    {kRebuild, "ClearGraceNotes", ClearGraceNotes},                   // the old grace notes
    {kRebuild | kRecord, "ClearNoteLines", ClearNoteLines},           // the old note lines
    {kRebuild | kRecord, "ClearParts", ClearParts},                   // the old measures
    {kLoad | kRebuild, "BuildNotes", BuildNotes},                     // notes from the events, transposed
    {kEveryBuild, "BuildParts", BuildParts},                          // measures of the meter map
    {kRebuild, "SetLyricVerse", SetLyricVerse},                       // the verse asked for
    {kLoad | kRebuild, "AttachLyrics", AttachLyrics},                 // lyric syllables onto notes
    {kLoad | kRebuild, "PlaceNotesOnStaff", PlaceNotesOnStaff},       // drum layout or clef positions
    {kLoad, "AttachMarksToNotes", AttachMarksToNotes},                // the song's marks onto notes
    {kRebuild, "ReattachMarks", ReattachMarks},                       // the kept marks onto the new notes
    {kRebuild, "ApplyTabRanges", ApplyTabRanges},                     // fret ranges of a tab track
    {kRebuild, "ApplyFixedPositionRanges", ApplyFixedPositionRanges}, // fixed staff positions
    {kLoad | kRebuild, "BuildGraceNotes", BuildGraceNotes},           // grace notes from their marks
    {kEveryBuild, "AttachChordSymbols", AttachChordSymbols},          // chord symbols onto measures
    {kEveryBuild, "AttachTempoMarks", AttachTempoMarks},              // tempo marks onto measures
    {kLoad | kRebuild, "ApplyOctaveRange", ApplyOctaveRange},         // the staff's octave range
    {kRebuild, "ForgetStaffHeight", ForgetStaffHeight},               // the height its new notes choose
    {kLoad, "ApplyClefChangeMarks", ApplyClefChangeMarks},            // clef changes onto measures
    {kEveryBuild, "ArrangeNotation", ArrangeNotation},                // the notation steps
    {kRebuild, "RestoreOffsets", RestoreOffsets},                     // the same places for the new lines
    {kRebuild, "BuildVisiblePartList", BuildVisiblePartList},         // the shown measures
    {kRebuild, "ForgetPlayedParts", ForgetPlayedParts},               // the played-measure count starts over
};

// ---------------------------------------------------------------------------------------------
// The layout: a staff laid out for a view size.

struct LayoutRun {
    CKMidiStaff& staff;
    const LayoutRequest& request;
    CKRelayoutPass& pass;
    bool many = false;    // many courses on a screen page
    int courseCount = 1;  // courses the line space is sized for
    int result = 1;       // what the measures part answers

    bool Print() const { return staff.layout.IsPrint(); }
    int Shown() const { return staff.VisibleTrackCount(false); }
};

bool SetViewSize(LayoutRun& run) {
    StaffLayout& layout = run.staff.layout;
    layout.viewWidth = run.request.viewWidth;
    layout.viewHeight = run.request.viewHeight;
    layout.courseLayoutDirty = 1;
    layout.arrangedSize = 0;
    return true;
}

bool SetCourseSize(LayoutRun& run) {
    run.many = run.staff.SetCourseSize(run.request.courses);
    return true;
}

bool CopyViewStyle(LayoutRun& run) {
    run.staff.CopyViewStyle(run.request.keepFonts);
    return true;
}

// Each layout starts from the built stems, not from those the layout before left.
bool BuildVisiblePartLists(LayoutRun& run) {
    for (int k = 0; k < run.Shown(); ++k) {
        CKScoreTrack* track = run.staff.VisibleTrack(k);
        if (track == nullptr) continue;
        track->RestoreBuiltStems();
        track->BuildVisiblePartList(false);
    }
    return true;
}

bool SplitPrintRange(LayoutRun& run) {
    if (run.Print() && run.staff.printStyle[PrintStyle::NoRangeSplit] == 0) run.pass.SplitPrintRange();
    return true;
}

bool FindVerseRepeats(LayoutRun& run) {
    if (run.Print() && run.staff.printStyle[PrintStyle::Reflow]) run.pass.FindVerseRepeats();
    return true;
}

bool DeletePrintSleepParts(LayoutRun& run) {
    if (run.Print() && (run.Shown() == 1 || run.staff.View().sleepPartDelInPrint)) run.pass.DeletePrintSleepParts();
    return true;
}

bool SelectGradeParts(LayoutRun& run) {
    if (!run.Print() && run.staff.layout.IsGradeView()) run.pass.SelectGradeParts();
    return true;
}

bool DeleteTrailingSleepParts(LayoutRun& run) {
    if (!run.Print() && run.staff.View().lastSleepPartDelete) run.pass.DeleteTrailingSleepParts();
    return true;
}

bool DropTrailingEmptyParts(LayoutRun& run) {
    run.pass.DropTrailingEmptyParts();
    return true;
}

bool ComputePartPositionRanges(LayoutRun& run) {
    for (int k = 0; k < run.Shown(); ++k) {
        CKScoreTrack* track = run.staff.VisibleTrack(k);
        if (track == nullptr) continue;
        track->ComputePartPositionRanges();
        if (TrackDrawState* state = DrawStateOf(*track)) state->playedParts.Forget(*track);
    }
    return true;
}

bool ClearRepeatRuns(LayoutRun& run) {
    run.pass.ClearRepeatRuns();
    return true;
}

bool ApplyColours(LayoutRun& run) {
    run.staff.ApplyColours();
    return true;
}

bool SizeGradeView(LayoutRun& run) { return run.staff.SizeGradeView(run.request.lineSpaceHint); }

bool CountCourses(LayoutRun& run) {
    return run.staff.CountCourses(run.request.courses, run.request.fixedCourses, run.many, &run.courseCount);
}

bool SizeLineSpace(LayoutRun& run) {
    run.staff.SizeLineSpace(run.courseCount, run.many);
    return true;
}

bool MakeFonts(LayoutRun& run) {
    if (run.request.makeFonts) run.request.makeFonts(run.staff.layout);
    return true;
}

bool CentreSystems(LayoutRun& run) {
    run.staff.CentreSystems();
    return true;
}

bool CheckFonts(LayoutRun& run) {
    run.result = run.staff.HasLayoutFonts() ? 1 : 0;
    return run.result != 0;
}

// Without systems the page keeps its last size.
bool FitSystems(LayoutRun& run) {
    if (!run.staff.partLen) run.result = 0;
    return run.staff.partLen && run.staff.partLen->Arrange(run.request.lists);
}

bool SumPageSize(LayoutRun& run) {
    run.staff.SumPageSize();
    return true;
}

// A step that answers false ends its part; the parts after it still run.
struct LayoutStep {
    LayoutPart part;
    const char* name;
    bool (*run)(LayoutRun&);
};

constexpr LayoutStep kLayoutOrder[] = {
    {kViewSizePart, "SetViewSize", SetViewSize},                          // view size; courses and measures to lay out again
    {kPagesPart, "SetCourseSize", SetCourseSize},                         // many or few courses, page edges
    {kPagesPart, "CopyViewStyle", CopyViewStyle},                         // screen or print style, margins, font handles
    {kShownMeasuresPart, "BuildVisiblePartLists", BuildVisiblePartLists}, // built stems; every measure of the shown tracks
    {kShownMeasuresPart, "SplitPrintRange", SplitPrintRange},             // print: the measures of the print range
    {kShownMeasuresPart, "FindVerseRepeats", FindVerseRepeats},           // print reflow: repeated verses print once
    {kShownMeasuresPart, "DeletePrintSleepParts", DeletePrintSleepParts}, // print: silent measures at either end
    {kShownMeasuresPart, "SelectGradeParts", SelectGradeParts},           // grade view: measures of the asked groups
    {kShownMeasuresPart, "DeleteTrailingSleepParts", DeleteTrailingSleepParts},  // screen: silent measures at the end
    {kShownMeasuresPart, "DropTrailingEmptyParts", DropTrailingEmptyParts},      // measures after the last line
    {kShownMeasuresPart, "ComputePartPositionRanges", ComputePartPositionRanges}, // staff positions of the measures
    {kPagesPart, "ClearRepeatRuns", ClearRepeatRuns},                     // the verse repeats are done with
    {kPagesPart, "ApplyColours", ApplyColours},                           // the staff's colours
    {kPagesPart, "SizeGradeView", SizeGradeView},                         // grade view: one course; ends the part
    {kPagesPart, "CountCourses", CountCourses},                           // screen, fixed count: courses on a page
    {kPagesPart, "SizeLineSpace", SizeLineSpace},                         // line space, metrics, track heights
    {kFontsPart, "MakeFonts", MakeFonts},                                 // the caller's text anchors and font slots
    {kMeasuresPart, "CentreSystems", CentreSystems},                      // screen: systems centred in the view
    {kMeasuresPart, "CheckFonts", CheckFonts},                            // answers 0 without the needed fonts
    {kMeasuresPart, "FitSystems", FitSystems},                            // measure widths, systems, beams
    {kMeasuresPart, "SumPageSize", SumPageSize},                          // measure and system counts, staff size
};

}  // namespace

void RunWaitingCopyBuild(CKMidiStaff& staff, CKScoreTrack& track, const std::vector<int>& lyricLayers) {
    CKMngLyric* lyrics = staff.scoreData && staff.scoreData->lyrics ? staff.scoreData->lyrics.get() : nullptr;
    std::vector<int> layers;
    if (lyrics != nullptr) {
        layers = lyrics->layerIds;
        lyrics->layerIds = lyricLayers;
    }
    RunTrackBuild(staff, track, {});
    if (lyrics != nullptr) lyrics->layerIds = std::move(layers);
    if (staff.scoreData) SetFirstKey(*staff.scoreData, track);
}

int RunSongBuild(CKMidiStaff& staff, const std::function<bool()>& readTracks) {
    const bool reading = (staff.loadFlags & 0x20) == 0;
    const bool notating = reading && staff.buildMode == 0;
    SongRun run{staff, readTracks};
    for (const SongStep& step : kSongBuild) {
        const bool runs = step.when == SongWhen::Always || (step.when == SongWhen::Reading && reading) ||
                          (step.when == SongWhen::Notating && notating);
        if (runs && !step.run(run)) {
            if (!staff.loadProblem.Failed()) staff.loadProblem = LoadProblem::Of(NX_LOAD_NO_SONG);
            return 0;
        }
    }
    return 1;
}

void RunTrackBuild(const CKMidiStaff& staff, CKScoreTrack& track, const TrackBuildRequest& request) {
    const unsigned build = 1u << static_cast<int>(request.build);
    TrackRun run{staff, track, request, {}};
    for (const TrackStep& step : kTrackBuild)
        if (step.builds & build) step.run(run);
}

int RunLayout(CKMidiStaff& staff, unsigned parts, const LayoutRequest& request, CKRelayoutPass* pass) {
    CKRelayoutPass ownPass(&staff);
    LayoutRun run{staff, request, pass != nullptr ? *pass : ownPass};
    unsigned ended = 0;
    for (const LayoutStep& step : kLayoutOrder) {
        if ((parts & step.part) == 0 || (ended & step.part) != 0) continue;
        if (!step.run(run)) ended |= step.part;
    }
    return run.result;
}

int CKMidiStaff::LayoutPages(int courses, int lineSpaceHint, int keepFonts, int fixedCourses) {
    LayoutRequest request;
    request.courses = courses;
    request.lineSpaceHint = lineSpaceHint;
    request.keepFonts = keepFonts;
    request.fixedCourses = fixedCourses;
    RunLayout(*this, kPageLayout, request);
    return 1;
}

int CKMidiStaff::ArrangeMeasures(void* lists) {
    LayoutRequest request;
    request.lists = lists;
    return RunLayout(*this, kMeasuresPart, request);
}

void CKRelayoutPass::Relayout() {
    if (owner != nullptr) RunLayout(*owner, kShownMeasuresPart, {}, this);
}
