// The transport: play, pause, stop, moving the position, skipping a measure, the section repeat,
// the pinned staff menu and the pictures of the buttons that show them.
#include <QVariant>

#include <cstdlib>

#include "audio/piano_setting.h"
#include "cast/cast_manager.h"
#include "notarix.h"
#include "shell/pstmgr.h"
#include "shell/rt_setting.h"
#include "views/piano.h"
#include "views/staff_image.h"
#include "views/staff_view.h"

namespace {

// Drives playback of the open song and keeps the buttons, seek bar, staff picture and cast clients
// in step with it. Play goes from playPause through startPlay to a count-in or straight to
// resumePlayback; pausePlay is the way back and may also end a practice run. The start delay,
// count-in and end delay are timers that must be stopped before the transport changes state. Most
// methods share playing_ and currentTime_, and moves of the position go through seek.
const char* const kPlayImage = "../image/StaffMenu/play.png";
const char* const kPauseImage = "../image/StaffMenu/pause.png";
const char* const kGreenPlayImage = "../image/StaffMenu/greenPlay.png";
const char* const kGreenPauseImage = "../image/StaffMenu/greenPause.png";
const char* const kSectionOnImage = "../image/StaffMenu/subrepeathighlight.png";
const char* const kSectionOffImage = "../image/StaffMenu/subrepeat.png";
const char* const kPinnedImage = "../image/StaffMenu/paperclip_fixed.png";
const char* const kUnpinnedImage = "../image/StaffMenu/paperclip_unfixed.png";

// The result screen shows its controls in green.
constexpr int kResultScreen = 2;
// On a cast client the host's small corrections are not worth a jump.
constexpr int kCastClientSeekSlack = 499;

}  // namespace

// The signal belongs to a QML object, hence the string-based connect. Call it once for each bar: a
// repeated connect would run the slots twice for one seek.
void PstMgr::setTimeSeekBar(QObject* p_timeSeekBar) {
    if (p_timeSeekBar == nullptr) return;
    timeSeekBar_ = p_timeSeekBar;
    connect(p_timeSeekBar, SIGNAL(seeked(int)), this, SLOT(timeChanged(int)));
    // The staff item is connected only if it already exists at this call.
    if (StaffImage* item = StaffImage::current())
        connect(p_timeSeekBar, SIGNAL(seeked(int)), item, SLOT(timeChanged(int)));
}

// playImageShown_ tells which picture is up, so a call that changes nothing returns early. The
// green or plain picture is therefore chosen only when the state flips.
void PstMgr::showPlayState(bool playing) {
    if (playButton_ == nullptr) return;
    const bool green = screenMode_ == kResultScreen;
    if (playing) {
        if (!playImageShown_) return;
        playButton_->setProperty("imgPath", QString(green ? kGreenPauseImage : kPauseImage));
        if (startButton_ != nullptr) startButton_->setProperty("bPlayState", true);
        playImageShown_ = false;
    } else {
        if (playImageShown_) return;
        playButton_->setProperty("imgPath", QString(green ? kGreenPlayImage : kPlayImage));
        if (startButton_ != nullptr) startButton_->setProperty("bPlayState", false);
        playImageShown_ = true;
    }
}

void PstMgr::showSectionRepeat(bool on) {
    if (subRepeatButton_ != nullptr) subRepeatButton_->setProperty("imgPath", QString(on ? kSectionOnImage : kSectionOffImage));
}

void PstMgr::showStaffMenuPinned() {
    if (menuFixedButton_ != nullptr)
        menuFixedButton_->setProperty("imgPath", QString(staffMenuPinned_ ? kPinnedImage : kUnpinnedImage));
}

// Dividing by 20.0 keeps the fraction: a volume of 10 becomes 0.5. Whoever stops the count-in
// early has to call this.
void PstMgr::restoreKeyboardVolume() { SQ_SetRealtimeVolume(static_cast<float>(PianoSetting::instance()->volume() / 20.0)); }

void PstMgr::redrawStaffImage(int timeMs) {
    if (staffImage_ != nullptr) staffImage_->UpdateStaffImage(timeMs, true);
}

// Returns whether a timer was running, which lets startPlay and pausePlay treat the press as a
// cancel and go no further.
bool PstMgr::stopTransportTimers(bool resetPlayButton) {
    bool stopped = false;
    if (startDelayTimer_->isActive()) {
        startDelayTimer_->stop();
        stopped = true;
    }
    if (countInTimer_.isActive()) {
        countInTimer_.stop();
        restoreKeyboardVolume();
        stopped = true;
    }
    if (endDelayTimer_->isActive()) {
        endDelayTimer_->stop();
        stopped = true;
    }
    if (resetPlayButton) showPlayState(false);
    return stopped;
}

QStringList PstMgr::runningTransportTimers() const {
    QStringList running;
    if (countInTimer_.isActive()) running << "countIn";
    if (startDelayTimer_->isActive()) running << "startDelay";
    if (endDelayTimer_->isActive()) running << "endDelay";
    return running;
}

void PstMgr::playPause() {
    if (playing_) {
        pausePlay();
        // Set after pausePlay, which may first save and score the run.
        if (RtSetting::instance()->playMode() == 2) NX_SetRtOverWritePlayState(2);
    } else if (songOpen_) {
        if (currentTime_ == totalTime_) SQ_Seek(0);
        startPlay();
    } else if (!songPath_.isEmpty()) {
        // The path is known but the song is not open, so it is opened first and playback follows
        // after the start delay.
        onMidiFileOpen(songPath_);
        startCountInDelay();
    }
}

void PstMgr::startPlay() {
    if (castMode == 1) CastManager::instance()->sendPlay(currentTime_);
    // Play during a start delay, a count-in or the end delay only cancels it.
    if (stopTransportTimers(true)) return;
    if (staffView_->isSectionRepeat()) {
        const int start = staffView_->sectionStartTime(StaffView::kSectionLeadMs);
        // Both ends belong to the section: with a start of 8000 and an end of 12000, play at 12000
        // goes on from there, while at 12001 it jumps back to 8000.
        if (currentTime_ < start || currentTime_ > staffView_->sectionEndTime()) {
            seek(start, false);
            redrawStaffImage(start);
        }
        if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", false);
    }
    if (staffView_->needsCountIn(currentTime_)) {
        startCountIn();
        return;
    }
    resumePlayback();
}

void PstMgr::resumePlayback() {
    // A run held by a print is handed on to the recorder as one that continues. The hold is then
    // cleared, so that a later stop does not end the run a second time.
    recorderGoesOn_ = runPausedByPrint_;
    runPausedByPrint_ = false;
    StaffView::forgetCursorBeat();
    SQ_Play();
    playing_ = true;
    showPlayState(true);
}

void PstMgr::pausePlay(int reason) {
    if (castMode == 1) CastManager::instance()->sendPause(currentTime_);
    // Read before stopTransportTimers, which stops this very timer.
    const bool countingIn = countInTimer_.isActive();
    if (stopTransportTimers(true)) {
        countInHeldByPrint_ = countingIn && reason == kPauseToPrint;
        // The count-in's badge goes with it.
        if (countingIn && songOpen_ && reason != kPauseToClose) redrawStaffImage(shownTime());
        return;
    }
    // Kept because playing_ is cleared before the test that decides whether a run ended.
    const bool wasPlaying = playing_;
    if (staffView_->isSectionRepeat() && timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", true);
    SQ_Pause(0);
    playing_ = false;
    showPlayState(false);
    if (Piano* piano = Piano::instance()) piano->clearMelodyHighlight();
    // A pause of a playing song in the practice screen ends the run; pausing a replayed run, or
    // a pause with nothing playing, ends nothing; a print's pause keeps the run for the next play.
    if (!wasPlaying || screenMode_ != 1 || fileRtMode_ != 0) return;
    // Comes after SQ_Pause, since finishRTPlay saves the run and opens the saved track in place of
    // the song. kPauseToClose matches neither branch, so closing gives no result.
    if (reason == kPauseByUser) finishRTPlay();
    else if (reason == kPauseToPrint) runPausedByPrint_ = true;
}

void PstMgr::endRunPausedByPrint() {
    if (!runPausedByPrint_) return;
    runPausedByPrint_ = false;
    // Checked again because the screen or the open file may have changed since the print paused
    // the run.
    if (screenMode_ == 1 && fileRtMode_ == 0) finishRTPlay();
}

void PstMgr::stopAndRewind() {
    stopTransportTimers(true);
    if (playing_) pausePlay();
    else endRunPausedByPrint();
    seek(0, false);
    // Drawn explicitly, as seek returns at once when the position is already 0.
    redrawStaffImage(0);
    pinStaffMenu();
    invokeMain("initStaffPianoBoardState");
}

void PstMgr::stop() {
    if (songOpen_) stopAndRewind();
}

void PstMgr::skiptoStart() {
    if (!songOpen_) return;
    stopTransportTimers(true);
    if (playing_) pausePlay();
    else endRunPausedByPrint();
    seek(0, false);
    redrawStaffImage(0);
}

void PstMgr::seek(int timeMs, bool keepSeekBar) {
    if (!songOpen_) return;
    // At 10000 a host position of 10499 is ignored and 10500 is followed. A return to 0 is exempt,
    // so a rewind always gets through this test.
    if (castMode == 2 && timeMs != 0 && std::abs(timeMs - currentTime_) <= kCastClientSeekSlack) return;
    if (timeMs == currentTime_) return;
    // Must be set before followKeySignature, which looks up the key at currentTime_.
    currentTime_ = timeMs;
    // Once the position moves, the count-in held for a print no longer applies.
    countInHeldByPrint_ = false;
    if (Piano* piano = Piano::instance()) piano->seekMelodySearch(timeMs);
    SQ_Seek(timeMs);
    followKeySignature();
    if (!keepSeekBar) setSeekBarValue(timeMs);
    if (castMode == 1) CastManager::instance()->sendSeek(timeMs);
}

bool PstMgr::skipOneMeasure(bool next) {
    if (!songOpen_) return false;
    // The timers stop even if no move follows; the play button's picture is left as it is.
    stopTransportTimers(false);
    const int t = NX_GetMoveOnePart(currentTime_, next);
    if (t < 0 || t > totalTime_) return false;
    if (!next && playing_) {
        if (Piano* piano = Piano::instance()) piano->rewindMelodySearch(25);
    }
    // The seek bar is left alone here; for a paused song it is set below, and that call's result
    // is returned.
    seek(t, true);
    if (playing_) return true;
    // Drawn at the position itself: a later redraw of the paused score shows the same beat.
    redrawStaffImage(t);
    return setSeekBarValue(t);
}

void PstMgr::clearSectionRepeat() {
    staffView_->clearSectionRepeat();
    showSectionRepeat(false);
}

// The section can change only while nothing plays, so a count-in or playback is stopped first; in
// practice that pause can end the run. The bounds are stored whether the repeat was switched on or
// off.
void PstMgr::toggleSectRepeat(int firstPart, int lastPart, int firstBeat, int lastBeat) {
    if (!songOpen_) return;
    if (countInTimer_.isActive()) {
        countInTimer_.stop();
        showPlayState(false);
        restoreKeyboardVolume();
    }
    if (playing_) pausePlay();
    staffView_->toggleSectionRepeat();
    const bool on = staffView_->isSectionRepeat();
    showSectionRepeat(on);
    // Measures arrive counted from 1 and are stored from 0, so 3 becomes 2; beats are passed on
    // unchanged.
    staffView_->setSectionFirstPart(firstPart - 1);
    staffView_->setSectionLastPart(lastPart - 1);
    staffView_->setSectionFirstBeat(firstBeat);
    staffView_->setSectionLastBeat(lastBeat);
    // Redrawn only after all four bounds are set, so the picture never shows the new state with
    // old bounds.
    redrawStaffImage(currentTime_);
    setMetronomeRange(on);
    sendMetronome();
}

// With no song open the answer is -1, as it is for getMaxPartNo and getRyhthmNumerator.
int PstMgr::getCurPartNo() const { return songOpen_ ? staffView_->partNoAt(shownTime()) : -1; }

int PstMgr::getMaxPartNo() const { return songOpen_ ? staffView_->measureCount : -1; }

bool PstMgr::sectRepeatState() const { return staffView_->isSectionRepeat(); }

int PstMgr::getRyhthmNumerator() const { return songOpen_ ? staffView_->rhythmNumerator() : -1; }

void PstMgr::pinStaffMenu() {
    if (staffMenuPinned_) return;
    staffMenuPinned_ = true;
    showStaffMenuPinned();
}

void PstMgr::toggleStaffMenuFixed() {
    staffMenuPinned_ = !staffMenuPinned_;
    showStaffMenuPinned();
}

// Works as a setter: it flips the pin only when the wanted state differs, so repeated calls are
// harmless.
void PstMgr::toggleStaffMenuFixed(bool p_fixed) {
    if (p_fixed != staffMenuPinned_) toggleStaffMenuFixed();
}
