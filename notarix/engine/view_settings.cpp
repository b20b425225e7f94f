// View settings of the engine, the relayout for a view size and the display setters.
#include <algorithm>

#include "engine/notarix_engine.h"
#include "engine/settings.h"
#include "score/score_note.h"
#include "score/score_track.h"

namespace {

// SetGradeViewMode lays the strip out at this fixed height; only its width follows the music.
constexpr int kGradeStripHeight = 180;

}  // namespace

void CNotarix::SetDefaultViewSettings() {
    viewSettings = ViewSettings{};
    // The mode is kept outside ViewSettings, so the line above does not reset it. ViewModeForSong
    // may still turn this 3 into piano staves for a song that has them.
    staffViewMode = 3;
}

void CNotarix::ApplyStyleOptions() {
    // Without a staff the values simply stay in viewSettings; the setters store there first and
    // then call this to hand them on.
    if (!staff_) return;
    const ViewSettings& v = viewSettings;
    staff_->SetStyleOptions(v.viewStyle, v.noteScaleType, v.balanceNote ? 1 : 0, v.staffStyle1, v.staffStyle2);
}

void CNotarix::Relayout(int width, int height, int lineSpaceHint) {
    // Several callers hold managerLock_ already when they come here, so the lock has to allow the
    // same thread to take it again.
    ScopedLock lock(&managerLock_);
    if (!IsSongLoaded()) return;
    // While screen layouts wait, only the last request is remembered, each one replacing the one
    // before. A print is laid out at once.
    if (screenLayoutsWait_ && !staff_->layout.IsPrint()) {
        waitingScreenLayout_ = ScreenLayoutAsked{width, height, lineSpaceHint};
        pageDirty_ = 1;
        return;
    }
    StaffLayout& layout = staff_->layout;
    layout.viewOrigin[0] = 0;
    layout.viewOrigin[1] = 0;
    layout.showAllPartNumbers = showAllPartNo_;
    notarix::RelayoutOptions options;
    // Zero tells the layout that the number is not fixed, so a fixed mode with a count of 0 is
    // raised to 1.
    options.fixedCourses = fixedCourseMode_ != 0 ? std::max(fixedCourseCount_, 1) : 0;
    options.increments = {increaseFinger_, increaseDyn_, increaseInfo_};
    options.cache = &fontCache_;
    options.lineSpaceHint = lineSpaceHint;
    notarix::RelayoutStaff(*staff_, width, height, options);
    // The totals are copied after RelayoutStaff, which works them out for the new size.
    drawExtent_[0] = layout.totalWidth;
    drawExtent_[1] = layout.totalHeight;
    // The lists take the view size before RenderPage fills the page.
    for (NoteItemList* list : {&pageList_, &wipeList_, &thirdList_}) {
        list->width = layout.viewWidth;
        list->height = layout.viewHeight;
    }
    RenderPage(currentTime_);
    pageDirty_ = 1;
}

void CNotarix::WaitScreenLayouts(bool wait) {
    ScopedLock lock(&managerLock_);
    screenLayoutsWait_ = wait;
    if (wait || !waitingScreenLayout_) return;
    // The request is copied because reset destroys the stored one. The wait flag is already off,
    // so Relayout does the work now instead of storing the request again.
    const ScreenLayoutAsked asked = *waitingScreenLayout_;
    waitingScreenLayout_.reset();
    Relayout(asked.width, asked.height, asked.lineSpaceHint);
}

void CNotarix::RelayoutForPageSize() {
    if (!staff_) return;
    Relayout(staff_->layout.viewWidth, staff_->layout.viewHeight);
}

void CNotarix::RelayoutWithViewSize() {
    ScopedLock lock(&managerLock_);
    if (!IsSongLoaded()) return;
    staff_->layout.viewOrigin[0] = 0;
    staff_->layout.viewOrigin[1] = 0;
    staff_->layout.maxWidth = maxStaffWidth_;
    staff_->layout.maxHeight = maxStaffHeight_;
    // Relayout renders the page at currentTime_, so the time goes back to the start before the
    // call.
    currentTime_ = 0;
    Relayout(viewWidth_, viewHeight_);
    currentSystem_ = -1;
}

int CNotarix::ResizeStaff(int width, int height) {
    // The size is stored even without a song, so that later layouts start from it; the answer is
    // then 0.
    viewWidth_ = width;
    viewHeight_ = height;
    if (!IsSongLoaded()) return 0;
    Relayout(width, height);
    return PageRecordCount(0);
}

void CNotarix::ShowAllPartNo(int on) {
    showAllPartNo_ = on;
    // The flag is set without a new layout; Relayout copies it from showAllPartNo_ again each
    // time.
    if (staff_) staff_->layout.showAllPartNumbers = on;
}

void CNotarix::SetMaxHeight(int height) {
    maxStaffHeight_ = height;
    if (!staff_) return;
    // With no staff yet, the limits stay in the engine, and RelayoutWithViewSize passes them on
    // later.
    staff_->layout.maxWidth = maxStaffWidth_;
    staff_->layout.maxHeight = height;
}

void CNotarix::SetAutoCourseCnt(bool on) {
    autoCourseCount_ = on ? 1 : 0;
    if (staff_) staff_->autoCourses = autoCourseCount_;
    notarix::Settings().autoCourses = on;
    // Both fit flags are the opposite of the automatic setting.
    notarix::Settings().courseFit[0] = !on;
    notarix::Settings().courseFit[1] = !on;
}

void CNotarix::SetFixedCourseCntMode(int mode, int count) {
    // The mode and count take effect at the next Relayout, which ignores the count while the mode
    // is 0.
    fixedCourseMode_ = mode != 0 ? 1 : 0;
    fixedCourseCount_ = count;
}

void CNotarix::SetStaffBaseDenom(int denom) {
    staffBaseDenom = denom;
    if (!staff_) return;
    staff_->baseDenominator = denom;
    // The score data needs a positive denominator: 0 or less becomes 32 there, while the engine
    // and the staff keep the value as given.
    if (staff_->scoreData) staff_->scoreData->baseDenominator = denom > 0 ? denom : 32;
}

void CNotarix::SetPianoMode(int mode) {
    pianoMode_ = mode == 1 ? 1 : 0;
    notarix::ViewSettings& s = notarix::Settings();
    s.pianoMode = mode == 1;
    // The header lines belong to mode 0 alone, so a mode of 2 turns them off without turning the
    // piano mode on.
    s.headerMetronome = s.headerCredits = s.headerKeyLine = mode == 0;
    s.chordLetterSpacing = 1.2;
    s.pianoTopMargin = 25;
    s.pianoScore = true;
}

void CNotarix::RearrangeMeasures() {
    ScopedLock lock(&managerLock_);
    // Notes written again may choose another staff height, or put octave lines over the lyrics
    // or take them away: the track heights come from a relayout.
    if (IsSongLoaded() && (staff_->StaffRowsChanged() || staff_->LyricRoomUnderOctaveLinesChanged())) {
        Relayout(viewWidth_, viewHeight_);
        return;
    }
    if (IsSongLoaded()) {
        // When the heights still hold, placing the measures again is enough, and the view origin
        // is not reset as Relayout would do.
        staff_->ArrangeMeasures(nullptr);
        drawExtent_[0] = staff_->layout.totalWidth;
        drawExtent_[1] = staff_->layout.totalHeight;
    }
    pageDirty_ = 1;
}

bool CNotarix::SetStaffViewMode(int mode, bool relayout) {
    if (!staff_ || mode == staffViewMode) return false;
    staff_->guitarTabFret = 0;
    const int previous = staffViewMode;
    staffViewMode = mode;
    {
        ScopedLock lock(&managerLock_);
        // The tablature is updated after the fret went back to 0 and before the mode picks the
        // tracks to show.
        if (IsSongLoaded()) staff_->UpdateTabTrack();
        if (ApplyStaffViewMode(mode, true) != 1) {
            // The staves of a song's own notes are not kept for the next song when this one has none to show.
            if (mode == NX_VIEW_PIANO_STAVES || mode == NX_VIEW_NOTE_TRACKS) staffViewMode = previous;
            return false;
        }
    }
    // A caller that passes false has the new tracks chosen but must do the layout itself.
    if (relayout) Relayout(viewWidth_, viewHeight_);
    pageDirty_ = 1;
    return true;
}

void CNotarix::Set8vaShow(bool on) {
    if (!staff_ || viewSettings.show8va == on) return;
    viewSettings.show8va = on;
    staff_->show8va = on ? 1 : 0;
    staff_->layout.show8vaCopy = staff_->show8va;
    // The flags are set first because this rebuilds the notes, and the rebuild has to find the new
    // setting.
    ReapplyToneTranspose();
    RearrangeMeasures();
}

void CNotarix::SetTabFret(int value) {
    if (!staff_) return;
    const int fret = value & 0xF;
    // The low four bits are the fret and the next four choose the instrument: 0x05 is fret 5 on
    // the guitar, 0x13 is fret 3 on the ukulele.
    int32_t& slot = (value & 0xF0) == 0 ? staff_->guitarTabFret : staff_->ukuleleTabFret;
    if (slot == fret) return;
    slot = fret;
    {
        ScopedLock lock(&managerLock_);
        if (IsSongLoaded()) staff_->UpdateTabTrack();
    }
    RearrangeMeasures();
}

void CNotarix::SetBallanceNote(bool on) {
    if (!staff_ || viewSettings.balanceNote == on) return;
    viewSettings.balanceNote = on;
    ApplyStyleOptions();
    RearrangeMeasures();
}

void CNotarix::SetNoteScaleType(int type) {
    if (!staff_ || viewSettings.noteScaleType == type) return;
    viewSettings.noteScaleType = type;
    ApplyStyleOptions();
    RearrangeMeasures();
}

void CNotarix::SetViewStyle(int style) {
    if (!staff_ || viewSettings.viewStyle == style) return;
    viewSettings.viewStyle = style;
    ApplyStyleOptions();
    // A change of style needs the whole layout again at its present size, where the note settings
    // above get by with new measures.
    RelayoutForPageSize();
}

void CNotarix::SetStaffStyle(int first, int second) {
    if (!staff_ || (viewSettings.staffStyle1 == first && viewSettings.staffStyle2 == second)) return;
    viewSettings.staffStyle1 = first;
    viewSettings.staffStyle2 = second;
    ApplyStyleOptions();
    RelayoutForPageSize();
}

void CNotarix::SetHymnInfo(int first, int second, int third) {
    if (!staff_) return;
    // The shared setting is written before the test for no change, so it follows the call even
    // when the staff already has these values.
    notarix::Settings().hymn = first != 0;
    if (staff_->hymnOn == first && staff_->hymnVoice == second && staff_->hymnKind == third) return;
    staff_->hymnOn = first;
    staff_->hymnVoice = second;
    staff_->hymnKind = third;
    if (IsSongLoaded()) RebuildHymnParts();
    RelayoutForPageSize();
}

// Turns the staff into a one-track strip for a while, collects the graded sections from it and
// puts the view back. Returns the number of sections, 0 without a song or shown tracks and -1
// without a staff.
int CNotarix::SetGradeViewMode(int* width, const int32_t* grades, int count, int spacing) {
    if (!staff_) return -1;
    ScopedLock lock(&managerLock_);
    if (!IsSongLoaded() || staff_->VisibleTrackCount(false) <= 0) return 0;
    StaffLayout& layout = staff_->layout;
    const uint32_t savedFlags = layout.layoutFlags;
    const int16_t savedGrade = layout.gradeViewMode;
    const int savedMode = staffViewMode;
    // This has to be a copy, since SetVisibleTracks below replaces the shown tracks.
    const std::vector<int> savedTracks = staff_->auxList;

    layout.layoutFlags = StaffLayout::kGradeView;
    layout.gradeViewMode = 1;
    layout.viewOrigin[0] = layout.viewOrigin[1] = 0;
    // The strip is one track high: it shows the first shown track alone.
    staff_->SetVisibleTracks(savedTracks.data(), 1);
    int w = staff_->ArrangeGradeView(nullptr, nullptr);
    if (w < 1) w = 1;
    Relayout(w, kGradeStripHeight, spacing);
    if (width != nullptr) *width = w;
    // The sections are collected on the strip, where the measures have their strip x.
    if (grades != nullptr && count > 0) {
        staff_->CollectGradeParts(count, grades);
    } else {
        // Without grades from the caller, the lists are built from the grade each note already
        // carries, one entry per note in track order.
        for (int i = 0; i < staff_->VisibleTrackCount(false); ++i) {
            CKScoreTrack* track = staff_->VisibleTrack(i);
            if (track == nullptr) continue;
            std::vector<int32_t> held(track->notes.size());
            for (size_t n = 0; n < held.size(); ++n) held[n] = track->notes[n]->grade;
            track->BuildGradeLists(held.data(), static_cast<int>(held.size()));
        }
    }
    // The strip has a fixed style of its own; ApplyStyleOptions further down brings back the
    // user's from viewSettings.
    staff_->SetStyleOptions(0, 1, 0, 1, 0);
    RenderPage(currentTime_);

    gradeMeasures_.clear();
    gradeValues_.clear();
    if (CKScoreTrack* track = staff_->VisibleTrack(0)) {
        const int n = static_cast<int>(track->gradeParts.size());
        for (int i = 0; i < n; ++i) {
            // Part numbers count from 0 and the list from 1, so part 0 is stored as 1. Both lists
            // grow together and share their index.
            gradeMeasures_.push_back(track->GetSectionPart(i) + 1);
            gradeValues_.push_back(track->GetSectionValue(i));
        }
    }

    layout.layoutFlags = savedFlags;
    layout.gradeViewMode = savedGrade;
    ApplyStyleOptions();
    layout.viewOrigin[0] = layout.viewOrigin[1] = 0;
    // The tracks go back before the mode is applied: ApplyStaffViewMode looks at whether tracks
    // are shown, and in some cases it keeps the ones it finds.
    staff_->SetVisibleTracks(savedTracks.data(), static_cast<int>(savedTracks.size()));
    ApplyStaffViewMode(savedMode, false);
    pageDirty_ = 1;
    return static_cast<int>(gradeMeasures_.size());
}

void CNotarix::GetGradePartInfos(int* measures, int* values, int max) const {
    // A max of 0 or less must leave here, as a negative one would turn into a huge size in the
    // cast below.
    if (max <= 0 || measures == nullptr || values == nullptr) return;
    // Copies the smaller of the two counts, so both arrays need room for max entries at most;
    // SetGradeViewMode returned the full number.
    const size_t n = std::min(gradeMeasures_.size(), static_cast<size_t>(max));
    std::copy_n(gradeMeasures_.begin(), n, measures);
    std::copy_n(gradeValues_.begin(), n, values);
}
