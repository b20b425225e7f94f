// The score: song data, the notated tracks, the shown tracks and every display setting.
#ifndef NOTARIX_LAYOUT_MIDI_STAFF_H
#define NOTARIX_LAYOUT_MIDI_STAFF_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout/glyph_index.h"
#include "layout/track_draw_state.h"
#include "score/base_track.h"
#include "midi/midi_core.h"
#include "score/staff_model.h"
#include "score/view_settings.h"

class CMidiStream;
class CKScoreTrack;
class NoteItemList;
struct ItemBox;
struct ItemPoint;
struct PlacedRow;

// A song whose meter map holds more measures than this fails to load, and so does one whose
// tracks would hold more measures together than kMaxSongParts.
constexpr int32_t kMaxSongMeasures = NX_MAX_MEASURES;
constexpr int64_t kMaxSongParts = 200000;
class CKMngLude;
class CKMngPartLen;

// Inserts before index; an index at or past the size appends.
template <typename T>
void InsertPtrAt(std::vector<T*>& list, int index, T* pointer) {
    if (index < 0) index = 0;
    if (index >= static_cast<int>(list.size())) list.push_back(pointer);
    else list.insert(list.begin() + index, pointer);
}

struct KeyMarker {
    bool minor = false;
    int32_t original = 0;
    int32_t male = 0;
    int32_t female = 0;
};

class CKMidiStaff : public CKStaffModel {
public:
    // Voice flags.
    static constexpr uint32_t kRap1 = 0x8;
    static constexpr uint32_t kRap2 = 0x10;
    static constexpr uint32_t kRap1Copy = 0x40;
    static constexpr uint32_t kRap2Copy = 0x80;
    static constexpr uint32_t kRap2Source = 0x100000;

    CKMidiStaff();
    ~CKMidiStaff() override;
    CKMidiStaff(const CKMidiStaff&) = delete;
    CKMidiStaff& operator=(const CKMidiStaff&) = delete;

    // Settings.
    void ResetPrintStyle();
    void SetPrintFontSize(int flag, int increase2, int increase1);
    void SetPrintLayout(int viewStyle, int noteScale, int staffStyle1, int reflowFlag, int staffStyle2, int noRangeSplit);
    // Print pages start at the print top margin; page one's song header then lowers its systems.
    void ResetPrintOrigin();
    void SetStyleOptions(int viewStyle, int noteScale, int balanceNote, int staffStyle1, int staffStyle2);
    int Unload();
    int DeleteTracks();
    // Track language code of a language id.
    static int LanguageTrackCode(int languageId);
    void ApplyLanguageToTracks();

    // Loading from a stream needs the import pipe.
    int RebuildTracks(int mode, int transpose, int chordTranspose, int keySig, int keyMode,
                      int partSelector, int lyricGroup, int chordFlag);
    int UpdateTabTrack();
    // One track's notes and notation again, as the rebuild of every track does.
    void RebuildTrack(CKScoreTrack* track, int transpose, int keySig, int keyMode, int lyricGroup);

    // Points the staff and every track it holds at the settings.
    void UseViewSettings(const notarix::ViewSettings* settings);

    // Tracks and visibility.
    CKScoreTrack* TrackAt(int i) const;
    // The index of one of the tracks; -1 for none.
    int PlaceOf(const CKScoreTrack* track) const;
    CKScoreTrack* FirstRapTrack() const;
    int SetVisibleTracks(const int* indices, int count);
    int ShowTrack(int i);
    int SelectDefaultTracks();
    int VisibleTrackCount(bool pairedHalf) const override;
    // Also remembers the first two shown tracks as the current tracks.
    CKScoreTrack* VisibleTrack(int i) const override;
    const TickSpacing* Spacing() const override;
    bool HasRap2Source() const;
    bool IsLargeCourseLayout() const;
    CKMngLude* GetLudeManager();
    int ArrangeGradeView(void* lists, int* result);
    // Hands count per-note grades to every shown track's grade lists.
    void CollectGradeParts(int count, const int32_t* grades);

    // Notation font.
    int LoadMusicFont();
    int FreeMusicFontNames();

    // Title lines and lude marks.
    static void SplitTitleLines(const char* title, std::vector<std::string>* outLines);
    int AddLudeMarks();

    // Systems and pages. LayoutPages and ArrangeMeasures run their parts of the layout list
    // (layout/stage_orders.cpp); the steps below are its rows.
    int LayoutPages(int courses, int lineSpaceHint, int keepFonts, int fixedCourses);
    // Many or few courses and the page edges; true for many.
    bool SetCourseSize(int courses);
    // The screen or print style, margins and font handles into the layout.
    void CopyViewStyle(int keepFonts);
    // Grade view: one course at the hinted line space; false when it was one.
    bool SizeGradeView(int lineSpaceHint);
    // Screen with a fixed course count: the courses on a page; false when no track is shown.
    bool CountCourses(int courses, int fixedCourses, bool many, int* courseCount);
    // The line space for the course count and every size that follows from it.
    void SizeLineSpace(int courseCount, bool many);
    // Screen: the systems centred in the view.
    void CentreSystems();
    // Every font slot an arrangement needs has a handle.
    bool HasLayoutFonts() const;
    // Measure count, system count and the size of the laid-out staff.
    void SumPageSize();
    void SizeMetrics(int lineSpace, bool many);
    // Paired record staves (overwrite play) are the second half of the shown tracks, each
    // below the score staff it records. While hidden they take no room on the page.
    bool RecordStavesHidden() const;
    bool RecordStavesShownPaired() const;
    // Shown staves that take room in a system.
    int StavesTakingRoom() const;
    // Line rows a shown track takes on the screen page.
    int RowsOnPage(int shownIndex) const;
    // Courses a screen page holds at least: one when a course holds record staves too.
    int FewestCourses() const;
    void ComputeTrackHeights(int s);
    // Screen: whether a shown track needs another height than the last sizing gave it to keep
    // its lyrics below its octave lines, as after its notes were written in another key.
    bool LyricRoomUnderOctaveLinesChanged() const;
    // Screen: whether a shown staff takes other rows than the last sizing gave it, as after its
    // notes were written in another key and chose another staff height.
    bool StaffRowsChanged() const;
    void SumSystemHeight();
    void ShrinkLineSpace(int s, bool many);
    int ArrangeMeasures(void* lists);
    void ResetLayout();
    void ApplyColours();
    float SizeRatio(int size) const;

    // Pages. Font arguments are slots of the layout's fonts.
    // Measure index of a time through the tempo and meter maps; -1 when there is none.
    int MeasureOfTime(int time) const;
    int FindPage(int time);
    void SetPagePartRange(int time, ItemBox* rect);
    int DrawPage(int time, NoteItemList* pageList, NoteItemList* wipeList, NoteItemList* thirdList,
                 ItemBox* outRect);
    // A placed screen row's tracks and their bracket; the list takes the font slot.
    void DrawScreenRow(NoteItemList* list, NoteItemList* labelList, const PlacedRow& row, int fontSlot);
    void DrawGradePage(NoteItemList* list, int time, int row, int width);
    void DrawRecordTracks(NoteItemList* list, int firstPart, int lastPart, int time);
    void PartsInRect(const ItemBox& rect, int* outFirst, int* outCount);
    void DrawPrintPage(NoteItemList* listA, NoteItemList* listB, int fontSlot, const ItemBox* rect);
    void ClockToPos(int clock, ItemPoint* out);
    void TimeToPos(int timeMs, ItemPoint* out);
    // What joins the shown staves left of a system (the system starting at firstPart): by
    // default one bracket over all of them; with named staves a brace over each piano pair,
    // and before the first system the staff names.
    void DrawSystemBracket(NoteItemList* list, int system, int firstPart, int fontSlot);
    // Room the staff names take before the first system; 0 without named staves.
    int StaffNameRoom() const;
    // What drawing keeps of a track between draws: made on first use, dropped with the tracks.
    TrackDrawState& DrawStateOf(const CKScoreTrack& track);
    void ForgetDrawStates();

    // Loading: 1 on success; a failed load leaves no song data and no tracks.
    int LoadMidiStream(const CMidiStream* stream);
    // The same from a host event list; without its division or lists it answers 0 and keeps
    // the loaded song.
    int LoadEventList(const MidiEventLists* source);
    // The staff's octave-range setting on a track with notes.
    void ApplyOctaveRange(CKScoreTrack* track) const;
    bool MarkDrumTracks(bool mark);
    bool MarkLowBassTracks(bool mark);
    bool PairDrumTracks();
    void DeriveTrackCopies(uint32_t voiceMask);
    // The piano part, the one choice of a song's two hands. In a song of no song-file convention,
    // of its keyboard tracks doublings are left out, a track of both hands is split at middle C
    // (its notes below move to a new track right after it) and several tracks of one hand join
    // on a new track (mergedHand) at the end; without a keyboard track, the only pitched track is
    // split when it holds both hands. A song file's piano part is a keyboard track named for the
    // right hand and one named for the left, as they are; a kept practice run has its reference
    // tracks (one hand's and the other hand's kept beside it) heard as one keyboard's hands. True
    // when it found a piano part.
    bool FindPianoPart();
    struct PianoPart {
        CKScoreTrack* upper = nullptr;  // the right hand's track, or none
        CKScoreTrack* lower = nullptr;  // the left hand's
        // Where the file names both hands: the named file tracks whose channels play them.
        CKScoreTrack* rightNamed = nullptr;
        CKScoreTrack* leftNamed = nullptr;
    };
    PianoPart pianoPart;
    // The derived copies (the RAP1 copy with its two tab tracks, the RAP2 copy) get their load
    // build when first shown or asked for, with the same result as a build during the load;
    // buildCopiesOnLoad (or stage logs) builds them during the load.
    bool buildCopiesOnLoad = false;
    bool IsWaitingCopy(const CKScoreTrack* track) const;
    // Builds the track if it is a copy that still waits.
    void BuildWaitingCopy(const CKScoreTrack* track);
    void BuildWaitingCopies();
    // The lyric layers the waiting copies attach with: those of the load, before romanization.
    void KeepCopyLyricLayers();
    // Either load once its song data is made: the tracks, the song length and the build.
    int LoadSongData(std::unique_ptr<ScoreData> song, const std::function<bool()>& readTracks);
    // The import pipe over the stream's tracks (or the two host lists) into tracks owned by this
    // staff; sets tracksRead on success. False without song data or when a track fails.
    bool ReadStream(const CMidiStream* stream);
    bool ReadEventList(const MidiEventPtrList* lists);
    // Song end and last-event ticks from the tracks' event ranges; 0 without tracks.
    int UpdateSongLength();

    int32_t buildMode = 0;
    // The tracks of what was played in a kept practice run, in the loaded file.
    int32_t playedTrackCount = 0;
    // When set, the load records every track's pipeline stage calls here, by track index.
    std::vector<std::vector<CKBaseTrack::StageCall>>* stageLogs = nullptr;
    uint32_t displayColour1 = 0x000000;
    uint32_t displayColour2 = 0x0000FF;
    uint32_t fixedColour1 = 0xA0A0A0;
    uint32_t fixedColour2 = 0x3C3C3C;
    uint32_t fixedColour3 = 0;
    uint32_t fixedColour4 = 0;
    uint32_t displayColour4 = 0x0000FF;
    int32_t displayMetrics[kDisplayMetricCount] = {};
    int32_t printStyle[kPrintStyleCount] = {};
    PrintFontSetting printFont1;
    PrintFontSetting printFont2;
    int32_t printFontFlag = 1;
    int32_t printFontReserved = 1;
    int32_t styleOptions[StyleOption::Count] = {0, 0, 0, 0, 0};
    MusicFontNames musicFont;
    int32_t centreOffset = 0;
    int32_t octaveRangeMode = 1;
    int32_t octaveRangeTop = 20;
    int32_t octaveRangeBottom = -10;
    std::unique_ptr<CKMngPartLen> partLen;
    int32_t staffViewMode = -1;
    // How the shown staves join; showing other tracks resets it to one bracket over all.
    struct StaffJoins {
        bool named = false;             // each staff stands alone, named before the first system
        std::vector<int> bracedPairs;   // shown index of the upper staff of each braced pair
    };
    StaffJoins staffJoins;
    int32_t rtPlayerMode = 0;
    int32_t layoutRestore[4] = {0, 0, 0, 0};
    uint32_t displayColour3 = 0x464691;
    int32_t scaledBase1 = 0;
    int32_t scaledBase2 = 0;
    uint32_t displayColour5 = 0x007D3F;
    uint32_t displayColour6 = 0x0000FF;
    uint32_t fixedColour5 = 0xFF0000;
    int32_t scaledFlag = 0;
    int32_t scaledBase3 = 10;
    int32_t headerValue1 = 0;
    int32_t headerValue2 = 0;
    int32_t recordTrackCount = 0;
    float lyricSizeRate = 1.0f;
    float chordSizeRate = 1.0f;
    int32_t baseDenominator = 0;
    int32_t capo = 0;
    int32_t overwritePlay = 0;

    // Which measures a relayout shows, set by the engine before it: the print range (ms; an end
    // below 0 runs to the song end; printStyle entry 3 turns the split off) and the bar-mark
    // groups the grade view keeps (bit 0x1 group A to 0x10 group E; 0 keeps every measure).
    int32_t printRangeStart = 0;
    int32_t printRangeEnd = -1;
    uint32_t gradeMarkGroups = 0;

    // Key words of the loaded song as the engine hands them over after a plain load.
    int32_t keyMode = 0;  // 0 major, else minor
    int32_t songKey = 0;  // sharps positive, flats negative

    // Highlight of the rap chord: the chord-list index that belongs to a time on the first
    // RAP1 track; -1 when no chord holds the time or there is no RAP1 track.
    int RapTrackWipe(int timeMs) const;

private:
    void MarkAllNotShown();
    void DrawBrace(NoteItemList* list, int system, int firstPart, int upper, int lower, int fontSlot);
    void DrawStaffNames(NoteItemList* list, int system, int fontSlot);
    // Empties the current-track slots that hold one of this staff's tracks.
    void ForgetCurrentTracks();
    // A waiting copy's events from its source, then its load build.
    void BuildCopy(CKScoreTrack& copy);
    // Sizes everything for one line space; false when the page asks for a smaller one.
    bool FitLineSpace(int lineSpace, bool many);

    // Screen height each shown track took to keep its lyrics below its octave lines at the
    // last sizing; 0 where none was needed.
    std::vector<int> lyricRoomUnderOctaveLines_;
    // Rows each shown track took at the last screen sizing.
    std::vector<int> rowsAtSizing_;
    std::unordered_map<const CKScoreTrack*, TrackDrawState> drawStates_;
    std::vector<CKScoreTrack*> waitingCopies_;
    std::vector<int> copyLyricLayers_;
};

#endif
