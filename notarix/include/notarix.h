// Public C interface of the score engine: every function and every record that crosses it.
//
// Values: sizes, counts, steps and rates are clamped to their meaningful range (view sizes 0 to
// 32768 pixels, font steps -8 to 20 tenths, transpositions and capo -127 to 127 semitones, print
// margins 0 to 3508 units, size rates 0.1 to 10); a NaN rate is ignored.
//
// Returned pointers point into the engine; copy what you keep. Each stays valid until the next
// call of the same function, the next load (NX_SetMidiFile, NX_SetMidiStream,
// NX_SetMidiEventList) and NX_Terminate. Pointers into the drawn page (NX_GetCurWipeArea,
// NX_GetPlayNoteList, NX_GetGradeDrawingObjects) also end when a page is drawn again (NX_UpdateTime,
// NX_ResizeStaff, a view or transposition setter, printing); the credit texts (NX_GetMidiTitle
// and its kind) end when that text is set; note lists (NX_GetRap1Notes, NX_GetNormalTrackNotes,
// NX_GetEtudeNotes, NX_GetLyricInfos) end with a transposition.
#ifndef NOTARIX_NOTARIX_H
#define NOTARIX_NOTARIX_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define NX_API __attribute__((visibility("default")))
#else
#define NX_API
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#include <uchar.h>
#endif

/* Host text measurer: width and height of a UTF-16 text at a size in a font id. */
typedef int (*TextMeasureCallback)(const char16_t* text, int size, int fontId, int style, int* width,
                                   int* height);

/* The engine's handler of live MIDI short messages. */
typedef void (*MidiMsgCallback)(uint8_t status, uint8_t data1, uint8_t data2, uint32_t hand);

enum {
    kNoteItemGlyph = 0,
    kNoteItemText = 1,
    kNoteItemBeam = 2,
    kNoteItemLine = 3,
    kNoteItemCurve = 4,
    kNoteItemEllipse = 5,
    kNoteItemPolygon = 6,
    kNoteItemIcon = 7,
    kNoteItemRoundRect = 8,
    kNoteItemRegion = 9
};

enum { kNoteItemTextUnits = 40, kNoteItemPoints = 7 };

/* Why the last load (NX_SetMidiFile, NX_HasRapTrack, NX_SetMidiStream, NX_SetMidiEventList)
   failed; NX_LOAD_OK after a load that succeeded. */
enum NX_LoadError {
    NX_LOAD_OK = 0,
    NX_LOAD_FILE_NOT_FOUND = 1,
    NX_LOAD_UNREADABLE = 2,          /* the file exists but cannot be read */
    NX_LOAD_NOT_MIDI = 3,            /* no "MThd" header chunk */
    NX_LOAD_DAMAGED_CHUNK = 4,       /* the file ends inside its header, or is damaged and no note
                                        before the damage can be notated */
    NX_LOAD_BAD_DIVISION = 5,        /* SMPTE or zero time division */
    NX_LOAD_TRACK_NAME_TOO_LONG = 6, /* a track name of 1000 bytes or more */
    NX_LOAD_TOO_MANY_TRACKS = 7,     /* more than NX_MAX_TRACKS track chunks */
    NX_LOAD_TOO_MANY_NOTES = 8,      /* more than NX_MAX_NOTES note-on events */
    NX_LOAD_TOO_MANY_MEASURES = 9,   /* more than NX_MAX_MEASURES measures, or measures x tracks */
    NX_LOAD_NO_SONG = 10,            /* nothing the engine can notate (no tracks, a bad event list) */
    NX_LOAD_NO_ENGINE = 11,          /* NX_Init has not run */
    NX_LOAD_FOLDER = 12              /* the path names a folder */
};

/* Limits of a song file; larger files are refused with the reason above. */
#define NX_MAX_TRACKS 4096
#define NX_MAX_NOTES 1000000
#define NX_MAX_MEASURES 10000

#define NX_LYRIC_LINE_CHARS 256
#define NX_LYRIC_SYLLABLE_UNITS 10
#define NX_WIPE_AREAS 20
#define NX_PLAY_NOTES 20

#pragma pack(push, 1)

/* One drawing record, little-endian. */
typedef struct NoteItem {
    int32_t kind;
    int32_t fontId;
    char16_t text[kNoteItemTextUnits]; /* NUL-terminated, at most 39 units */
    int32_t x[kNoteItemPoints];
    int32_t y[kNoteItemPoints];
    int32_t size;
    int32_t style; /* 1 bold, 2 italic */
    int32_t lineWidth;
    uint32_t colour; /* 0x00BBGGRR */
    int32_t listValue;
    int32_t tag1;
    int32_t tag2;
    int32_t fill;
    int32_t lineTag;
    int32_t id1;
    int32_t id2;
    int32_t value;
    uint8_t flag;
    uint8_t spare;
} NoteItem;

/* One line of lyrics with the times of its characters; zero-filled when made, times in ms. */
typedef struct LyricLineInfo {
    /* Slot i: the syllable whose first character is character i of the line (mode 3). */
    char16_t syllables[NX_LYRIC_LINE_CHARS][NX_LYRIC_SYLLABLE_UNITS];
    char16_t text[NX_LYRIC_LINE_CHARS];
    int32_t startTime;
    int32_t endTime;
    int32_t charStart[NX_LYRIC_LINE_CHARS];
    int32_t charEnd[NX_LYRIC_LINE_CHARS];
    int32_t verse;
    int32_t lineType;
    /* Mode 3: characters up to and including the first character of the last syllable. */
    int32_t lastSyllableChars;
} LyricLineInfo;

typedef struct PageInfo {
    int32_t totalTime;
    int32_t systemCount;
    int32_t linesPerPage;
    int32_t sliderHeight;
    int32_t layoutSliderHeight;
    int32_t currentSystem;
    int32_t currentPart;
} PageInfo;

typedef struct FontInfo {
    int32_t notationSize;
    int32_t boldSerifSize;
    int32_t infoSize;
    int32_t textSize;
    int32_t chordSize;
    int32_t lyricSize;
} FontInfo;

/* Highlight areas; kinds: 0 rap chord, 1 sounding note line, 2 lyric under it. */
typedef struct WipeAreaTable {
    int32_t left[NX_WIPE_AREAS];
    int32_t top[NX_WIPE_AREAS];
    int32_t right[NX_WIPE_AREAS];
    int32_t bottom[NX_WIPE_AREAS];
    int32_t kind[NX_WIPE_AREAS];
} WipeAreaTable;

/* Sounding tab notes, filled into a caller-owned block. */
typedef struct PlayNoteInfo {
    int32_t fret[NX_PLAY_NOTES];
    int32_t string[NX_PLAY_NOTES];
    char16_t noteName[NX_PLAY_NOTES][10];
} PlayNoteInfo;

typedef struct LudeInfo {
    int32_t start;
    int32_t end;
    int32_t code; /* 0 prelude, 90 interlude, 200 postlude, else a numbered section */
} LudeInfo;

typedef struct LudeInfoList {
    const LudeInfo* first;
    const LudeInfo* last; /* one past the last element */
    const LudeInfo* capacityEnd;
} LudeInfoList;

typedef struct ScorePartInfo {
    int32_t startTime;
    int32_t endTime;
    int32_t lengthTicks;
    int32_t beatsPerMeasure;
    int32_t beatUnit;
    int32_t startKey;
    int32_t endKey;
    uint8_t startMajor;
    uint8_t endMajor;
    uint8_t reserved[2];
    int32_t kind;
    int32_t tempoCount;
    int32_t* tempoTickOffsets;
    int32_t* tempoTimeOffsets;
} ScorePartInfo;

typedef struct NoteTimeInfo {
    int32_t startTime;
    int32_t endTime;
    int32_t key;
} NoteTimeInfo;

typedef struct EtudeNoteInfo {
    int32_t start;
    int32_t length;
    uint8_t channel;
    uint8_t key;
    uint8_t velocity;
    uint8_t reserved;
} EtudeNoteInfo;

typedef struct PrintMarginInfo {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
} PrintMarginInfo;

#pragma pack(pop)

/* One event of a host-given song for NX_SetMidiEventList: a channel message (status 0x80 to
   0xEF, data bytes 0 to 127) or a meta event (status 0xFF, type in data1, `length` bytes at
   `data`), at an absolute tick of list 0 or 1. Ticks never fall within a list. */
typedef struct MidiListEvent {
    int32_t list;
    int32_t tick;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t reserved;
    int32_t length;
    const uint8_t* data;
} MidiListEvent;

/* A host-given song: ticks per quarter (1 to 32767) and the events of both lists. */
typedef struct MidiEventListInfo {
    int32_t division;
    int32_t reserved;
    const MidiListEvent* events;
} MidiEventListInfo;

/* The engine's MIDI stream: a class to C++, an opaque struct to C. */
#ifdef __cplusplus
class CMidiStreamEx;
#else
typedef struct CMidiStreamEx CMidiStreamEx;
#endif

/* Set-up */
NX_API int NX_SetFontPath(const char16_t* dir);
NX_API int NX_Init(void);
NX_API void NX_Terminate(void);
NX_API TextMeasureCallback NX_SetCallback(TextMeasureCallback fn);
NX_API void NX_SetRegion(int region);
NX_API void NX_SetColor(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5);
NX_API void NX_SetZoomMode(bool on);
NX_API void NX_SetMaxPartCnt(int count);
NX_API void NX_SetLastSleepPartDelete(bool on);
NX_API void NX_SetPianoMode(int mode);
NX_API void NX_UseEditLyirc(int on);
NX_API void NX_SetSleepPartDelInPrint(bool on);
NX_API void NX_SetLyricLang(int lang);

/* Load */
NX_API int NX_SetMidiFile(const char16_t* path, int loadMode, bool withRecordTracks, int rapTrack);
NX_API bool NX_HasRapTrack(const char16_t* path, int loadMode);
NX_API int NX_SetMidiStream(CMidiStreamEx* stream, bool withRecordTracks);
/* eventList: a MidiEventListInfo whose events hold count entries (1 to 1048576; meta data of at
   most 65536 bytes each and 16 MiB in all). 0 for a list outside these terms. */
NX_API int NX_SetMidiEventList(const void* eventList, int count);
/* The reason of the last load (an NX_LoadError) and its text, e.g. "too many tracks (5000, at
   most 4096)"; the text is empty after a load that succeeded and stays valid until the next load. */
NX_API int NX_GetLoadError(void);
NX_API const char* NX_GetLoadErrorText(void);
/* A damaged file loads with what was read before the damage: a track cut inside an event ends
   there, a cut chunk header or a missing track ends the track list. After a file load this is 1
   when the file was damaged so (cut, or holding fewer tracks than its header names), else 0; the
   tracks read and the tracks the header names are given where the pointers are not null. */
NX_API int NX_GetLoadDamage(int* tracksRead, int* tracksNamed);
/* Writes the last file loaded as it was read, in whole chunks, its header naming the tracks read:
   a player that refuses a damaged file can play this copy. false when no file was read or the
   write failed. */
NX_API bool NX_WriteReadSong(const char16_t* path);
NX_API int NX_HasRap1Track(void);
NX_API bool NX_IsEtudeMIDI(void);

/* View */
NX_API int NX_ResizeStaff(int width, int height);
/* Staff view modes beyond the role modes 0 to 19. NX_VIEW_PIANO_STAVES: the song's hand or
   melody parts (at most two, accompaniment left out), the higher-sounding above in treble clef,
   the lower below in bass clef; it is what mode 3 shows of a song that follows none of the
   song-file conventions. NX_VIEW_NOTE_TRACKS: every track that has notes, in file order, each in
   the clef its notes lie in; refused (false, nothing changes) past NX_MAX_SHOWN_STAVES. */
#define NX_VIEW_PIANO_STAVES 20
#define NX_VIEW_NOTE_TRACKS 21
#define NX_MAX_SHOWN_STAVES 32
NX_API bool NX_SetStaffViewMode(int mode, bool relayout);
/* Shows tracks[0..count) top to bottom; clefs (may be null) gives each a clef (1 treble, 4 bass,
   5 low bass, 0 its own). Returns count, or -1 (no song, a bad index or clef: nothing changes). */
NX_API int NX_SetVisibleTracks(const int* tracks, const int* clefs, int count);
NX_API void NX_Set8vaShow(bool on);
NX_API void NX_SetTabFret(int fret);
NX_API void NX_SetBallanceNote(bool on);
NX_API void NX_SetViewStyle(int style);
NX_API void NX_SetStaffStyle(int first, int second);
NX_API void NX_SetHymnInfo(int first, int second, int third);
NX_API void NX_SetNoteScaleType(int type);
/* Lays the first shown track out as the grade strip (width returned through width, 180 high,
   spacing is its line space), grades its notes and returns its section count. last holds first
   grades, one per note of the track in order (0 and -100 leave a note ungraded); a null last,
   or a first below 1, keeps the grades the track already holds. */
NX_API int NX_SetGradeViewMode(int* width, int first, const int* last, int spacing);
NX_API void NX_SetLyricSizeRate(float rate);
NX_API void NX_SetCodeSizeRate(float rate);
NX_API void NX_SetIncreaseFont(int a, int b, int c);
NX_API void NX_SetStaffBaseDenom(int denom);
NX_API void NX_SetMaxStaffSize(int width, int height);
NX_API void NX_SetMaxHeight(int height);
NX_API void NX_SetAutoCourseCnt(bool on);
NX_API int NX_SetFixedCourseCntMode(int mode, int count);
NX_API void NX_SetSustainPedalVisible(bool on);
NX_API void NX_ShowAllPartNo(int on);
NX_API int NX_IsAllPartNoVisible(void);
NX_API int NX_SetLyricFont(const char16_t* face);
NX_API int NX_SetCodeFont(const char16_t* face);
NX_API void NX_SetMelodyChannelManual(int channel);
NX_API void NX_SetBalanceKeyManual(int mode, int songKey, int maleKey, int femaleKey);
NX_API void NX_SetIncreaseFinger(int steps);
NX_API void NX_SetIncreaseDynMark(int steps);
NX_API void NX_SetIncreaseInfo(int steps);

/* Page */
NX_API int NX_UpdateTime(int timeMs, int* x, int* y);
NX_API int NX_GetScorePage(void);
NX_API int NX_GetScoreWipe(void);
NX_API int NX_GetNoteItem(int index, NoteItem* out, int list);
NX_API void NX_GetPageInfo(PageInfo* out);
NX_API void NX_GetFontInfo(FontInfo* out);
NX_API int NX_GetFontInfoStrs(int which, char* name, int nameSize, char* path, int pathSize);
NX_API int NX_GetSliderHeight(void);
NX_API WipeAreaTable* NX_GetCurWipeArea(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes);
NX_API const int* NX_GetPlayNoteList(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes);
NX_API void NX_GetChannelInfos(int* melody, int* second, int* drum, int* altStaff, int* guitarTab,
                               int* ukuleleTab);
NX_API void NX_GetGradePartInfos(int* measures, int* values, int max);
NX_API int* NX_GetGradeDrawingObjects(int x, int width, int* count);
NX_API int NX_GetRap1TrackPosY(int* channel);
NX_API int NX_GetFirstTrackPosY(int* channel);
NX_API int NX_GetCourseCnt(void);
NX_API int NX_GetStavesSpace(void);
NX_API int NX_GetVisibleTrackCnt(void);
/* Shown staff index (0 the top one): writes its track name (UTF-8, whole characters in at most
   nameSize - 1 bytes, ended by 0) and returns its clef: 1 treble, 4 bass, 5 low bass,
   NX_STAFF_PERCUSSION, NX_STAFF_TAB or another clef number; -1 when there is no such staff.
   name may be null. */
#define NX_STAFF_PERCUSSION 100
#define NX_STAFF_TAB 101
NX_API int NX_GetShownStaff(int index, char* name, int nameSize);

/* Transposition */
NX_API bool NX_GetGenderDeltaKey(int* maleDelta, int* femaleDelta);
NX_API bool NX_GetBallanceInfo(int* mode, int* songKey, int* maleKey, int* femaleKey);
NX_API bool NX_SetSaxTranspose(int mode, int part);
NX_API bool NX_SetOctaveTranspose(int direction, int part);
NX_API bool NX_SetCapoTranspose(int capo);
NX_API int NX_SetTransposeTone(int semitones);
NX_API int NX_SetTransposeTrack(int semitones, int part);
NX_API void NX_IsSaxCodeChanging(bool on);

/* Time */
NX_API void NX_TimeToPos(int timeMs, int* x, int* y);
NX_API void NX_ClockToPos(int clock, int* x, int* y);
NX_API int NX_TimeToPartNo(int timeMs);
/* The key signature the top staff shows at the time (-7..7 sharps, minor 0 or 1), transposition
   included; false without a song. */
NX_API bool NX_GetKeySignatureAt(int timeMs, int* key, int* minor);
NX_API int NX_GetCurClock(void);
NX_API bool NX_GetFirstMeasureTimePos(int* start, int* end);
NX_API bool NX_GetPostLudeTimePos(int* start, int* end);
NX_API int NX_GetSkipInterludeTimePos(int timeMs);
NX_API int NX_SetLudeInfo(const LudeInfoList* ludes);
NX_API int NX_GetMoveOnePart(int timeMs, bool next);
NX_API int NX_GetTimePosOfPart(int measure);
NX_API int NX_GetPartCount(void);
NX_API int NX_GetVisiblePartCount(void);
NX_API int NX_GetTotalTime(void);
NX_API int NX_ConvertTimeToClock(int timeMs);
NX_API int NX_ConvertClockToTime(int tick);
NX_API ScorePartInfo* NX_GetScorePartInfos(int* count);

/* Lyric and credit */
NX_API LyricLineInfo** NX_GetLyricInfos(int* count, int mode);
NX_API int NX_GetLyricCount(int mode);
NX_API int NX_GetLyricLine(int index, LyricLineInfo* out, int mode);
NX_API const char* NX_GetMidiTitle(int* length);
NX_API const char* NX_GetSingerName(int* length);
NX_API const char* NX_GetMakerName(int* length);
NX_API const char* NX_GetComposerName(int* length);
NX_API const char* NX_GetTempoSig(int* length);
NX_API void NX_SetMidiTitle(const char* text);
NX_API void NX_SetSingerName(const char* text);
NX_API void NX_SetMakerName(const char* text);
NX_API void NX_SetComposerName(const char* text);

/* Print */
NX_API int NX_BeginPrinting(int mode, int style1, int style2, int staffStyle1, int staffStyle2, int flag,
                            int value);
NX_API int NX_UpdatePrintPage(int page);
NX_API void NX_EndPrinting(void);
NX_API int NX_GetPrintMarginInfo(PrintMarginInfo* out);
NX_API void NX_SetPrintFontSize(int printChordSize, int printLyricSize);
NX_API void NX_SetPrintMargin(int top, int bottom, int left, int right);
NX_API void NX_GetPrintMargin(int* top, int* bottom, int* left, int* right);
NX_API void NX_SetPrintStaffSize(int size);

/* Real time */
NX_API int NX_StartRecording(bool keepTrack, int division);
NX_API void NX_StopRecording(void);
NX_API void NX_NotifyNoteEvent(int hand, int key, bool on, int timeMs);
NX_API MidiMsgCallback NX_GetMidiMsgCbFunc(void);
NX_API void NX_NotifyMetaEvent(int kind, ...);
NX_API void NX_SetRtEditMode(int mode);
NX_API void NX_SetRtPlayerMode(int mode);
NX_API void NX_SetUseQuantizing(bool on);
NX_API void NX_SetRtOverWritePlayState(int state);
NX_API void NX_SetRtColors(uint32_t hit, uint32_t partial, uint32_t wrong);
NX_API void NX_SetRtSeperateKey(int note);
NX_API int NX_GetRtSeperateKey(void);
NX_API void NX_SetRtEditMethod(bool method);
NX_API void NX_SetQuantizingUnit(int unit);
NX_API void NX_SetDurationUnit(int unit);
NX_API void NX_SetTimeForMatch(int value);
NX_API void NX_SetDelayForMatch(int value);
NX_API float NX_EvaluateRtScore(int* total, int* correct);
NX_API float NX_EvaluateRtScore1(int* total, int* correct, int* wrongPitch, int* wrongRhythm);
NX_API bool NX_SaveNewTrackToMIDI(const char16_t* path, bool variant);
NX_API EtudeNoteInfo* NX_GetEtudeNotes(int rate, int* count);
NX_API NoteTimeInfo* NX_GetRap1Notes(int* count);
// The notes of a hand (0 the right, 1 the left): the piano staves of a plain file, the upper and
// lower voice of a song file.
NX_API NoteTimeInfo* NX_GetNormalTrackNotes(int track, int* count);
NX_API int NX_GetRapStartTime(void);

#ifdef __cplusplus
}

static_assert(sizeof(NoteItem) == 194, "NoteItem is 194 bytes");
static_assert(offsetof(NoteItem, text) == 8, "NoteItem layout");
static_assert(offsetof(NoteItem, x) == 88, "NoteItem layout");
static_assert(offsetof(NoteItem, y) == 116, "NoteItem layout");
static_assert(offsetof(NoteItem, size) == 144, "NoteItem layout");
static_assert(offsetof(NoteItem, colour) == 156, "NoteItem layout");
static_assert(offsetof(NoteItem, lineTag) == 176, "NoteItem layout");
static_assert(offsetof(NoteItem, value) == 188, "NoteItem layout");
static_assert(offsetof(NoteItem, flag) == 192, "NoteItem layout");
static_assert(sizeof(LyricLineInfo) == 7700, "LyricLineInfo is a fixed host record");
static_assert(offsetof(LyricLineInfo, text) == 5120, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, startTime) == 5632, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, charStart) == 5640, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, charEnd) == 6664, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, verse) == 7688, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, lastSyllableChars) == 7696, "LyricLineInfo layout");
static_assert(sizeof(PlayNoteInfo) == 560, "PlayNoteInfo is 560 bytes");
static_assert(sizeof(NoteTimeInfo) == 12 && sizeof(EtudeNoteInfo) == 12 && sizeof(LudeInfo) == 12,
              "12-byte records");
static_assert(sizeof(MidiListEvent) == 16 + sizeof(void*) && offsetof(MidiListEvent, data) == 16,
              "MidiListEvent layout");
static_assert(sizeof(MidiEventListInfo) == 8 + sizeof(void*), "MidiEventListInfo layout");
static_assert(sizeof(PageInfo) == 28 && sizeof(FontInfo) == 24 && sizeof(WipeAreaTable) == 400,
              "page records");
#endif

#endif
