// Engine: the print mode: beginning and ending a print run, laying out each print page and its footer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/notarix_engine.h"
#include "engine/print_pages.h"
#include "engine/relayout.h"
#include "engine/settings.h"
#include "score/score_track.h"

namespace {

// Runs a print job on the same staff the screen uses. BeginPrinting sets aside the screen's
// tracks, view mode and sizes, lays the song out for print and records where each page starts.
// UpdatePrintPage then draws one of those pages, with its footer, into pageList_, and EndPrinting
// brings the screen state back. Each draw sets the print values and origin again, so it does not
// build on the page drawn before.
constexpr int kFooterHeight = 40;
constexpr int kLogoLeft = 835;
constexpr int kLogoRight = 1135;
constexpr int kFooterAlign = 0x20;
constexpr char kFooterFace[] = "???? ExtraBold";
constexpr int kFooterFontSize = 26;
constexpr char kWebAddress[] = "www.virellan.example";
constexpr int kScreenMaxWidth = 1262;
constexpr int kScreenMaxHeight = 695;

// Print styles that print one page when the song lacks the tracks they show.
constexpr int kStyleSecondCopy = 8;
constexpr int kStyleDrum = 15;
constexpr int kStyleAltStaff = 16;

LOGFONTA FooterFont() {
    LOGFONTA font{};
    font.height = -kFooterFontSize;
    font.weight = 700;
    font.charSet = 129;
    font.outPrecision = 3;
    font.clipPrecision = 2;
    font.quality = 5;
    std::memcpy(font.faceName, kFooterFace, sizeof kFooterFace);
    return font;
}

// The staff flag and the shared settings have to change together. Both courseFit entries are the
// opposite of the flag: turning it off sets them to true.
void SetAutoCourses(CKMidiStaff& staff, bool on) {
    staff.autoCourses = on ? 1 : 0;
    notarix::ViewSettings& settings = notarix::Settings();
    settings.autoCourses = on;
    settings.courseFit[0] = settings.courseFit[1] = !on;
}

}  // namespace

// Returns the number of pages, or 0 without a staff or a shown track. In the second case the staff
// is already in print layout, so EndPrinting is still needed to bring the screen back.
int CNotarix::BeginPrinting(int mode, int style, int style2, int staffStyle1, int staffStyle2, int flag6,
                            int value7) {
    if (!staff_) return 0;
    CKMidiEditor& staff = *staff_;
    const int32_t values[7] = {mode, style, style2, staffStyle1, staffStyle2, flag6, value7};
    std::copy(std::begin(values), std::end(values), printValues_);
    // A second call while printing keeps what the first one saved.
    if (!printSaved_) {
        savedRecordTrackCount_ = staff.recordTrackCount;
        savedOverwritePlay_ = staff.overwritePlay;
        savedShownTracks_ = staff.auxList;
        savedAppliedViewMode_ = appliedViewMode_;
        savedStaffViewMode_ = staff.staffViewMode;
        printSaved_ = true;
    }
    staff.recordTrackCount = 0;
    // Without record staves no staff has a record partner: the page joins and braces the song's.
    staff.overwritePlay = 0;
    const LOGFONTA footer = FooterFont();
    printFooterFont_.SetLogFont(&footer);

    const bool hasSecondCopy = staff.HasRap2Source();
    const bool hasDrum = staff.MarkDrumTracks(false);
    const bool hasAltStaff = staff.MarkLowBassTracks(false);
    mode = ViewModeForSong(mode);
    // printValues_ keeps the mode as passed in; only this local copy falls back. For a song
    // without drum tracks, mode 4 becomes 1.
    if ((mode == 3 && !hasSecondCopy) || (mode == 4 && !hasDrum) || (mode == 5 && !hasAltStaff)) mode = 1;
    ApplyStaffViewMode(mode, false);

    // The sizes are saved before the page size replaces them below. The flag is off afterwards, so
    // a second call while printing does not save the page size over them.
    if (staff.autoCourses != 0) {
        savedViewSize_[0] = staff.layout.maxWidth;
        savedViewSize_[1] = staff.layout.maxHeight;
        SetAutoCourses(staff, false);
        autoCoursesWereOn_ = true;
    }
    staff.layout.layoutFlags = StaffLayout::kPrint;
    staff.SetPrintLayout(style, style2, staffStyle1, flag6, staffStyle2, value7);
    staff.layout.maxWidth = notarix::kPrintPageWidth;
    staff.layout.maxHeight = notarix::kPrintPageHeight;
    Relayout(notarix::kPrintPageWidth, notarix::kPrintPageHeight);

    printPageStarts_.clear();
    printPageHeights_.clear();
    if (staff.VisibleTrackCount(false) <= 0 || staff.VisibleTrack(0) == nullptr) return 0;
    std::vector<notarix::PrintPage> pages = notarix::ComputePrintPages(staff);
    if ((style == kStyleSecondCopy && !hasSecondCopy) || (style == kStyleDrum && !hasDrum) ||
        (style == kStyleAltStaff && !hasAltStaff))
        pages.resize(std::min<size_t>(pages.size(), 1));
    for (const notarix::PrintPage& page : pages) {
        printPageStarts_.push_back(page.start);
        // The stored height includes the top margin: content of 3000 under a margin of 100 is kept
        // as 3100, and UpdatePrintPage takes the margin off again.
        printPageHeights_.push_back(page.height + staff.layout.topMargin);
    }
    return PrintPageCount();
}

// Pages count from 1. Returns the number of items in pageList_, or 0 when the request is refused,
// in which case the list keeps its old content.
int CNotarix::UpdatePrintPage(int page) {
    // Outside print layout the print values would overwrite the screen's style options.
    if (!staff_ || !IsPrinting() || page < 1 || page > PrintPageCount()) return 0;
    CKMidiEditor& staff = *staff_;
    const int32_t* v = printValues_;
    // Index 5 goes before index 4, matching flag6 before staffStyle2 in BeginPrinting's call.
    staff.SetPrintLayout(v[1], v[2], v[3], v[5], v[4], v[6]);
    // Page one's header moved the origin; later pages keep the margin their breaks were made with.
    staff.ResetPrintOrigin();
    const int start = printPageStarts_[page - 1];
    const int height = printPageHeights_[page - 1] - staff.layout.topMargin;
    staff.layout.viewOrigin[1] = start;
    // Held until the return, so that another holder of the lock does not meet a cleared list or a
    // page without its footer.
    ScopedLock listLock(&pageList_.Lock());
    pageList_.Clear();
    // The rectangle begins one top margin above the page start: with start 3000, margin 100 and
    // height 2900 it covers y 2900 to 5900.
    const ItemBox rect{0, start - staff.layout.topMargin, notarix::kPrintPageWidth, start + height};
    staff.DrawPrintPage(&pageList_, &pageList_, 0, &rect);
    AddPrintFooter(page);
    return static_cast<int>(pageList_.Count());
}

void CNotarix::AddPrintFooter(int page) {
    const StaffLayout& layout = staff_->layout;
    // With a bottom margin of 100 the footer box runs from y 3368 to 3408.
    const int bottom = notarix::kPrintPageHeight - staff_->printStyle[PrintStyle::BottomMargin];
    const ItemBox box{layout.leftMargin, bottom - kFooterHeight, notarix::kPrintPageWidth - layout.rightMargin, bottom};
    char text[32];
    std::snprintf(text, sizeof text, "%d / %d", page, PrintPageCount());
    const FontHolder* savedFont = pageList_.font;
    pageList_.font = &printFooterFont_;
    if (notarix::Settings().pianoMode) {
        pageList_.AddRegion(box.left + kLogoLeft, box.top, box.left + kLogoRight, box.bottom);
        ItemBox numberBox = box;
        pageList_.AddAlignedText(text, &numberBox,
                                 kFooterAlign | kAlignMiddle | (page % 2 == 0 ? kAlignRight : 0));
    } else {
        ItemBox addressBox = box;
        pageList_.AddAlignedText(kWebAddress, &addressBox, kFooterAlign | kAlignMiddle | kAlignRight);
        ItemBox numberBox = box;
        pageList_.AddAlignedText(text, &numberBox, kFooterAlign | kAlignMiddle | kAlignCentre);
    }
    pageList_.font = savedFont;
}

// The indices are all checked before anything changes, so after false the caller can still let the
// view mode choose.
bool CNotarix::RestoreShownTracks() {
    CKMidiEditor& staff = *staff_;
    // A host shows at least one track; an empty list was the view mode's, so the mode chooses again.
    if (savedShownTracks_.empty()) return false;
    const int n = static_cast<int>(staff.tracks.size());
    for (int index : savedShownTracks_)
        if (index < 0 || index >= n) return false;
    ShowTrackList(savedShownTracks_.data(), static_cast<int>(savedShownTracks_.size()));
    appliedViewMode_ = savedAppliedViewMode_;
    staff.staffViewMode = savedStaffViewMode_;
    return true;
}

void CNotarix::EndPrinting() {
    if (!staff_) return;
    CKMidiEditor& staff = *staff_;
    staff.layout.layoutFlags = StaffLayout::kScreen;
    const bool saved = printSaved_;
    if (saved) {
        staff.recordTrackCount = savedRecordTrackCount_;
        staff.overwritePlay = savedOverwritePlay_;
        printSaved_ = false;
    }
    ApplyStyleOptions();
    // The host's own choice of tracks is kept, not replaced by the view mode's.
    if (!saved || !RestoreShownTracks()) ApplyStaffViewMode(staffViewMode, false);
    // Only a run that turned autoCourses off has saved sizes; otherwise the fixed screen maximum
    // applies.
    if (autoCoursesWereOn_) {
        staff.layout.maxWidth = savedViewSize_[0];
        staff.layout.maxHeight = savedViewSize_[1];
        SetAutoCourses(staff, true);
        autoCoursesWereOn_ = false;
    } else {
        staff.layout.maxWidth = kScreenMaxWidth;
        staff.layout.maxHeight = kScreenMaxHeight;
    }
    // Comes last because it has to lay out with the flags, tracks and maximum sizes set above.
    Relayout(viewWidth_, viewHeight_);
}
