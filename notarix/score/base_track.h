// One shown track of the song: its measures, events, notes, note lines and marks.
#ifndef NOTARIX_SCORE_BASE_TRACK_H
#define NOTARIX_SCORE_BASE_TRACK_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "score/score_event_list.h"
#include "score/score_marks.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/view_settings.h"

class CKScoreTrack;
class CKStaffModel;
class NoteItemList;
class ScoreData;
struct ItemBox;
struct StaffLayout;
struct TextExtentSize;

// Size of a lyric text buffer, terminator included.
constexpr size_t kLyricTextBytes = 1024;
// Bytes a text mark keeps of its text, terminator excluded.
constexpr size_t kTextMarkBytes = 255;

class CKBaseTrack {
public:
    // Track flag word.
    static constexpr uint32_t kDrumKit = 0x100;
    static constexpr uint32_t kLowBass = 0x400;
    static constexpr uint32_t kGuitarTab = 0x800;
    static constexpr uint32_t kUkuleleTab = 0x1000;
    static constexpr uint32_t kFixedBass = 0x2000;
    static constexpr uint32_t kFixedTreble = 0x4000;
    static constexpr uint32_t kInitialFlags = 0x10000;

    CKBaseTrack();
    virtual ~CKBaseTrack();
    CKBaseTrack(const CKBaseTrack&) = delete;
    CKBaseTrack& operator=(const CKBaseTrack&) = delete;

    // Song data of the owning staff; null without a staff or song.
    ScoreData* GetScoreData() const;
    // Ticks per quarter of the song, 120 without one.
    int TicksPerQuarter() const;

    // Lists.
    void ClearEvents();
    void ClearNotes();
    void ClearGraceNotes();
    void ClearStaffMarks();
    void ClearRangeMarks();
    void ClearMarkerRanges();
    void ClearTextMarks();
    void ClearMarks();
    void ClearParts();
    void ClearNoteLines();
    void ClearSystems();
    // Both take ownership and keep tick order, equal ticks in arrival order.
    void InsertNote(CKScoreNote* note);
    void InsertGraceNote(CKGraceNote* grace);
    void RemoveNote(int i);
    CKScoreNote* GetNote(int i) const {
        if (i < 0 || i >= static_cast<int>(notes.size())) return nullptr;
        return notes[i].get();
    }
    CKScoreNoteLine* GetNoteLine(int i, int voice) const {
        if (voice < 0 || voice > 1) return nullptr;
        const auto& lines = noteLines[voice];
        if (i < 0 || i >= static_cast<int>(lines.size())) return nullptr;
        return lines[i].get();
    }
    CKScorePart* GetPart(int i) const {
        if (parts.empty()) return nullptr;
        i = std::clamp(i, 0, static_cast<int>(parts.size()) - 1);
        return parts[i].get();
    }
    CKScorePart* GetVisiblePart(int v) const {
        if (visibleParts.empty()) return nullptr;
        v = std::clamp(v, 0, static_cast<int>(visibleParts.size()) - 1);
        return GetPart(visibleParts[v]);
    }
    CKScoreNoteLine* CreateNoteLine(int tick, int noteIndex, int voice, int insertAt);
    // voiceIndex: the voice list that holds the line.
    void AddNoteToLine(CKScoreNoteLine* line, int noteIndex, int voiceIndex = 0);
    // The same for many notes in their order, with one sort of the entries and one stem update.
    void AddNotesToLine(CKScoreNoteLine* line, const std::vector<int>& noteIndexes, int voiceIndex = 0);
    CKScoreNoteLine* InsertEmptyNoteLine(int voice, int position);
    bool CanJoinDrumLine(CKScoreNoteLine* line, const CKScoreNote* note);
    void RemoveNoteLine(int voice, int i);
    bool IsTabTrack() const;
    bool IsRhythmTrack() const;
    bool IsDrumKit() const { return (flags & kDrumKit) != 0; }
    // What a note's velocity marks. Only a song file gives velocities a meaning beyond loudness:
    // 126 a second-voice note, 127 a marker note (a cross head; in practice any key matches it).
    enum class VelocityMark { kNone, kSecondVoice, kMarker };
    VelocityMark MarkOfVelocity(int velocity) const;
    // A marker note: a cross head (a diamond for open values), drawn without an accidental.
    bool HasCrossHead(const CKScoreNote* note) const;
    void BuildVisiblePartList(bool onlySounding);
    int GetTextWidthWithFont(NoteItemList* list, const char* text);
    bool IsHymnUpperVoice() const;
    bool IsHymnLowerVoice() const;
    bool IsHymnVoice() const { return IsHymnUpperVoice() || IsHymnLowerVoice(); }
    void UpdateNoteLineStem(CKScoreNoteLine* line, int voice);
    void ResetPartMerge(CKScorePart* part);

    // Vertical geometry. The forms that read the layout record answer their missing value
    // (0 or -1) until the layout work fills them in.
    int GetLineSpace() const;
    int GetHeight() const;
    int GetSystemHeight(int i) const;
    int GetSystemSpan(int i) const;
    int GetSystemTopPad(int i) const;
    int GetTracksHeight(int n) const;
    // Place of the track among the staff's shown tracks, top first; -1 when it is not shown.
    int ShownSlot() const;
    int GetTopMargin(const StaffLayout* layout) const;
    void AddSystemHeight(int i);
    void ReserveSystemNoteRoom(int i);
    int GetScaledLineSpace() const;
    int GetMinItemY(const StaffLayout* layout) const;
    int GetNoteNameTextY(const StaffLayout* layout) const;
    int GetLyricBandHeight(const CKScorePart* part) const;
    int GetStaffAreaHeight(const CKScorePart* part) const;
    int GetStaffTopY(const StaffLayout* layout) const;
    int GetStemLength() const;
    int GetPositionY(const StaffLayout* layout, const CKScorePart* part, int position,
                     bool usePartTrack) const;
    int GetNoteY(const CKScoreNote* note, const StaffLayout* layout, const CKScorePart* part,
                 bool usePartTrack) const;
    int GetGraceNoteY(const CKGraceNote* grace, const StaffLayout* layout,
                      const CKScorePart* part) const;
    int GetPositionYInPart(const int32_t* ref, const StaffLayout* layout, int position,
                           int visibleIndex) const;
    int GetNoteYInPart(const int32_t* ref, const StaffLayout* layout, const CKScoreNote* note,
                       int visibleIndex) const;
    int GetLedgerLineWidth() const;
    int GetSystemLyricRows(const CKScorePart* part) const;
    int AddSystemStart(int v);
    void SetSystemTop(int i);
    int GetSystemTop(int i) const;
    int GetTotalHeight() const;

    // Parts, lines and ticks.
    int FindPartByTick(int tick, int* lo, bool allParts) const;
    CKScorePart* GetPartAtTick(int tick, int* outIndex, bool allParts) const;
    int FindPartOfNoteLine(int voice, int lineIndex, bool allParts) const;
    int FindNoteLineAtTime(int tick, int voice, bool mapPlayTick) const;
    int FindChordAtTime(int tick) const;
    int GetMarkerKeyAtTick(int tick) const;
    static bool IsDotted(const CKScoreNoteLine* line);
    static bool IsDoubleDotted(const CKScoreNoteLine* line);
    void ComputePartPositionRanges();

    // Systems.
    int GetSystemStart(int s) const;
    int GetSystemStartPart(int v) const;
    int GetSystemEndPart(int v) const;
    int GetSystemOfPart(int v) const;
    int GetSystemAtY(int y) const;
    void GetSystemPartRange(int s, int* first, int* next) const;
    int GetPartsWidth(int v, int n) const;

    // Horizontal positions and widths: missing values until the layout work fills them in.
    int GetTickX(const CKScorePart* part, int tick) const;
    // GetTickX as a real number through CKScorePart::GetXAtFraction; system is the system the
    // caller lays out.
    float GetTickXFloat(const CKScorePart* part, int tick, int system) const;
    float GetTickOffsetX(int tick, const CKScorePart* part) const;
    int GetPartXAtTime(int x, int y, const StaffLayout* page) const;
    void SetPartTextWidths(CKScorePart* part, const StaffLayout* layout, bool forceKey,
                           bool forceTime);
    int GetKeySigWidth(const StaffLayout* layout, int count, bool naturals) const;
    TextExtentSize GetTextSize(NoteItemList* font, const char* text) const;
    TextExtentSize GetGlyphSize(NoteItemList* list, int symbol) const;
    int GetNoteLineHeadWidth(NoteItemList* list, const CKScoreNoteLine* line, int* outWide) const;
    int GetNoteLineLyricText(const CKScoreNoteLine* line, char* buffer) const;
    int GetNoteLyricText(const CKScoreNote* note, char* buffer) const;
    int GetLyricTextWidth(const CKScoreNoteLine* line) const;

    // Play cursor. GetWipeArea maps the tick only; the rectangles come with the layout.
    int MapPlayTick(int voice, int playTick) const;
    int GetWipeArea(const StaffLayout* layout, int system, int voice, int playTick,
                    ItemBox* rect) const;
    bool GetCursorArea(const StaffLayout* layout, int tick, ItemBox* rect) const;
    int GetChordSymbolX(int position) const;

    // Notation markup carried in key-pressure and pedal messages.
    void AddMarkupEvent(int tick, int data1, int type, int data2);
    void AddMark(int tick, int value, uint32_t flagsA, uint32_t flagsB, uint32_t flagsC,
                 uint32_t flagsD);
    void AddSustainPedalChange(int tick, int value);
    void AddStaffMark(int tick, int value, int arg);
    void AddRangeMark(int code, int tick, int arg);
    void ExtendRangeMark(int tick, int rangeCode);

    // Notation pipeline: the two entry points and their stages, in pipeline order.
    // A stage answers non-zero when it changed the note lines.
    void ArrangeNotation();
    void ArrangeEditNotation();
    // Every line's stems back to what the notation build gave them; a layout starts here.
    void RestoreBuiltStems();
    int GroupNoteLines();
    int GroupEditNoteLines();
    int ReduceHymnChords();
    int SeparateVoices();
    // Before the voices part: a key struck again inside a chord that holds it leaves the chord whole.
    void NestRestruckChordKeys();
    int KeepOneHymnVoice();
    int NormalizeDrumDurations();
    int ClipNoteLineDurations();
    int SplitNoteLinesAtBarlines(int pass);
    int SnapNoteLinesToGrid();
    int RemoveShortNoteLines();
    int InsertRests();
    int IndexNoteLinesByPart();
    int DetectDrumTuplets();
    int DetectTuplets(int pass);
    int SplitIntoNoteValues();
    int AssignNoteValues();
    int CollapseTremolos();
    int CollapseTrills();
    int SplitNoteLinesAtBeats(int pass);
    int ExtendNotesOverRests();
    int MergeTiedNoteLines();
    // A double-dotted line of played notes that no song note gave a value becomes two tied
    // single values.
    int SplitDoubleDottedPlayedLines();
    int BeamNoteLines();
    int BeamShortNoteLines();
    int MarkWholeMeasureRests();
    int MergeRests();
    int RemoveSecondVoiceMeasureRests();
    int BuildTupletGroups();
    int LinkVoiceNoteLines();
    int AttachChordSymbols();
    int ComputePositionRange();
    int PlaceNotes();
    int ApplyClefChanges();
    int PlaceLyrics();
    int PlaceLyricLines();
    int ComputeBeamLevels();
    int LinkTies();
    int AttachGraceNotes();
    int MarkChordSeconds();
    int FindFirstSoundingPart();
    int FlagMarkedPartRanges();
    int ResolveAccidentals();
    int AttachTextMarks();
    int ApplyBeamGroupMarks();
    int ApplyStemDirectionMarks();
    int HideMarkedWholeRests();
    int HideMarkedNoteLines();
    int SplitEditNoteLinesAtParts();
    int MarkEditMatches();

    // Placement, octave signs, tablature, accidentals, tuplet groups, lyric lines, ties and
    // staff range.
    bool CanShiftLine(const CKScoreNoteLine* line, int octaves) const;
    // Of a shift of up to that many octaves (negative: the above forms), the largest the line can take.
    int FittingShift(const CKScoreNoteLine& line, int octaves) const;
    void AssignGuitarTabFrets();
    void AssignUkuleleTabFrets();
    void ApplyEnharmonicMarks();
    void MarkTupletLines(int from, int to, uint32_t groupBit);
    void BeamTupletGroup(int from, int to, int bracket);
    // Need widths and x ranges: finished with the measure spacing.
    void ComputeBeamGeometry(const StaffLayout* settings);
    int HasMarkOverlap(int start, int width) const;
    void ApplyHeightPreset(int preset, bool found);
    int IsVoiceAllRests(const CKScorePart* part, int voice) const;
    // Respells a note written octaves away from its pitch and places it on the staff.
    void PlaceNote(int noteIndex, int octaves);
    // Placing again starts from lines without octave signs.
    void ClearOctaveSigns(int voice);
    void PlaceAutomaticOctaveSigns(int voice);
    // An octave run never begins or ends inside a figure: a beamed group or an octave leap.
    void KeepFiguresWhole(int voice);
    // Sets the run flags of a voice from its lines' shifts; a run also begins at a line marked in
    // breaks (by line index).
    void MarkOctaveRuns(int voice, const std::vector<char>& breaks);
    // After both voices have their signs: every head under an octave line takes its shift, or
    // the line gives way around it.
    void ShareOctaveLines();
    void PlaceMarkedOctaveSigns(int voice);
    void RespellShiftedLines(int voice);
    // Placing again moves notes (an octave sign dropped, a respelling): their lines' stems follow them.
    void RestemPlacedLines(int voice);
    // [first, end) of the lines of a voice that the stages work on.
    void VisibleLineRange(int voice, int* first, int* end) const;
    // Index into parts of the measure holding a tick, by the meter map.
    int PartIndexOfTick(int tick) const { return PartIndexOfPlayTick(tick); }
    // Notation pipeline: run record, grid units and note-line helpers of the early stages.
    struct StageCall {
        int step;           // step of the normal table; 0 for the edit-only stages
        const char* stage;  // function name
        int result;
    };
    // When set, every stage call of a pipeline run is appended in run order.
    std::vector<StageCall>* stageLog = nullptr;
    // Grid unit U in ticks, at least 1.
    int GridUnit() const;
    // Scale of a measure in 120-per-quarter terms (1 in every common meter).
    static int PartScale(const CKScorePart* part, int ticksPerQuarter);
    int PartScale(const CKScorePart* part) const { return PartScale(part, TicksPerQuarter()); }
    // Beat units (1/120 beat) of a measure with that scale, in ticks (rounded down).
    int BeatUnitsToTicks(int units, int scale) const;
    // Beat-unit position of an offset into a beat (rounded down).
    int TicksToBeatUnits(int ticks, int scale) const;
    // Grid snapping of a tick inside its beat, scale being PartScale of the measure: the
    // pipeline table and the editor table.
    int SnapTickToBeatGrid(int tick, int partStart, int beatTicks, int scale) const;
    int SnapTickToGrid(int tick, int partStart, int beatTicks, int scale) const;
    static int GetBeatLength(const CKScorePart* part);
    static int GetSubBeatLength(const CKScorePart* part);
    static int GetNoteLineEndBeat(const CKScoreNoteLine* line, const CKScorePart* part);
    bool SplitNoteLine(int voice, int index, int offset);
    static void LinkTiePieces(CKScoreNoteLine* first, CKScoreNoteLine* second);
    int AllowBeatSplit(const CKScorePart* part, int voice, int line, int position, int offset,
                       bool rest, int pass);
    int CountMergeableTiePieces(const CKScorePart* part, int voice, int line);
    int GetMajorityStemDirection(int voice, int firstLine, int count) const;
    // Working range: lines [LineRangeBegin, LineRangeEnd) of a voice and the last part.
    int LineRangeBegin(int voice) const;
    int LineRangeEnd(int voice) const;
    void AdjustLineRange(int voice, int delta);
    int LastWorkingPart() const;
    // Measure number of a tick by the meter map, not clamped to the part list; -1 without parts.
    int MeasureOfTick(int tick) const;
    void LendUnitToLyricLine(int voice, int line, int first, int end);
    // Notes of a line too short for the grid that no other line holds: the line stays one grid
    // unit long when there is room before the next line (true), else they join the next line's chord.
    bool KeepNotesOfShortLine(int voice, int line, int unit, std::vector<int>* holders);
    CKScoreNoteLine* CloneNoteLine(int voice, int index);
    // Where a new line at tick goes among lines [from, to) of a voice to keep tick order:
    // after the last one not later; -1 (append) when that is the end of the list.
    int TickOrderPosition(int voice, int tick, int from, int to) const;
    // Steps of the drum grouping after the lines are made.
    void DropCrowdedDrumLines();
    void PullDrumLinesToTriplets();
    void MergeEqualTickLines();

    // Track build: events, notes, measures and the marks attached to them.
    void AddEvent(int tick, int kind, int data1, int data2, int tag1, int tag2, int channel = 0);
    // Keeps at most kTextMarkBytes of the text, cut at a UTF-8 character boundary.
    void AddTextMark(int tick, const char* text);
    void BuildNotes(int transposeBy, int keySigArg, int keyModeArg);
    int ChooseClefByRange();
    void BuildParts(bool create, int transposeBy);
    void RebuildParts();
    int AttachLyrics();
    void ApplyStaffLayoutMarks();
    // Moves every note from its spelled position to its place under the track's clef.
    void ApplyClefToNotes();
    void AttachMarksToNotes();
    void ApplyTabRanges();
    void ApplyFixedPositionRanges();
    void BuildGraceNotes(int mode, int transposeBy);
    int AttachTempoMarks();
    void ApplyClefChangeMarks();
    // The source's events and marks added to this track's: CopyEventListFrom and CopyMarkListsFrom.
    void CopyEventsFrom(const CKScoreTrack* source);
    void CopyEventListFrom(const CKScoreTrack* source);
    void CopyMarkListsFrom(const CKScoreTrack* source);
    void CopyMarksFromSource();
    // Ticks scaled from 120 per quarter to this song's division.
    int ScaleTicks(int ticksAt120) const;
    // Key signature count and mode at the tick, transposed; -100/0 without a key map.
    void KeySigAt(int tick, int transposeBy, int* keySigOut, int* keyModeOut) const;
    // Staff position offset of a clef: 12 for bass, 19 for low bass.
    static int ClefPositionOffset(int clefValue);
    // A struck key's spelling, staff position and stem in the track's key at the note's tick.
    void SpellPlayedNote(CKScoreNote* note) const;

    // Drum kit.
    void MapDrumNote(int noteIndex);
    int IsDrumLayoutAt(int tick) const;
    int IsDrumKitEvent(const CKScoreEvent* event, int key) const;

    // Chord symbols and marked measure ranges.
    int AlignChordSymbols();

    // Rests, tuplets, beam groups, heads, stems and voice links.
    int CountAbsorbableRests(const CKScorePart* part, int voiceIndex, int lineIndex) const;
    bool IsRestOnlyPart(const CKScorePart* part, int voiceIndex) const;
    int DetectMeasureStartTriplet(CKScorePart* part, int voiceIndex, int first, int end);
    bool IsOnBeatBoundary(int voiceIndex, int first, int end, int span, int* outSum) const;
    int CountBeamGroup(const CKScorePart* part, int mode, int voiceIndex, int start, int end, int span,
                       int offset) const;
    // Slot [row, column] of NoteGlyphTable that the note's head uses.
    void GetNoteHeadSlot(const CKScoreNoteLine* line, const CKScoreNote* note, int* row, int* column) const;
    int GetNoteHeadGlyph(const CKScoreNoteLine* line, const CKScoreNote* note) const;
    // The widest head glyph of the line's notes (the first of equal widths).
    int GetNoteLineHeadGlyph(const CKScoreNoteLine* line, NoteItemList* font) const;
    bool HasSpecialHeadNote(const CKScoreNoteLine* line) const;
    int GetNoteLineStemDirection(const CKScoreNoteLine* line) const;
    int GetNoteLineStemEnd(const CKScoreNoteLine* line, int direction) const;
    int LinesCollide(const CKScoreNoteLine* a, const CKScoreNoteLine* b) const;
    int HasSecondInChord(const CKScoreNoteLine* line) const;
    int InSameBeat(const CKScoreNoteLine* a, const CKScoreNoteLine* b) const;
    int CompareVoiceHeight(const CKScoreNoteLine* line, int voiceIndex) const;
    void GetNoteLinePitchRange(const CKScoreNoteLine* line, int* lowest, int* highest, int* lowestEntry,
                               int* highestEntry) const;
    void GetNoteLinesPitchRange(int voiceIndex, int first, int end, int* lowest, int* highest) const;
    void GetGraceNoteRange(int first, int end, int* lowest, int* highest, bool diatonic) const;
    // 0 when a slanted beam fits (slope and offset given), 1 for a flat beam.
    int ComputeBeamSlope(const StaffLayout* page, const CKScorePart* part, int voiceIndex, int first,
                         int count, float* slope, float* offset, bool skipNoteTest) const;
    // Common stem direction and stem ends of a beam group.
    void SetBeamGroupStems(const StaffLayout* page, const CKScorePart* part, int voiceIndex, int first,
                           int count);
    void MirrorLinkedNoteLines();

    // Merged repeats and measure comparison.
    int CanJoinParts(const CKScorePart* a, const CKScorePart* b, bool exact) const;
    int CompareLyricRows(const CKScorePart* a, const CKScorePart* b) const;
    int SameChords(const CKScorePart* a, const CKScorePart* b) const;
    int SameNoteKeys(const CKScoreNoteLine* a, const CKScoreNoteLine* b) const;
    int HasLyricRowInPart(const CKScorePart* a, const CKScorePart* b,
                          const CKScoreNoteLine* line) const;
    void AdjustNoteLinesForPrint(const CKScorePart* a, const CKScorePart* b);
    // Played passes of the visible parts before visible index i.
    int CountFirstEndingParts(int i) const;

    // Grade-view lists. The section tests answer 1 only in the grade view.
    void ClearSectionLists();
    void BuildGradeLists(const int32_t* grades, int count);
    int GetSectionPart(int i) const;   // -1 without sections
    int GetSectionValue(int i) const;  // -1 without sections
    int IsSectionNoteLine(int noteIndex) const;
    int IsSectionPart(const CKScorePart* part) const;

    // Practice counters.
    int GetNoteTickRange(int* from, int* to) const;
    int CountNotesInRange(int from, int to) const;
    int CountNotesByMatch(int result) const;
    int CountHitNotes() const;
    bool IsPartWholeRest(int p) const;
    // Marks the entries of an edit line that match notes of the source track's part p.
    static void MatchEditLine(const CKBaseTrack* source, const CKBaseTrack* edit,
                              CKScoreNoteLine* line, int p);


    CKStaffModel* staff = nullptr;
    // Display settings the owning staff hands down (not owned); the defaults when unset.
    const notarix::ViewSettings* viewSettings = nullptr;
    const notarix::ViewSettings& View() const {
        return viewSettings ? *viewSettings : notarix::DefaultViewSettings();
    }
    std::vector<std::unique_ptr<CKScorePart>> parts;
    ScoreEventList events;
    std::vector<std::unique_ptr<CKScoreNote>> notes;
    std::vector<std::unique_ptr<CKScoreNoteLine>> noteLines[2];
    std::vector<std::unique_ptr<ScoreMark>> marks;
    std::vector<std::unique_ptr<ScoreMark>> markCopies;  // keep the song file's ticks
    std::vector<std::unique_ptr<TextMark>> textMarks;
    // Every press and release of the sustain pedal, in tick order, whether or not it is drawn.
    std::vector<SustainPedalChange> sustainPedal;
    std::vector<std::unique_ptr<StaffMark>> staffMarks;
    std::vector<std::unique_ptr<RangeMark>> rangeMarks;
    std::vector<std::unique_ptr<CKGraceNote>> graceNotes;
    std::vector<int32_t> visibleParts;
    std::vector<MarkerRange> markerRanges;
    int16_t lyricVerse = 0;
    int32_t printLyrics = 0;
    uint16_t firstKeyMode = 0;
    int16_t firstKeySig = 0;
    uint32_t flags = kInitialFlags;
    uint32_t voice = 0x10220;
    int32_t clef = 1;
    // A clef the host chose for this track (0: the build chooses); kept across rebuilds.
    int32_t chosenClef = 0;
    int32_t lowerClef = 4;
    int32_t clefExtra = 0;
    int32_t hasTuplets = 0;
    int32_t saveBasePositions = 1;
    uint8_t spellShift = 0;
    int32_t minKey = 0;
    int32_t maxKey = 0;
    int32_t rangeTop = 14;
    int32_t rangeBottom = -4;
    int32_t rangeCountTop = 0;
    int32_t rangeCountBottom = 0;
    int32_t rangeMode = 0;
    int32_t heightPreset = 0;
    int32_t startTempoIndex = 0;
    int32_t trackSlot = 0;
    int32_t curSystem = -1;
    uint16_t lineSpace = 10;
    int32_t height = 180;
    int32_t topMargin = 0;
    int32_t textSize = 0;
    int32_t staffHeight = 0;
    int32_t lyricFactor = 0;
    int32_t topFactor = 0;
    // Screen: room above the staff that keeps its octave lines clear of the lyrics of the staff above.
    int32_t roomAboveStaff = 0;
    float minYFactor = 0;
    int32_t spaceFactor = 0;
    int32_t visibleStart = 0;
    int32_t visibleEnd = -1;
    int32_t firstVisibleLine[2] = {0, 0};
    int32_t visibleLineCount[2] = {-1, -1};
    int32_t openMarkerKey = -1;
    int32_t transpose = 0;
    int32_t languageCode = 1;
    int32_t channel = 0;
    int32_t sourceChannel = 0;
    int32_t port = 0;
    int32_t lyricIndex = -1;
    int32_t pairMark = 0;
    std::vector<int32_t> systemStarts;
    std::vector<int32_t> systemTops;
    std::vector<float> systemHeights;
    // Print room added above each system's band for notes that rise past it.
    std::vector<int32_t> systemTopPads;
    std::vector<int32_t> gradeNotes;
    std::vector<int32_t> gradeParts;
    std::vector<int32_t> gradeValues;
    CKScoreTrack* sourceTrack = nullptr;
    // A hand of the piano part made of several of the file's tracks: shown as the piano's staff,
    // never as a track of the file.
    bool mergedHand = false;
    // A staff of a piano part: the other hand's staff, heard with this one when a performed take
    // is placed on the grid, and whether this is the left hand's.
    const CKBaseTrack* otherHand = nullptr;
    bool leftHand = false;
    int32_t shown = 0;

private:
    bool IsPrintLayout() const;
    // Markup code 0x55: the song stops extending notes over following rests.
    void KeepNotesOffRests();
    // Index into parts of the measure that holds a played tick, by the meter map.
    int PartIndexOfPlayTick(int tick) const;
    int PitchKeyOf(const CKScoreNote* note) const;
    void UpdateLineLyric(CKScoreNoteLine* line, const CKScoreNote* note) const;
    int VisiblePartCount() const { return static_cast<int>(visibleParts.size()); }
};

#endif
