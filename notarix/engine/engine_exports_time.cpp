// Time, measure and section queries and the note lists through the C interface.
#include "engine/notarix_engine.h"
#include "notarix.h"

using notarix::EngineWithSong;
using notarix::PagesEngineWithSong;
using notarix::EngineWithStaff;
using notarix::PagesEngineWithStaff;

namespace {

// These values tell GetLudeTimePos which section to look for; the first-measure and postlude
// queries differ in nothing else.
constexpr int kFirstSectionType = 100;
constexpr int kPostludeType = 80;

}  // namespace

extern "C" {

// When there is no engine with a staff, start and end stay as the caller left them, so only a true
// result makes them worth reading.
NX_API bool NX_GetFirstMeasureTimePos(int* start, int* end) {
    CNotarix* e = EngineWithStaff();
    return e ? e->GetLudeTimePos(kFirstSectionType, start, end) : false;
}

NX_API bool NX_GetPostLudeTimePos(int* start, int* end) {
    CNotarix* e = EngineWithStaff();
    return e ? e->GetLudeTimePos(kPostludeType, start, end) : false;
}

// The calls that return a time or a clock answer -1 when their engine getter gives null, since 0
// is a valid position.
NX_API int NX_GetSkipInterludeTimePos(int timeMs) {
    CNotarix* e = EngineWithStaff();
    return e ? e->GetSkipInterludeTimePos(timeMs) : -1;
}

NX_API int NX_SetLudeInfo(const LudeInfoList* list) {
    CNotarix* e = EngineWithStaff();
    return e ? e->SetLudeInfo(list) : -1;
}

NX_API int NX_GetMoveOnePart(int timeMs, bool next) {
    CNotarix* e = EngineWithStaff();
    return e ? e->MoveOnePart(timeMs, next) : -1;
}

NX_API int NX_GetTimePosOfPart(int measure) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->TimeOfPart(measure) : -1;
}

// Counts and the total time fall back to 0 instead of -1, so a loop over the parts simply does not
// run.
NX_API int NX_GetPartCount(void) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->PartCount() : 0;
}

NX_API int NX_GetVisiblePartCount(void) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->VisiblePartCount() : 0;
}

NX_API int NX_GetTotalTime(void) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->TotalTime() : 0;
}

NX_API int NX_ConvertTimeToClock(int timeMs) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->TimeToClock(timeMs) : -1;
}

// This direction asks for an engine with a staff, while NX_ConvertTimeToClock asks for one with a
// song. Do not assume that both fail together.
NX_API int NX_ConvertClockToTime(int tick) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->ClockToTime(tick) : -1;
}

// On the null fallback count is not written. The same holds for the two note lists below.
NX_API ScorePartInfo* NX_GetScorePartInfos(int* count) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->PartInfos(count) : nullptr;
}

NX_API NoteTimeInfo* NX_GetRap1Notes(int* count) {
    CNotarix* e = EngineWithStaff();
    return e ? e->GetRap1Notes(count) : nullptr;
}

NX_API NoteTimeInfo* NX_GetNormalTrackNotes(int track, int* count) {
    CNotarix* e = EngineWithStaff();
    return e ? e->GetNormalTrackNotes(track, count) : nullptr;
}

NX_API int NX_GetRapStartTime(void) {
    CNotarix* e = EngineWithStaff();
    return e ? e->GetRapStartTime() : -1;
}

}  // extern "C"
