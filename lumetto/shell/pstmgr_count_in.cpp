// Count-in clicks before playback, the start delay, the engine metronome's range and the tick,
// count-in and cursor-delay settings behind them.
#include <QColor>

#include <algorithm>

#include "audio/piano_setting.h"
#include "notarix.h"
#include "shell/metronome_range.h"
#include "audio/midi_send.h"
#include "shell/pstmgr.h"
#include "views/staff_image.h"
#include "views/staff_view.h"

namespace {

// Indexed by the metronome sound, 0 to 2; index 1 gives note 44. setMetronomeSound() keeps other
// indexes out.
constexpr int kMetronomeNotes[3] = {56, 44, 33};
constexpr int kClickChannel = 15;
constexpr int kMaxCursorDelay = 1000;

int limitCursorDelay(int ms) { return std::clamp(ms, -kMaxCursorDelay, kMaxCursorDelay); }

}  // namespace

void PstMgr::startCountIn() {
    // A section repeats at the tempo it is played at.
    const int bpm = SQ_GetCurBpm();
    // Outside a section the tempo change is taken off again: a song played at 110 with a change of
    // +10 is counted in at 100.
    const int period = countInPeriodMs(staffView_->isSectionRepeat() ? bpm : bpm - tempoChange_);
    SQ_SetRealtimeVolume(1.0f);
    countInTimer_.start(period);
    // A count-in held by a print goes on at the beat it had reached. The flag serves once and is
    // cleared, so the next count-in starts at 0.
    if (!countInHeldByPrint_) countInBeat_ = 0;
    countInHeldByPrint_ = false;
    if (staffView_->isSectionRepeat()) redrawStaffImage(countInCursorTime());
    showPlayState(true);
}

int PstMgr::countInCursorTime() const {
    return staffView_->isSectionRepeat() ? staffView_->sectionStartTime(0) : currentTime_;
}

int PstMgr::shownTime() const {
    if (!staffView_->isSectionRepeat()) return currentTime_;
    const int start = staffView_->sectionStartTime(0);
    // During the lead before a section the cursor waits on the section's start. With a start of
    // 12000 and a lead from 10000, the times 10000 to 11999 show as 12000, while 9999 shows as
    // itself.
    const bool inLead = currentTime_ < start && currentTime_ >= staffView_->sectionStartTime(StaffView::kSectionLeadMs);
    return inLead ? start : currentTime_;
}

void PstMgr::updateCountIn() {
    const int n = countInBeat_;
    const int beats = staffView_->countInBeats();
    bool finished = false;
    if (staffView_->isSectionRepeat()) {
        int count = 0;
        const ScorePartInfo* measures = NX_GetScorePartInfos(&count);
        const int first = staffView_->sectionFirstPart();
        // Without measures, or with a first part outside them, this is 0 and the count ends on the
        // second tick.
        const int sectionBeats = measures != nullptr && first >= 0 && first < count ? measures[first].beatsPerMeasure : 0;
        // One tick more than the beats, because tick 0 makes no click: with 4 beats, ticks 1 to 4
        // click and tick 5 starts the section.
        finished = n >= sectionBeats + 1;
    } else if (staffView_->isPartialCountIn()) {
        // Ends on the second tick, so a partial count-in is drawn once and makes no click.
        finished = n >= 1;
    } else {
        finished = n >= beats;
    }
    if (finished) {
        // The timer stops first, so no further tick can fall into the playback that starts next.
        countInTimer_.stop();
        resumePlayback();
        restoreKeyboardVolume();
        return;
    }
    staffView_->draw(countInCursorTime(), true);
    // The number counts down: with 4 beats, ticks 0 to 3 draw 4, 3, 2 and 1.
    staffView_->drawCountIn(beats - n);
    if (staffImage_ != nullptr) staffImage_->update();
    if (n != 0) {
        sendNoteOn(kClickChannel, metronomeNote_, countInVolume_, SQ_KEYBOARD_PORT);
        sendNoteOff(kClickChannel, metronomeNote_, countInVolume_, SQ_KEYBOARD_PORT);
    }
    countInBeat_ = n + 1;
}

void PstMgr::startCountInDelay() {
    showPlayState(true);
    if (staffImage_ != nullptr) {
        staffImage_->setStartDelay(true);
        // An item that has no size yet is skipped, so the staff is not laid out for a width or
        // height of 0.
        const int width = static_cast<int>(staffImage_->width());
        const int height = static_cast<int>(staffImage_->height());
        if (width > 0 && height > 0) staffView_->setStaffSize(width, height);
    }
    const bool fromStart = staffSetting_.mStartDelayEnabled && currentTime_ == 0;
    // The user's delay counts only at the very start of the song: 3 seconds give 3000 ms and a
    // negative setting gives 0. Anywhere else, or with the delay off, it is 1000 ms.
    startDelayTimer_->start(fromStart ? std::max(0, staffSetting_.mStartDelaySeconds) * 1000 : 1000);
}

void PstMgr::finishStartDelay() {
    // Stopped before the start, so that a repeating timer can't start playback twice.
    startDelayTimer_->stop();
    startPlay();
    if (staffImage_ != nullptr) staffImage_->setStartDelay(false);
}

void PstMgr::sendMetronome() { SQ_SetMetronomeInfo(&metronome_); }

// Only fills in metronome_; the engine hears of it when sendMetronome() follows.
void PstMgr::setMetronomeRange(bool sectionRepeat) {
    if (sectionRepeat) {
        metronome_.on = staffSetting_.mSectCountInEnabled && loopMetronomeToEnd_ ? 1 : 0;
        metronome_.startMs = 0;
        metronome_.endMs = totalTime_;
        return;
    }
    // -1 stands for no lead-in, both before the view is asked and when its times span nothing.
    int leadInStart = -1;
    int leadInLastBeat = -1;
    staffView_->leadInTimes(&leadInStart, &leadInLastBeat);
    // A song that starts on its first beat has no lead-in to count.
    if (leadInLastBeat <= leadInStart) leadInStart = leadInLastBeat = -1;
    const MetronomeRange range = metronomeRange(staffSetting_.mCountInEnabled, metronomeToEnd_, leadInStart,
                                                leadInLastBeat, totalTime_);
    metronome_.on = range.on ? 1 : 0;
    metronome_.startMs = range.startMs;
    metronome_.endMs = range.endMs;
}

void PstMgr::enableCountIn(bool p_flag) {
    staffSetting_.mCountInEnabled = p_flag;
    // The choice is stored in any case, but during a section repeat the section's own settings
    // rule the metronome, so the engine is left alone.
    if (staffView_->isSectionRepeat()) return;
    setMetronomeRange(false);
    sendMetronome();
}

void PstMgr::setMetronomeToEnd(bool p_flag) {
    metronomeToEnd_ = p_flag;
    if (staffView_->isSectionRepeat()) return;
    setMetronomeRange(false);
    sendMetronome();
}

void PstMgr::enableSectCountIn(bool p_flag) {
    staffSetting_.mSectCountInEnabled = p_flag;
    // The metronome sounds in a section only with both section switches on, so with the other one
    // off there is nothing to change. setLoopMetronomeToEnd() is the mirror of this.
    if (!staffView_->isSectionRepeat() || !loopMetronomeToEnd_) return;
    metronome_.on = p_flag ? 1 : 0;
    metronome_.startMs = 0;
    metronome_.endMs = totalTime_;
    sendMetronome();
}

void PstMgr::setLoopMetronomeToEnd(bool p_flag) {
    loopMetronomeToEnd_ = p_flag;
    if (!staffView_->isSectionRepeat() || !staffSetting_.mSectCountInEnabled) return;
    metronome_.on = p_flag ? 1 : 0;
    metronome_.startMs = 0;
    metronome_.endMs = totalTime_;
    sendMetronome();
}

void PstMgr::setMetronomeSound(int p_index) {
    // An index outside the table is ignored and the sound stays as it was.
    if (p_index < 0 || p_index > 2) return;
    metronomeSound_ = p_index;
    metronomeNote_ = kMetronomeNotes[p_index];
    // The count-in clicks use metronomeNote_ and the engine uses metronome_.note, so both are set
    // to keep the two sounding alike.
    metronome_.note = static_cast<uint8_t>(metronomeNote_);
    sendMetronome();
}

void PstMgr::setCountInVolume(int p_volume) {
    countInVolume_ = p_volume;
    if (!metronomeHeld_) return;
    // Held to MIDI's velocity range before the cast, which would otherwise wrap: 300 would become
    // 44.
    metronome_.velocity = static_cast<uint8_t>(std::clamp(p_volume, 0, 127));
    sendMetronome();
}

// Painted opaque, as the score view paints the tick.
QColor PstMgr::getTickColor() const { return QColor(static_cast<QRgb>(staffSetting_.mTickColor)); }

QColor PstMgr::setTickColor(QString p_color) {
    const QColor colour(p_color);
    // A text that is no colour leaves the setting as it was, and the caller gets back the colour
    // in force.
    if (colour.isValid()) staffSetting_.mTickColor = colour.rgba();
    redrawCursor();
    return getTickColor();
}

QColor PstMgr::setBeatColor(QString p_color) {
    const QColor colour(p_color);
    // rgb() stores the colour as opaque, where the tick's rgba() keeps the alpha it was given.
    if (colour.isValid()) staffSetting_.mBeatColor = colour.rgb();
    redrawCursor();
    return getBeatColor();
}

void PstMgr::redrawCursor() {
    if (staffImage_ == nullptr || staffView_->songLoaded == 0) return;
    // As the play reports draw it: a playing beat box stands on its beat.
    const bool beatTicks = staffSetting_.mTickEnabled && staffSetting_.mTickType == 0;
    staffView_->drawPage(currentTime_, true);
    staffView_->updatePlayNotes(currentTime_);
    staffView_->drawPlayNotes(playing_ && beatTicks);
    staffImage_->update();
}

void PstMgr::setPlayCursorDelay(int p_index) {
    // Steps of 100 ms with 10 as the middle: 0 gives -1000, 10 gives 0 and 20 gives 1000, and
    // higher indexes stay at 1000. The inner clamp keeps a huge index from overflowing the
    // multiplication.
    staffSetting_.mPlayCursorDelay = limitCursorDelay(std::clamp(p_index, -100, 100) * 100 - 1000);
}

void PstMgr::setPlayCursorDelay(QString p_text) {
    // "250 ms" gives 250. A text that is no whole number after the unit is removed gives 0, so the
    // delay is then switched to none.
    staffSetting_.mPlayCursorDelay = limitCursorDelay(p_text.remove(" ms").toInt());
}

void PstMgr::increasePlayCursorDelay(bool p_up) {
    // Moves by 10 ms and stops at the limits: 995 goes up to 1000, not 1005.
    staffSetting_.mPlayCursorDelay = limitCursorDelay(staffSetting_.mPlayCursorDelay + (p_up ? 10 : -10));
}
