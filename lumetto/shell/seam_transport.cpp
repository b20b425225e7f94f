// Stand-in until the song opening lands: just enough of opening a file to play it.
#include <QFileInfo>
#include <QUrl>
#include <QVariant>

#include "notarix.h"
#include "shell/pstmgr.h"
#include "views/piano.h"
#include "views/staff_image.h"
#include "views/staff_view.h"

void PstMgr::onMidiFileOpen(QString path, bool practiceFile, int, int) {
    if (playing_) pausePlay();
    if (path.startsWith("file:")) path = QUrl(path).toLocalFile();
    // Only when both sides read -1 does the view take the staff image's size; without an image it
    // stays as it is.
    if (staffView_->width() == -1 && staffView_->height() == -1 && staffImage_ != nullptr)
        staffView_->setStaffSize(static_cast<int>(staffImage_->width()), static_cast<int>(staffImage_->height()));
    // The song counts as closed while its parts are replaced; both flags are set again once
    // measures and melody notes are in.
    songOpen_ = false;
    staffView_->songLoaded = 0;
    playing_ = false;
    SQ_OpenMidiFile(reinterpret_cast<const char16_t*>(path.utf16()), practiceFile ? 1 : 0, 0);
    NX_SetMidiFile(reinterpret_cast<const char16_t*>(path.utf16()), 3, false, -1);
    // A practice file leaves songPath_ on the song opened before it, though the title below
    // changes for both.
    if (!practiceFile) songPath_ = path;
    songTitle_ = QFileInfo(path).completeBaseName();
    int count = 0;
    ScorePartInfo* measures = NX_GetScorePartInfos(&count);
    staffView_->setMeasureInfos(measures, count);
    staffView_->updateStartInfo();
    if (Piano* piano = Piano::instance()) piano->loadMelodyNotes();
    staffView_->updatePageMetrics();
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("value", 0);
    songOpen_ = true;
    staffView_->songLoaded = 1;
    staffView_->updateVisibleTrackCount();
    // Applies the lasting shift to the new song; as it is not temporary, keyShift_ is stored back
    // as it was.
    setKeyShift(keyShift_, false, false, false, true);
    staffView_->measureCount = NX_GetVisiblePartCount();
    totalTime_ = 0;
    if (measures != nullptr && count > 0) {
        const ScorePartInfo& last = measures[count - 1];
        // The last measure's length is in ticks, so its start is turned into clock ticks, the
        // length added there and the sum turned back into time.
        totalTime_ = NX_ConvertClockToTime(NX_ConvertTimeToClock(last.startTime) + last.lengthTicks);
    }
    staffView_->songEndMs = totalTime_;
    SQ_SetScorePartInfo(measures, count);
    redrawStaffImage(0);
    currentTime_ = 0;
    if (Piano* piano = Piano::instance()) piano->setPlayTime(0);
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", true);
    setMetronomeRange(false);
    sendMetronome();
    // The hook holds a bare this, so it must not be called once this object is gone.
    hooks_.timeUpdate = [this](int wParam, int lParam) { timeUpdate(wParam, lParam); };
}
