// The one engine object behind the C interface, and the process-wide pointer to it.
#ifndef NOTARIX_ENGINE_NOTARIX_ENGINE_H
#define NOTARIX_ENGINE_NOTARIX_ENGINE_H

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layout/glyph_index.h"
#include "engine/midi_editor.h"
#include "engine/note_input.h"
#include "engine/piano_staves.h"
#include "engine/relayout.h"
#include "layout/note_item_list.h"
#include "midi/sync.h"
#include "midi/thread.h"
#include "notarix.h"

class CMidiStreamEx;
class CMidiTrack;
namespace notarix {
struct AreaWriter;
}

// One MIDI port and channel as the channel analysis sees it.
struct ChannelRecord {
    int32_t state = 0;  // 0 free, 1 melody, 2 second role, 3 used by a track
    int32_t program = -2;
    int32_t bank = -2;
    std::string name;
    int32_t reserved[2] = {0, 0};
    int32_t slots[3] = {-2, -2, -2};
    std::string slotNames[3];
    int32_t slotShown[3] = {0, 0, 0};
};

constexpr int kChannelRecordCount = 128 * 16;

// Where a role sits: port, channel and track slot; -2 each when absent.
struct ChannelRole {
    int32_t port = -2;
    int32_t channel = -2;
    int32_t slot = -2;
};

struct SongInfoRecord {
    int16_t zero = 0;
    int16_t maleDelta = 0;
    int16_t femaleDelta = 0;
    int16_t mode = 0;
    int16_t songKey = 0;
    int32_t saxMode0 = 0;
    int32_t octave0 = 0;
    int16_t songKey2 = 0;
    int32_t saxMode1 = 0;
    int32_t octave1 = 0;
    int16_t tone0 = 0;
    int16_t tone1 = 0;
    int32_t mainTempo = 100;
    int32_t reserved3 = 0;
    ChannelRole melody{0, 0, 0};
    int32_t track0x40 = -2;
    ChannelRole second{0, 2, 0};
    int32_t track0x80 = -2;
    ChannelRole drum{0, 9, 0};
    ChannelRole altStaff{0, 1, 0};
    ChannelRole guitarTab{0, 0, 0};
    ChannelRole ukuleleTab{0, 0, 0};
    int32_t track0x40000 = -2;
};

// Key words of the song: mode (0 major), key signatures, and semitone steps from the song's tonic.
struct KeyInfo {
    int32_t mode = 0;
    int32_t songKey = 0;
    int32_t maleKey = -5;
    int32_t femaleKey = 5;
    int32_t maleDelta = -5;
    int32_t femaleDelta = 5;
};

struct ManualKeys {
    int32_t mode = -1;
    int32_t songKey = -10;
    int32_t maleKey = -10;
    int32_t femaleKey = -10;
};

// Display settings of the view; defaults as a new engine has them.
struct ViewSettings {
    bool saxChordFollow = true;
    bool balanceNote = false;
    int32_t viewStyle = 0;
    int32_t noteScaleType = 1;
    bool show8va = true;
    int32_t staffStyle1 = 1;
    int32_t staffStyle2 = 0;
    int32_t printValues[4] = {0, 1, 1, 0};
    int32_t transposeWord = 0;
};

class CNotarix {
public:
    CNotarix();
    virtual ~CNotarix();
    CNotarix(const CNotarix&) = delete;
    CNotarix& operator=(const CNotarix&) = delete;

    bool HasStaff() const { return staff_ != nullptr; }
    bool IsSongLoaded() const { return staff_ != nullptr && songLoaded_ != 0; }
    bool IsMusicFontReady() const { return musicFontReady_ != 0; }
    CKMidiEditor* Staff() const { return staff_.get(); }
    ISync& ManagerLock() { return managerLock_; }
    const MusicFontNames& MusicFont() const { return staff_->musicFont; }

    // Song loading.
    int SetMidiFile(const char16_t* path, int loadMode, bool withRecordTracks, int rapTrack);
    bool HasRapTrack(const char16_t* path, int loadMode);
    int SetMidiStream(CMidiStreamEx* stream, bool withRecordTracks, int rapTrack);
    // A host-given song (MidiEventListInfo with count events): 1 when built, 0 for a bad list
    // (the loaded song stays) or a failed build. Shows the staff's default tracks.
    int SetMidiEventList(const void* eventList, int count);
    // Builds the derived copies that wait for their first showing.
    void BuildWaitingCopies();
    // Why the last load failed, and its text; NX_LOAD_OK and "" after one that succeeded.
    const LoadProblem& LastLoadProblem() const { return loadProblem_; }
    const std::string& LastLoadProblemText() const { return loadProblemText_; }
    // What the last file read kept of a damaged file; not damaged after any other load.
    const LoadDamage& LastLoadDamage() const { return loadDamage_; }
    // Writes the last file read as it was read, in whole chunks, its header naming the tracks
    // read. False when no file was read or the write failed.
    bool WriteReadSong(const char16_t* path);
    int HasRap1Track() const { return hasRap1_; }
    // The rap track: the first RAP1-role track for -1, else the first track on that channel
    // when the channel is below the track count. 1 when found.
    int FindRap1Track(int channel);
    const CKScoreTrack* Rap1Track() const { return rap1Track_; }
    bool IsEtudeMIDI() const { return etudeCount_ > 0; }
    const CMidiStreamEx* Stream() const { return stream_.get(); }
    CMidiStreamEx* Stream() { return stream_.get(); }

    // Key information.
    void ComputeKeyInfo();
    void SetBalanceKeyManual(int mode, int songKey, int maleKey, int femaleKey);
    const KeyInfo& Keys() const { return keys_; }

    // Channel analysis.
    void ResetChannelTables();
    // Sizes the channel tables when they are not made yet.
    void MakeChannelTables();
    int AnalyzeChannels();
    // A plain file: the import found none of the song-file conventions (ScoreData::songConventions).
    bool FollowsNoSongConventions() const;
    const SongInfoRecord& SongInfo() const { return songInfoRef_; }
    // A free record for an index outside the tables or before they are made.
    const ChannelRecord& ChannelRef(int index) const;
    void SetMelodyChannelManual(int channel) { manualMelodyChannel_ = channel; }

    // Chord lines: one per mode-0 lyric line, holding chord-symbol text.
    void BuildChordLines(const CMidiStreamEx* stream);
    LyricLineInfo** ChordLines(int* count);

    // Lyric queries of the interface.
    LyricLineInfo** GetLyricInfos(int* count, int mode);
    int GetLyricCount(int mode);
    int GetLyricLine(int index, LyricLineInfo* out, int mode);

    // Shows the tracks of a staff view mode; 1, or -1 without a song or with nothing to show.
    int ApplyStaffViewMode(int mode, bool reset);
    // The mode a view mode stands for with this song: mode 3 of a song that follows none of the
    // song-file conventions (and has no melody channel named by the user) is its piano staves.
    int ViewModeForSong(int mode) const;
    // The staff of the shown tracks at index: its clef kind (NX_GetShownStaff), -1 without one.
    int ShownStaff(int index, char* name, int nameSize) const;
    int AppliedViewMode() const { return appliedViewMode_; }

    // Print mode: the song laid out on A4 pages, one page at a time into the page list.
    int BeginPrinting(int mode, int style, int style2, int staffStyle1, int staffStyle2, int flag6, int value7);
    int UpdatePrintPage(int page);
    void EndPrinting();
    bool IsPrinting() const { return staff_ && staff_->layout.IsPrint(); }
    int PrintPageCount() const { return static_cast<int>(printPageStarts_.size()); }
    const NoteItemList& PrintPageList() const { return pageList_; }

    // Transposition of the shown song: the setters of the interface, each under the manager lock.
    bool SetSaxTranspose(int mode, int part);
    bool SetOctaveTranspose(int direction, int part);
    bool SetCapoTranspose(int capo);
    // Tone of part 0 and 1 (part -1), of part 0 or of part 1: the new key signature of the part.
    int SetTranspose(int semitones, int part);
    void SetSaxChordsFollow(bool on);
    // The rebuilds alone, for the display setters that re-apply a transposition: 1 applied, 0
    // failed; the octave one answers -1 without a song and keeps the octave for a direction
    // other than 0 (up) and 1 (down); the tone one answers the part's key, -100 without a song.
    int ApplySaxTranspose(int mode, int part);
    int ApplyOctaveTranspose(int direction, int part);
    int ApplyToneTranspose(int semitones, int part);
    int ApplyCapoTranspose(int capo);
    int StoredTone() const { return storedTone_; }
    const SongInfoRecord& LiveSongInfo() const { return songInfo_; }
    // Ends every held live note at the current clock while the recorder runs.
    void CloseHeldNotes();
    // Rebuilds the etude record tracks of an etude song after a transposition.
    void RetransposeTracks();

    int32_t staffViewMode = 3;
    std::atomic<int32_t> realTimeEditMode{0};
    int32_t staffBaseDenom = 0;

    // Live recording into record tracks, its evaluation and its practice file.
    // runThread false: note input opens without the thread (cycles are then run by the caller).
    int StartRecording(bool keepTrack, int division, bool runThread = true);
    void StopRecording();
    int CreateRecordTrack(int division);
    // Empties the input log and every hand's note state; the clock is left as it is.
    void ResetNoteInput();
    void OnNoteEvent(int hand, int key, bool on, int32_t timeMs);
    void FinishRecordTrack(int hand, int key);
    bool RenderPageWithRecordTracks(bool full);
    // One recorder cycle; the thread runs it every 100 ms.
    void RunRecorderCycle();
    static int RecorderThreadProc(CNotarix* engine);
    int32_t CurClock() const { return curClock_.load(); }
    bool IsRecording() const { return !rtStop_.load(); }
    // Song time the recorder and the record-track page follow (ms).
    int32_t SongTime() const { return currentTime_; }
    void SetSongTime(int32_t ms) { currentTime_ = ms; }
    CKScoreTrack* RecordTrack(int hand) const { return hand == 0 || hand == 1 ? rtTracks_[hand] : nullptr; }
    const std::vector<RtInputEvent>& InputLog() const { return noteInput_.log; }
    float EvaluateRtScore(int* total, int* correct);
    float EvaluateRtScore1(int* total, int* correct, int* wrongPitch, int* wrongRhythm);
    bool SaveNewTrackToMIDI(const char16_t* path, bool variant);
    EtudeNoteInfo* GetEtudeNotes(int rate, int* count);
    void SetRtEditMethod(bool method);
    void ReplayRecordedEvents(int trackIndex, const CMidiTrack* source, bool direct);
    void RebuildRecordNotes(CKScoreTrack* source, int trackIndex);
    // Record tracks under the shown tracks for the hands of the edit mode (for an etude song
    // filled from its played tracks).
    void AddRecordTracksForHands(const CMidiStreamEx* stream);

    bool rtEditMethod = false;
    std::atomic<bool> useQuantizing{true};
    std::atomic<int32_t> splitKey{60};
    std::atomic<int32_t> overwritePlayState{0};

private:
    // fileTitle: the title of a file that follows none of the song-file conventions and names
    // no title of its own (its file name without the extension); empty when loading a stream.
    int BuildScore(const CMidiStreamEx* stream, bool withRecordTracks, int rapTrack, const std::string& fileTitle);
    // Drops what the engine keeps of the loaded song's tracks before the staff loads another.
    void ForgetSongTracks();
    // Layout of the loaded song for the current view size; comes with the relayout.
    void RelayoutAfterLoad();
    void FreeStream();
    // Drops the current stream and, when the file opens, reads it into a new one (the stream's
    // own result is not checked). False when the file cannot be opened.
    bool ReplaceStreamFromFile(const char16_t* path, int loadMode);
    void SetLoadProblem(const LoadProblem& problem);
    // After a staff load that failed: the staff's reason, or the damaged chunk of the stream
    // when the staff has none more precise.
    void SetFailedLoadProblem(const CMidiStream* stream);

    // The record is packed; its int fields are read in place, so keep it int-aligned.
    alignas(4) WipeAreaTable wipeAreas_{};
    std::unique_ptr<CKMidiEditor> staff_;
    Sync::CriticalSection managerLock_;
    NoteItemList pageList_;
    NoteItemList wipeList_;
    NoteItemList thirdList_;
    bool screenLayoutsWait_ = false;
    struct ScreenLayoutAsked {
        int width;
        int height;
        int lineSpaceHint;
    };
    std::optional<ScreenLayoutAsked> waitingScreenLayout_;
    int32_t viewWidth_ = 1024;
    int32_t viewHeight_ = 720;
    int32_t currentTime_ = 0;
    int32_t musicFontReady_ = 0;
    std::unique_ptr<CMidiStreamEx> stream_;
    int32_t songLoaded_ = 0;
    LoadProblem loadProblem_;
    std::string loadProblemText_;
    LoadDamage loadDamage_;
    KeyInfo keys_;
    SongInfoRecord songInfo_;
    SongInfoRecord songInfoRef_;
    std::vector<ChannelRecord> channels_;
    std::vector<ChannelRecord> channelsRef_;
    std::vector<std::unique_ptr<LyricLineInfo>> chordLines_;
    std::vector<LyricLineInfo*> chordLinePtrs_;
    int32_t etudeCount_ = 0;
    int32_t hasRap1_ = 0;
    CKScoreTrack* rap1Track_ = nullptr;
    int32_t appliedViewMode_ = 3;
    notarix::StaffPlan pianoStaves_;  // chosen by the channel analysis
    int ApplyStaffPlan(int mode, bool reset);
    // Clefs chosen for tracks[0..count) (0: the track's own); every other track takes its own
    // again, so that no choice outlives the view that made it. Each track whose clef changes is
    // rebuilt.
    void GiveClefs(const int* tracks, const int* clefs, int count);
    // A staff shown alone takes the clef its notes moved by semitones take; a piano's two staves
    // keep theirs.
    void ReclefLoneStaff(int semitones);
    // Shows tracks[0..count) top to bottom; the top one carries the song's chord symbols.
    void ShowTrackList(const int* tracks, int count);
    // In the views of every track each staff stands alone with its name, and a brace joins the
    // two staves of a piano; other views keep one bracket over all staves.
    void JoinShownStaves();
    int32_t manualMelodyChannel_ = -1;
    ManualKeys manualKeys_;

    // Print mode.
    void AddPrintFooter(int page);
    bool RestoreShownTracks();
    int32_t printValues_[7] = {0, 0, 0, 0, 0, 0, 0};
    int32_t savedRecordTrackCount_ = 0;
    int32_t savedOverwritePlay_ = 0;
    bool printSaved_ = false;
    // The screen's shown tracks and view modes, shown again when the print ends.
    std::vector<int> savedShownTracks_;
    int32_t savedAppliedViewMode_ = 3;
    int32_t savedStaffViewMode_ = -1;
    FontHolder printFooterFont_;
    std::vector<int32_t> printPageStarts_;
    std::vector<int32_t> printPageHeights_;
    int32_t savedViewSize_[2] = {0, 0};
    bool autoCoursesWereOn_ = false;

    // Transposition.
    int32_t storedTone_ = 0;
    // View settings, relayout, time following, measure records and note lists.
public:
    ViewSettings viewSettings;
    void SetDefaultViewSettings();
    // Gives the staff the five style options of the view settings.
    void ApplyStyleOptions();
    // Relayout for a view size and render; nothing without a song. The hint sets the grade
    // view's line space.
    void Relayout(int width, int height, int lineSpaceHint = 0);
    // While screen layouts wait, a screen relayout only remembers what it was asked: a print job
    // that lays the song out on pages by itself skips them. Ending the wait runs the last one.
    void WaitScreenLayouts(bool wait);
    // Relayout for the staff's current page size.
    void RelayoutForPageSize();
    // Relayout after a load: view state reset, maximum staff size, the engine's view size.
    void RelayoutWithViewSize();
    int ResizeStaff(int width, int height);
    int ViewWidth() const { return viewWidth_; }
    int ViewHeight() const { return viewHeight_; }
    bool SetStaffViewMode(int mode, bool relayout);
    // Shows the given tracks top to bottom with the given clefs (0 keeps a track's own; with
    // clefs, every track not given takes its own) and relayouts; count, or -1 when an index or a
    // clef is bad.
    int ShowTracks(const int* tracks, const int* clefs, int count);
    void SetMaxStaffSize(int width, int height) { maxStaffWidth_ = width; maxStaffHeight_ = height; }
    void SetMaxHeight(int height);
    void SetAutoCourseCnt(bool on);
    void SetFixedCourseCntMode(int mode, int count);
    void SetStaffBaseDenom(int denom);
    void SetPianoMode(int mode);
    bool PianoMode() const { return pianoMode_ != 0; }
    void SetIncreaseFinger(int steps) { increaseFinger_ = steps; }
    void SetIncreaseDynMark(int steps) { increaseDyn_ = steps; }
    void SetIncreaseInfo(int steps) { increaseInfo_ = steps; }
    void ShowAllPartNo(int on);
    int IsAllPartNoVisible() const { return showAllPartNo_; }
    size_t FontCacheSize() const { return fontCache_.Size(); }
    void Set8vaShow(bool on);
    void SetTabFret(int value);
    void SetBallanceNote(bool on);
    void SetNoteScaleType(int type);
    void SetViewStyle(int style);
    void SetStaffStyle(int first, int second);
    void SetHymnInfo(int first, int second, int third);
    // The grade strip of the first shown track with the sections of the given per-note grades
    // (one per note of that track); no grades keep the grades the track holds. The shown
    // tracks are given back afterwards.
    int SetGradeViewMode(int* width, const int32_t* grades, int count, int spacing);
    void GetGradePartInfos(int* measures, int* values, int max) const;
    // Rearranges the measures horizontally and marks the page dirty.
    void RearrangeMeasures();
    // Re-applies the tone transposition of both parts after a display change; comes with the
    // transposition work.
    void ReapplyToneTranspose();
    // Rebuilds part 0, and part 1 unless it shows a tablature, with their octave shift after a
    // hymn-layout change; comes with the transposition work.
    void RebuildHymnParts();

    // Time following and pages.
    int UpdateTime(int timeMs, int* x, int* y);
    int RenderPage(int timeMs);
    int PageRecordCount(int list);
    void CopyNoteItems(int index, NoteItem* out, int list);
    void GetPageInfo(PageInfo* out);
    void GetFontInfo(FontInfo* out);
    void TimeToPos(int timeMs, int* x, int* y);
    void ClockToPos(int clock, int* x, int* y);
    int TimeToPartNo(int timeMs) const;
    // Key signature and minor flag of the top staff's measure at the time.
    bool ShownKeySignatureAt(int timeMs, int* key, int* minor);
    int TrackPosY(uint32_t voiceMask, int* channel);
    WipeAreaTable* ComputeWipeAreas(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes);
    const int* PlayNoteList(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes);
    int* GradeDrawingObjects(int x, int width, int* count);
    // The record-track page update of time following; the recorder work replaces its body.
    int UpdateRecordTrackPage(int timeMs, bool full);

    // Measures, times and sections.
    int PartCount() const;
    int MeasureAtTime(int timeMs) const;
    int TotalTime() const;
    int TimeToClock(int timeMs) const;
    int ClockToTime(int tick) const;
    int MoveOnePart(int timeMs, bool next) const;
    int TimeOfPart(int measure) const;
    int VisiblePartCount();
    int SetLudeInfo(const LudeInfoList* list);
    bool GetLudeTimePos(int type, int* start, int* end) const;
    int GetSkipInterludeTimePos(int timeMs) const;
    void BuildPartInfos();
    ScorePartInfo* PartInfos(int* count);
    NoteTimeInfo* GetRap1Notes(int* count);
    NoteTimeInfo* GetNormalTrackNotes(int track, int* count);
    // The track whose notes a hand lights on the keyboard: 0 the right hand, 1 the left.
    const CKScoreTrack* HandTrack(int hand) const;
    int GetRapStartTime() const;
    void FreeNoteLists();

private:
    WipeAreaTable* FillWipeAreas(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes);
    // The rap-chord area at a tick; false when the chord or its measure cannot be found.
    bool AddRapChordArea(int timeMs, notarix::AreaWriter& areas);
    // The area of the syllable a sounding line sings, one per page line when it runs over several.
    void AddLyricArea(const CKScoreTrack& track, int voice, int index, notarix::AreaWriter& areas);
    // The position of a time or clock through the staff, limited to the drawing extent; the
    // stored pair for a negative value.
    void PositionOf(int value, void (CKMidiStaff::*toPos)(int, ItemPoint*), int* x, int* y);
    int32_t drawExtent_[2] = {0, 0};
    notarix::FontCache fontCache_;
    // Read by the record counts without the manager lock.
    std::atomic<int32_t> pageDirty_{1};
    int32_t currentSystem_ = -1;
    int32_t maxStaffWidth_ = 1262;
    int32_t maxStaffHeight_ = 695;
    std::vector<int32_t> gradeMeasures_;
    std::vector<int32_t> gradeValues_;
    std::vector<ScorePartInfo> partInfos_;
    std::vector<std::vector<int32_t>> partTempoOffsets_;
    std::vector<NoteTimeInfo> rap1Notes_;
    bool rap1NotesBuilt_ = false;
    std::vector<NoteTimeInfo> handNotes_[2];
    bool handNotesBuilt_[2] = {false, false};
    int32_t fixedCourseMode_ = 0;
    int32_t fixedCourseCount_ = 2;
    int32_t autoCourseCount_ = 0;
    uint8_t pianoMode_ = 0;
    int32_t increaseFinger_ = 0;
    int32_t increaseDyn_ = 0;
    int32_t increaseInfo_ = 0;
    int32_t negativePos_[2] = {0, 0};
    int32_t showAllPartNo_ = 0;

    // Live recording.
    void ClearRecordTrackSlots();
    void AddPracticeRecordTracks(const CMidiStreamEx* stream);
    void FillEtudePairs(const CMidiStreamEx* stream);
    // Clears the k-th etude pair and fills it again from the played track.
    void RefillEtudePair(int k, const CMidiTrack* played);
    int FindRecordTrackIndex(int hand, bool etudePairs) const;
    int ReferenceTrackIndex(int hand, int recordIndex) const;
    // The hand a note event goes to, 2 for both hands, -1 none.
    int MapHand(int hand, int key, bool on, int32_t timeMs, bool replay);
    // The hand whose reference track has a note of the key within the match tolerance of the
    // time, the nearer one when both have, 2 when both have it at the same tick; -1 when neither has.
    int HandExpectingKey(int key, int32_t timeMs);
    // A note event of one hand (0 or 1) into its record track; the manager lock is held.
    void HandNoteEvent(int hand, int key, bool on, int32_t timeMs);
    float SplitKeyAt(int32_t timeMs);
    int ReferenceKeyEdge(int hand, int32_t timeMs);
    void CommitNoteOff(int hand, int key, int32_t clock, int trackIndex, int referenceIndex, int32_t releaseClock);
    void GrowHeldNotes(int hand, int trackIndex, int referenceIndex, int32_t clock);
    // Adds the hand's note of the key (from pending slot 0) or grows it, up to the clock; false
    // when the added note is no longer in the track.
    bool RecordNoteUpTo(int hand, int key, int trackIndex, int referenceIndex, int32_t clock);
    void AddNoteEvents(NoteInputSlot& slot, int trackIndex, int noteIndex, int key, int32_t fallbackEnd);
    void ForgetReferenceNotes();
    void StopRecorderAndWait();
    void SleepUntilNextCycle(int64_t elapsedMs);

    std::atomic<bool> rtStop_{true};
    std::atomic<int32_t> curClock_{-1};
    std::unique_ptr<Vantil::Thread> recorderThread_;
    std::mutex recorderWakeMutex_;
    std::condition_variable recorderWake_;
    NoteInputState noteInput_;
    CKScoreTrack* rtTracks_[2] = {nullptr, nullptr};
    CKScoreTrack* etudePairs_[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    std::vector<EtudeNoteInfo> etudeNotes_;
};

namespace notarix {

// Appends chord text to a chord line from unit `used` on, every unit timed at `time`; keeps at
// most 255 units and never half a surrogate pair. Returns the units now used.
int AppendChordText(LyricLineInfo* line, int used, const std::u16string& text, int32_t time);

// The engine of this process, or null.
CNotarix* Engine();
void SetEngine(CNotarix* engine);

// Guards of the interface: the engine with its staff, and that with a song loaded. Pages*
// serve calls that only choose, lay out, draw or time the shown tracks; the others first build
// the derived copies still waiting, so that whatever they read or change, a copy is built as
// the load would have built it.
inline CNotarix* PagesEngineWithStaff() {
    CNotarix* e = Engine();
    return e != nullptr && e->HasStaff() ? e : nullptr;
}
inline CNotarix* PagesEngineWithSong() {
    CNotarix* e = Engine();
    return e != nullptr && e->IsSongLoaded() ? e : nullptr;
}
inline CNotarix* EngineWithStaff() {
    CNotarix* e = PagesEngineWithStaff();
    if (e != nullptr) e->BuildWaitingCopies();
    return e;
}
inline CNotarix* EngineWithSong() {
    CNotarix* e = PagesEngineWithSong();
    if (e != nullptr) e->BuildWaitingCopies();
    return e;
}

}  // namespace notarix

#endif
