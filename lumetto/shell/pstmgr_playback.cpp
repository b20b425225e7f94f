// The playback loop: each play-time report of the engine moves the score, the keyboard and the
// seek bar, jumps back at the end of a repeated section and ends or repeats the song.
#include <QVariant>

#include <algorithm>

#include "shell/pstmgr.h"
#include "views/piano.h"
#include "views/staff_image.h"
#include "views/staff_view.h"

namespace {

constexpr int kEndDelayMs = 2000;
const char* const kRepeatOnImage = "../image/StaffMenu/repeathighlight.png";
const char* const kRepeatOffImage = "../image/StaffMenu/repeat.png";

}  // namespace

void PstMgr::timeUpdate(int, int lParam) {
    // Reports posted before a pause, stop or close arrive after it.
    if (!songOpen_ || !playing_ || lParam < 0) return;
    Piano* piano = Piano::instance();
    if (totalTime_ > 0) {
        currentTime_ = std::min(lParam, totalTime_);
        if (piano != nullptr) piano->setPlayTime(currentTime_);
    }
    StaffView& view = *staffView_;
    const bool sectionRepeat = view.isSectionRepeat();
    const bool newBeat = view.isNewBeat(currentTime_);
    const bool leadInBeat = !sectionRepeat && newBeat && view.isInLeadIn(currentTime_);
    const int shown = shownTime();
    const bool cursorBeat = view.isNewCursorBeat(shown, SQ_GetCurBpm() - tempoChange_);

    // With beat ticks the page is drawn once a beat; otherwise at every report.
    const bool beatTicks = staffSetting_.mTickEnabled && staffSetting_.mTickType == 0;
    bool leadInStep = leadInBeat;
    if (cursorBeat || !beatTicks) {
        view.drawPage(shown, false);
        view.updatePlayNotes(shown);
        view.drawPlayNotes(beatTicks);
        leadInStep = true;
    }
    if (leadInStep) {
        if (!sectionRepeat) view.drawLeadInCountdown();
        if (staffImage_ != nullptr) staffImage_->update();
    }
    if (piano != nullptr && piano->highLightMelody()) piano->updateMelodyHighlight(currentTime_, keyShift_);
    setSeekBarValue(currentTime_);
    followKeySignature();

    if (sectionRepeat && currentTime_ >= view.sectionEndTime()) {
        const int start = view.sectionStartTime(StaffView::kSectionLeadMs);
        if (staffSetting_.mSectCountInEnabled) {
            pausePlay();
            seek(start, false);
            redrawStaffImage(start);
            startCountIn();
        } else {
            seek(start, false);
        }
    }

    // A song without measures has no end to reach.
    if (totalTime_ > 0 && currentTime_ == totalTime_) {
        if (songRepeat_) {
            seek(0, true);
            if (piano != nullptr) piano->clearMelodyHighlight();
            return;
        }
        if (playing_) playPause();
        endDelayTimer_->start(kEndDelayMs);
    }
}

bool PstMgr::setSeekBarValue(int timeMs) {
    if (timeSeekBar_ == nullptr || totalTime_ <= 0) return false;
    // Long songs overflow 32 bits here.
    const long long value = static_cast<long long>(timeMs) * 1000 / totalTime_;
    if (value > 1000) return false;
    seekByPlayer_ = true;
    timeSeekBar_->setProperty("value", static_cast<int>(value));
    seekByPlayer_ = false;
    return true;
}

void PstMgr::timeChanged(int p_value) {
    p_value = std::clamp(p_value, 0, 1000);
    seek(static_cast<int>(static_cast<long long>(totalTime_) * p_value / 1000), true);
}

void PstMgr::finishEndDelay() {
    endDelayTimer_->stop();
    if (songOpen_) stopAndRewind();
    invokeMain("recordStop");
}

void PstMgr::toggleSongRepeat() {
    songRepeat_ = !songRepeat_;
    if (repeatButton_ != nullptr) repeatButton_->setProperty("imgPath", QString(songRepeat_ ? kRepeatOnImage : kRepeatOffImage));
}
