// Time following, page records, highlight areas and page queries through the C interface.
#include "engine/notarix_engine.h"
#include "notarix.h"

using notarix::EngineWithSong;
using notarix::PagesEngineWithSong;
using notarix::EngineWithStaff;
using notarix::PagesEngineWithStaff;

namespace {

// Every bit is set, so as a mask it leaves out no voice bit; NX_GetFirstTrackPosY passes it to
// TrackPosY where NX_GetRap1TrackPosY passes a single bit.
constexpr uint32_t kAnyVoice = 0xFFFFFFFFu;
constexpr uint32_t kRapPositionVoice = 0x80000;

}  // namespace

extern "C" {

// Without a loaded song the answer is 0 and x and y keep what the caller put there.
NX_API int NX_UpdateTime(int timeMs, int* x, int* y) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->UpdateTime(timeMs, x, y) : 0;
}

// Record list 0 is counted here and list 1 in NX_GetScoreWipe; both give 0 without a song, so a
// loop over the records simply does not run.
NX_API int NX_GetScorePage(void) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->PageRecordCount(0) : 0;
}

NX_API int NX_GetScoreWipe(void) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->PageRecordCount(1) : 0;
}

// The result is 0 whether or not anything was copied, so it carries no information about the
// contents of `out`.
NX_API int NX_GetNoteItem(int index, NoteItem* out, int list) {
    CNotarix* e = PagesEngineWithStaff();
    if (e != nullptr) e->CopyNoteItems(index, out, list);
    return 0;
}

NX_API void NX_GetPageInfo(PageInfo* out) {
    if (CNotarix* e = PagesEngineWithSong()) e->GetPageInfo(out);
}

NX_API void NX_GetFontInfo(FontInfo* out) {
    if (CNotarix* e = PagesEngineWithStaff()) e->GetFontInfo(out);
}

NX_API int NX_GetSliderHeight(void) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->Staff()->layout.systemHeight : 0;
}

// On null without a song, neither count is written; check the pointer before reading them.
NX_API WipeAreaTable* NX_GetCurWipeArea(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->ComputeWipeAreas(timeMs, count, noteCount, notes) : nullptr;
}

NX_API const int* NX_GetPlayNoteList(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes) {
    CNotarix* e = EngineWithSong();
    return e ? e->PlayNoteList(timeMs, count, noteCount, notes) : nullptr;
}

NX_API void NX_GetGradePartInfos(int* measures, int* values, int max) {
    if (CNotarix* e = EngineWithStaff()) e->GetGradePartInfos(measures, values, max);
}

NX_API int* NX_GetGradeDrawingObjects(int x, int width, int* count) {
    CNotarix* e = EngineWithSong();
    return e ? e->GradeDrawingObjects(x, width, count) : nullptr;
}

NX_API int NX_GetRap1TrackPosY(int* channel) {
    CNotarix* e = EngineWithStaff();
    return e ? e->TrackPosY(kRapPositionVoice, channel) : -1;
}

NX_API int NX_GetFirstTrackPosY(int* channel) {
    CNotarix* e = EngineWithStaff();
    return e ? e->TrackPosY(kAnyVoice, channel) : -1;
}

NX_API int NX_GetCourseCnt(void) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? static_cast<int>(e->Staff()->courses.size()) : 0;
}

// Adds the two staff sizes held by the layout: 40 and 25 give 65. No staff gives 0.
NX_API int NX_GetStavesSpace(void) {
    CNotarix* e = PagesEngineWithStaff();
    if (e == nullptr) return 0;
    const StaffLayout& layout = e->Staff()->layout;
    return layout.staffSizeCopy1 + layout.staffSizeCopy2;
}

// Has no result to test: without a staff x and y stay as they were, so callers should set them
// beforehand. A staff is enough here, a loaded song is not asked for.
NX_API void NX_TimeToPos(int timeMs, int* x, int* y) {
    if (CNotarix* e = PagesEngineWithStaff()) e->TimeToPos(timeMs, x, y);
}

NX_API void NX_ClockToPos(int clock, int* x, int* y) {
    if (CNotarix* e = PagesEngineWithStaff()) e->ClockToPos(clock, x, y);
}

NX_API int NX_TimeToPartNo(int timeMs) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->TimeToPartNo(timeMs) : -1;
}

// False without a song, with key and minor left unwritten.
NX_API bool NX_GetKeySignatureAt(int timeMs, int* key, int* minor) {
    CNotarix* e = PagesEngineWithSong();
    return e ? e->ShownKeySignatureAt(timeMs, key, minor) : false;
}

}  // extern "C"
