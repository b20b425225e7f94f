// Print functions of the C interface: print mode, margins, print fonts and staff size.
#include <algorithm>
#include <cstdint>

#include "engine/interface_ranges.h"
#include "engine/notarix_engine.h"
#include "engine/settings.h"

namespace {

// Print spacing metrics as (value entry, base entry, steps per staff size).
struct StaffSizeMetric {
    // Index of the style entry that NX_SetPrintStaffSize overwrites.
    int value;
    // Index of the entry it starts from, which it only reads.
    int base;
    int step;
};
// The steps differ by metric: size 3 adds 6 to TopOffset but 15 to TrackGap.
constexpr StaffSizeMetric kStaffSizeMetrics[] = {
    {PrintStyle::TopOffset, PrintStyle::TopOffsetBase, 2}, {PrintStyle::TrackGap, PrintStyle::TrackGapBase, 5},
    {PrintStyle::Entry16, PrintStyle::Entry16Base, 5},     {PrintStyle::Entry18, PrintStyle::Entry18Base, 2},
    {PrintStyle::LineSpace, PrintStyle::LineSpaceBase, 2}};

}  // namespace

extern "C" {

NX_API int NX_BeginPrinting(int mode, int style, int style2, int staffStyle1, int staffStyle2, int flag,
                            int value) {
    CNotarix* e = notarix::PagesEngineWithStaff();
    return e ? e->BeginPrinting(mode, style, style2, staffStyle1, staffStyle2, flag, value) : 0;
}

NX_API int NX_UpdatePrintPage(int page) {
    CNotarix* e = notarix::PagesEngineWithStaff();
    return e ? e->UpdatePrintPage(page) : 0;
}

NX_API void NX_EndPrinting(void) {
    if (CNotarix* e = notarix::PagesEngineWithStaff()) e->EndPrinting();
}

// Answers 0 and writes nothing without a song or with a null `out`.
NX_API int NX_GetPrintMarginInfo(PrintMarginInfo* out) {
    CNotarix* e = notarix::PagesEngineWithSong();
    if (e == nullptr || out == nullptr) return 0;
    const CKMidiEditor& staff = *e->Staff();
    // The left margin includes the display indent, unlike the one from NX_GetPrintMargin: margin
    // 50 with indent 12 reads 62. Passing this value back to NX_SetPrintMargin would count the
    // indent twice.
    out->left = staff.printStyle[PrintStyle::LeftMargin] + staff.displayMetrics[DisplayMetric::Indent];
    out->right = staff.printStyle[PrintStyle::RightMargin];
    out->top = staff.printStyle[PrintStyle::TopMargin];
    out->bottom = staff.printStyle[PrintStyle::BottomMargin];
    return 1;
}

NX_API void NX_SetPrintFontSize(int printChordSize, int printLyricSize) {
    CNotarix* e = notarix::PagesEngineWithStaff();
    if (e == nullptr) return;
    // The switch is 0 only in piano mode with a lyric size of exactly 0, tested before clamping.
    const int lyricSwitch = notarix::Settings().pianoMode && printLyricSize == 0 ? 0 : 1;
    // Lyric size goes before chord size here, the reverse of this function's own parameters.
    e->Staff()->SetPrintFontSize(lyricSwitch, notarix::ClampFontSteps(printLyricSize),
                                 notarix::ClampFontSteps(printChordSize));
}

NX_API void NX_SetPrintMargin(int top, int bottom, int left, int right) {
    CNotarix* e = notarix::PagesEngineWithStaff();
    if (e == nullptr) return;
    int32_t* style = e->Staff()->printStyle;
    // Margins are clamped before storing, so NX_GetPrintMargin may return other numbers than were
    // set.
    style[PrintStyle::TopMargin] = notarix::ClampPrintMargin(top);
    style[PrintStyle::BottomMargin] = notarix::ClampPrintMargin(bottom);
    style[PrintStyle::LeftMargin] = notarix::ClampPrintMargin(left);
    style[PrintStyle::RightMargin] = notarix::ClampPrintMargin(right);
}

NX_API void NX_GetPrintMargin(int* top, int* bottom, int* left, int* right) {
    CNotarix* e = notarix::PagesEngineWithStaff();
    if (e == nullptr) return;
    const int32_t* style = e->Staff()->printStyle;
    if (top) *top = style[PrintStyle::TopMargin];
    if (bottom) *bottom = style[PrintStyle::BottomMargin];
    if (left) *left = style[PrintStyle::LeftMargin];
    if (right) *right = style[PrintStyle::RightMargin];
}

NX_API void NX_SetPrintStaffSize(int size) {
    CNotarix* e = notarix::EngineWithStaff();
    if (e == nullptr) return;
    int32_t* style = e->Staff()->printStyle;
    size = std::clamp(size, -notarix::kMaxPrintStaffSteps, notarix::kMaxPrintStaffSteps);
    for (const StaffSizeMetric& m : kStaffSizeMetrics) {
        // Counted from the base entry and not from the current value, so calls do not add up: with
        // base 100 and step 5, size 2 gives 110 and a following size 1 gives 105. The 64-bit sum
        // cannot overflow before it is clamped back to 32 bits.
        const int64_t value = static_cast<int64_t>(style[m.base]) + static_cast<int64_t>(m.step) * size;
        style[m.value] = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
}

}  // extern "C"
