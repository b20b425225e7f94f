// Functions of the C interface whose engine work is still to come: each answers its fail value.
#include "notarix.h"

extern "C" {

// The setters here take their arguments and drop them: nothing is stored, so a value set now will
// not be there once a function gets its body. They exist so that hosts can link against the whole
// interface.
NX_API void NX_SetRegion(int) {}
NX_API void NX_SetColor(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
NX_API void NX_SetLastSleepPartDelete(bool) {}
NX_API void NX_SetPianoMode(int) {}
NX_API void NX_UseEditLyirc(int) {}
NX_API void NX_SetSleepPartDelInPrint(bool) {}
NX_API int NX_ResizeStaff(int, int) { return 0; }
// False here, and 0 or -1 in the neighbouring functions with a result, tells the host that the
// request had no effect.
NX_API bool NX_SetStaffViewMode(int, bool) { return false; }
NX_API void NX_Set8vaShow(bool) {}
NX_API void NX_SetTabFret(int) {}
NX_API void NX_SetBallanceNote(bool) {}
NX_API void NX_SetViewStyle(int) {}
NX_API void NX_SetStaffStyle(int, int) {}
NX_API void NX_SetHymnInfo(int, int, int) {}
NX_API void NX_SetNoteScaleType(int) {}
// The array is neither read nor written, so any pointer, null included, can be passed.
NX_API int NX_SetGradeViewMode(int*, int, int, int) { return -1; }
NX_API void NX_SetLyricSizeRate(float) {}
NX_API void NX_SetCodeSizeRate(float) {}
NX_API void NX_SetIncreaseFont(int, int, int) {}
NX_API void NX_SetStaffBaseDenom(int) {}
NX_API void NX_SetMaxStaffSize(int, int) {}
NX_API void NX_SetMaxHeight(int) {}
NX_API void NX_SetAutoCourseCnt(bool) {}
NX_API int NX_SetFixedCourseCntMode(int, int) { return -1; }
NX_API void NX_SetSustainPedalVisible(bool) {}
NX_API void NX_ShowAllPartNo(int) {}
NX_API int NX_IsAllPartNoVisible(void) { return 0; }
NX_API void NX_SetIncreaseFinger(int) {}
NX_API void NX_SetIncreaseDynMark(int) {}
NX_API void NX_SetIncreaseInfo(int) {}
NX_API int NX_UpdateTime(int, int*, int*) { return 0; }
NX_API int NX_GetScorePage(void) { return 0; }
NX_API int NX_GetScoreWipe(void) { return 0; }
NX_API int NX_GetNoteItem(int, NoteItem*, int) { return 0; }
NX_API void NX_GetPageInfo(PageInfo*) {}
NX_API void NX_GetFontInfo(FontInfo*) {}
NX_API int NX_GetSliderHeight(void) { return 0; }
NX_API WipeAreaTable* NX_GetCurWipeArea(int, int*, int*, PlayNoteInfo*) { return nullptr; }
NX_API const int* NX_GetPlayNoteList(int, int*, int*, PlayNoteInfo*) { return nullptr; }
NX_API void NX_GetGradePartInfos(int*, int*, int) {}
NX_API int* NX_GetGradeDrawingObjects(int, int, int*) { return nullptr; }
NX_API int NX_GetRap1TrackPosY(int*) { return -1; }
NX_API int NX_GetFirstTrackPosY(int*) { return -1; }
NX_API int NX_GetCourseCnt(void) { return 0; }
NX_API int NX_GetStavesSpace(void) { return 0; }
NX_API void NX_TimeToPos(int, int*, int*) {}
NX_API void NX_ClockToPos(int, int*, int*) {}
NX_API int NX_TimeToPartNo(int) { return -1; }
// False comes with both outputs unwritten; a host that ignores the result reads its own old
// values.
NX_API bool NX_GetFirstMeasureTimePos(int*, int*) { return false; }
NX_API bool NX_GetPostLudeTimePos(int*, int*) { return false; }
// -1 rather than 0, because 0 would read as a position at the very start of the song.
NX_API int NX_GetSkipInterludeTimePos(int) { return -1; }
NX_API int NX_SetLudeInfo(const LudeInfoList*) { return -1; }
NX_API int NX_GetMoveOnePart(int, bool) { return -1; }
NX_API int NX_GetTimePosOfPart(int) { return -1; }
// With 0 parts, a host's loop over the parts ends before it asks NX_GetTimePosOfPart for one.
NX_API int NX_GetPartCount(void) { return 0; }
NX_API int NX_GetVisiblePartCount(void) { return 0; }
NX_API int NX_GetTotalTime(void) { return 0; }
// -1 keeps failure apart from clock or time 0, which is a valid result of a conversion.
NX_API int NX_ConvertTimeToClock(int) { return -1; }
NX_API int NX_ConvertClockToTime(int) { return -1; }
// Null is returned and the count behind the pointer is not set, here and in the two note lists
// below. A host must test the pointer first, or start its count at 0.
NX_API ScorePartInfo* NX_GetScorePartInfos(int*) { return nullptr; }
NX_API NoteTimeInfo* NX_GetRap1Notes(int*) { return nullptr; }
NX_API NoteTimeInfo* NX_GetNormalTrackNotes(int, int*) { return nullptr; }
NX_API int NX_GetRapStartTime(void) { return -1; }

}  // extern "C"
