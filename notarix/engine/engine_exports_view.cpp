// View size, display settings and layout values through the C interface.
#include <algorithm>
#include <optional>

#include "engine/interface_ranges.h"
#include "engine/notarix_engine.h"
#include "engine/settings.h"
#include "notarix.h"

using notarix::EngineWithStaff;
using notarix::PagesEngineWithStaff;
using notarix::Settings;

namespace {

// Both values are Windows language identifiers: Korean, and English of the United States.
constexpr int kKoreanLanguageId = 0x412;
constexpr int kEnglishLanguageId = 0x409;

}  // namespace

extern "C" {

// A region other than 0 or 1 leaves the current language as it is.
NX_API void NX_SetRegion(int region) {
    CNotarix* e = EngineWithStaff();
    if (e == nullptr) return;
    if (region == 0) e->Staff()->languageId = kKoreanLanguageId;
    else if (region == 1) e->Staff()->languageId = kEnglishLanguageId;
}

// The parameters count from 0 and the staff's fields from 1, so c0 lands in displayColour1 and c5
// in displayColour6.
NX_API void NX_SetColor(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5) {
    CNotarix* e = EngineWithStaff();
    if (e == nullptr) return;
    CKMidiEditor* s = e->Staff();
    s->displayColour1 = c0;
    s->displayColour2 = c1;
    s->displayColour3 = c2;
    s->displayColour4 = c3;
    s->displayColour5 = c4;
    s->displayColour6 = c5;
}

// The value goes into the shared Settings() object and not onto the staff. The engine is asked for
// only as a gate: without a staff the setting is ignored. The next two setters work the same way.
NX_API void NX_SetLastSleepPartDelete(bool on) {
    if (EngineWithStaff()) Settings().lastSleepPartDelete = on;
}

NX_API void NX_SetSleepPartDelInPrint(bool on) {
    if (EngineWithStaff()) Settings().sleepPartDelInPrint = on;
}

NX_API void NX_UseEditLyirc(int on) {
    if (EngineWithStaff()) Settings().editLyric = on != 0;
}

NX_API void NX_SetPianoMode(int mode) {
    if (CNotarix* e = EngineWithStaff()) e->SetPianoMode(mode);
}

// Each side is clamped to 0..32768 before the engine sees it: -5 becomes 0 and 40000 becomes
// 32768. The 0 returned without an engine is the fallback of this function alone;
// NX_SetVisibleTracks uses -1.
NX_API int NX_ResizeStaff(int width, int height) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->ResizeStaff(notarix::ClampViewSide(width), notarix::ClampViewSide(height)) : 0;
}

NX_API bool NX_SetStaffViewMode(int mode, bool relayout) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->SetStaffViewMode(mode, relayout) : false;
}

// The count must match both arrays as far as ShowTracks reads them, since neither the pointers nor
// the count are checked here.
NX_API int NX_SetVisibleTracks(const int* tracks, const int* clefs, int count) {
    CNotarix* e = notarix::PagesEngineWithSong();
    return e ? e->ShowTracks(tracks, clefs, count) : -1;
}

NX_API void NX_Set8vaShow(bool on) {
    if (CNotarix* e = EngineWithStaff()) e->Set8vaShow(on);
}

NX_API void NX_SetTabFret(int fret) {
    if (CNotarix* e = EngineWithStaff()) e->SetTabFret(fret);
}

NX_API void NX_SetBallanceNote(bool on) {
    if (CNotarix* e = EngineWithStaff()) e->SetBallanceNote(on);
}

NX_API void NX_SetViewStyle(int style) {
    if (CNotarix* e = EngineWithStaff()) e->SetViewStyle(style);
}

NX_API void NX_SetStaffStyle(int first, int second) {
    if (CNotarix* e = EngineWithStaff()) e->SetStaffStyle(first, second);
}

NX_API void NX_SetHymnInfo(int first, int second, int third) {
    if (CNotarix* e = EngineWithStaff()) e->SetHymnInfo(first, second, third);
}

NX_API void NX_SetNoteScaleType(int type) {
    if (CNotarix* e = EngineWithStaff()) e->SetNoteScaleType(type);
}

// The order of arguments changes on the way: the interface takes first before last, the engine
// method takes last before first. Keep the swap when editing either signature.
NX_API int NX_SetGradeViewMode(int* width, int first, const int* last, int spacing) {
    CNotarix* e = EngineWithStaff();
    return e ? e->SetGradeViewMode(width, last, first, spacing) : -1;
}

// NaN gives no clamped value and leaves both the old rate and the layout untouched. Other rates
// are pulled into 0.1..10, so 0.05 becomes 0.1 and 50 becomes 10. The rate is stored before the
// relayout, which would otherwise work with the old one.
NX_API void NX_SetLyricSizeRate(float rate) {
    CNotarix* e = EngineWithStaff();
    const std::optional<float> clamped = notarix::ClampSizeRate(rate);
    if (e == nullptr || !clamped) return;
    e->Staff()->lyricSizeRate = *clamped;
    e->RelayoutForPageSize();
}

// Follows the same steps as NX_SetLyricSizeRate, but the value ends up in chordSizeRate.
NX_API void NX_SetCodeSizeRate(float rate) {
    CNotarix* e = EngineWithStaff();
    const std::optional<float> clamped = notarix::ClampSizeRate(rate);
    if (e == nullptr || !clamped) return;
    e->Staff()->chordSizeRate = *clamped;
    e->RelayoutForPageSize();
}

NX_API void NX_SetIncreaseFont(int a, int b, int c) {
    CNotarix* e = EngineWithStaff();
    if (e == nullptr) return;
    // All three steps are written before the single relayout, so the page is not laid out with a
    // half-changed set. Each is clamped to -8..20 on its own: 25 is stored as 20.
    int32_t* increase = e->Staff()->fontIncrease;
    increase[0] = notarix::ClampFontSteps(a);
    increase[1] = notarix::ClampFontSteps(b);
    increase[2] = notarix::ClampFontSteps(c);
    e->RelayoutForPageSize();
}

NX_API void NX_SetStaffBaseDenom(int denom) {
    if (CNotarix* e = EngineWithStaff()) e->SetStaffBaseDenom(denom);
}

NX_API void NX_SetMaxStaffSize(int width, int height) {
    if (CNotarix* e = EngineWithStaff()) e->SetMaxStaffSize(notarix::ClampViewSide(width), notarix::ClampViewSide(height));
}

NX_API void NX_SetMaxHeight(int height) {
    if (CNotarix* e = EngineWithStaff()) e->SetMaxHeight(notarix::ClampViewSide(height));
}

NX_API void NX_SetAutoCourseCnt(bool on) {
    if (CNotarix* e = EngineWithStaff()) e->SetAutoCourseCnt(on);
}

// The count is clamped to 0..100, but the mode is passed on as given. A result of 0 means only
// that an engine was there to take the call, not that the mode was accepted.
NX_API int NX_SetFixedCourseCntMode(int mode, int count) {
    CNotarix* e = EngineWithStaff();
    if (e == nullptr) return -1;
    e->SetFixedCourseCntMode(mode, std::clamp(count, 0, notarix::kMaxFixedCourses));
    return 0;
}

// Sets the flag on the staff and nothing more; unlike the size setters, it starts no relayout.
NX_API void NX_SetSustainPedalVisible(bool on) {
    if (CNotarix* e = EngineWithStaff()) e->Staff()->showSustainPedal = on ? 1 : 0;
}

NX_API void NX_ShowAllPartNo(int on) {
    if (CNotarix* e = EngineWithStaff()) e->ShowAllPartNo(on);
}

// 0 can mean hidden numbers or no engine with a staff; the caller cannot tell which.
NX_API int NX_IsAllPartNoVisible(void) {
    CNotarix* e = EngineWithStaff();
    return e ? e->IsAllPartNoVisible() : 0;
}

// Steps outside -8..20 are clamped, not refused, so -20 acts as -8. The two setters below do the
// same.
NX_API void NX_SetIncreaseFinger(int steps) {
    if (CNotarix* e = EngineWithStaff()) e->SetIncreaseFinger(notarix::ClampFontSteps(steps));
}

NX_API void NX_SetIncreaseDynMark(int steps) {
    if (CNotarix* e = EngineWithStaff()) e->SetIncreaseDynMark(notarix::ClampFontSteps(steps));
}

NX_API void NX_SetIncreaseInfo(int steps) {
    if (CNotarix* e = EngineWithStaff()) e->SetIncreaseInfo(notarix::ClampFontSteps(steps));
}

}  // extern "C"
