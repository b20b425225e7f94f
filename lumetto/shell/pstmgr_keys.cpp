// The manager's keyboard, MIDI input and printing methods for QML.
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>

#include "audio/piano_setting.h"
#include "notarix.h"
#include "shell/pstmgr.h"
#include "shell/rt_setting.h"
#include "views/piano.h"
#include "views/print_run.h"
#include "views/print_setting.h"

namespace {

// The engine's lyric language, which names the printed credits and key line: 0 Korean,
// 1 English, 2 Chinese, 4 French.
int headerLanguage(int language) {
    switch (language) {
        case QLocale::Korean: return 0;
        case QLocale::Chinese: return 2;
        case QLocale::French: return 4;
        default: return 1;
    }
}

}  // namespace

void PstMgr::onMidiInData(const uint32_t* message, void* user) { MidiInputs::onPortMessage(message, user); }

void PstMgr::closeMidiInputs() { midiInputs_.closeAll(); }

const MidiInMme* PstMgr::midiInPort(const QString& name) const { return midiInputs_.port(name); }

void PstMgr::refreshMidiInList() { midiInputs_.refreshList(); }

void PstMgr::changeMidiInState(int idx, bool p_state) {
    if (!midiInputs_.changeState(idx, p_state)) return;
    if (mainObject_ != nullptr && mainObject_->metaObject()->indexOfMethod("refreshKeyConnectImage()") >= 0)
        QMetaObject::invokeMethod(mainObject_, "refreshKeyConnectImage", Qt::QueuedConnection);
}

void PstMgr::initMidiDriver() { midiInputs_.openFirst(); }

bool PstMgr::isKeyboardVisible() const { return PianoSetting::instance()->keyboardVisible(); }

void PstMgr::setKeyboardVisible(bool p_visible) { PianoSetting::instance()->setKeyboardVisible(p_visible); }

bool PstMgr::noteNameVisible() const { return PianoSetting::instance()->noteNameVisible(); }

void PstMgr::setNoteNameVisible(bool p_bVisible) {
    PianoSetting::instance()->setNoteNameVisible(p_bVisible);
    if (Piano* piano = Piano::instance()) {
        piano->renderKeyboard();
        piano->update();
    }
}

void PstMgr::setPianoX(int x) {
    if (Piano* piano = Piano::instance()) piano->setPianoX(x);
}

int PstMgr::getPianoPosForC4() const {
    Piano* piano = Piano::instance();
    return piano != nullptr ? piano->getPianoPosForC4() : -1;
}

bool PstMgr::highLightMelody() const {
    Piano* piano = Piano::instance();
    return piano != nullptr && piano->highLightMelody();
}

void PstMgr::setHighLightMelody(bool p_flag) {
    if (Piano* piano = Piano::instance()) piano->setHighLightMelody(p_flag);
}

QColor PstMgr::getRightHandColor() const {
    Piano* piano = Piano::instance();
    return piano != nullptr ? piano->getRightHandColor() : QColor();
}

QColor PstMgr::getLeftHandColor() const {
    Piano* piano = Piano::instance();
    return piano != nullptr ? piano->getLeftHandColor() : QColor();
}

void PstMgr::setRightHandColor(QString p_color) {
    if (Piano* piano = Piano::instance()) piano->setRightHandColor(p_color);
}

void PstMgr::setLeftHandColor(QString p_color) {
    if (Piano* piano = Piano::instance()) piano->setLeftHandColor(p_color);
}

bool PstMgr::printStaff() {
    // A print pauses a song on its way (playing, or counting in) and nothing else: a pause of
    // nothing would still reach a cast host's clients. A practice run it pauses is not ended:
    // the next play goes on with it.
    if (playing_ || !runningTransportTimers().isEmpty()) pausePlay(kPauseToPrint);
    // The printed words are in the program's language.
    NX_SetLyricLang(headerLanguage(language_));
    if (songOpen_) {
        const int time = currentTime_;
        const bool countInHeld = countInHeldByPrint_;
        // The notes of a paused run live only in the engine, which keeps the song as loaded.
        const bool underPractice = !runPausedByPrint_ && (songLoadedForPractice_ ||
                                                          (runResultShown_ && QFileInfo::exists(practiceTrackPath_)));
        if (underPractice && QFileInfo::exists(songPath_)) printSongUnderPractice();
        else printSongToPdf(getCurSongLabel(), false);
        // A print changes nothing on the screen: a song reloaded for it goes back to where it was
        // paused, a held count-in stays held.
        seek(time, false);
        countInHeldByPrint_ = countInHeld;
        // The engine leaves printing at its largest screen staff: the score keeps its note size,
        // and its cursor where the song was paused.
        musicNoteSizeChanged(staffSetting_.mNoteSize);
        redrawStaffImage(shownTime());
    }
    return false;
}

void PstMgr::printSongUnderPractice() {
    const bool result = runResultShown_;
    const QString track = practiceTrackPath_;
    const int mode = fileRtMode_;
    const int level = RtSetting::instance()->level();
    const int tempoDelta = tempoChange_;
    const int screen = screenMode_;
    // The song as the score loads it, whatever the screen; a damaged file was told of when it
    // was opened.
    noticeDamage_ = false;
    screenMode_ = 0;
    onMidiFileOpen(songPath_, false, 0, -1);
    screenMode_ = screen;
    if (songOpen_) printSongToPdf(getCurSongLabel(), false);
    // Then what the screen showed: the run's track, or the song loaded for practice.
    if (result) onMidiFileOpen(track, true, mode, level);
    else onMidiFileOpen(songPath_, false, 0, -1);
    noticeDamage_ = true;
    setBpmDelta(tempoDelta);
    runResultShown_ = result && songOpen_;
}

QString PstMgr::getPrintFilePath() const { return lastPrintPath(); }

bool PstMgr::openPrintFile() { return openLastPrint(); }

void PstMgr::showLyricInPrint(int p_flag) {
    PrintSetting::instance()->hideLyrics(p_flag, staffSetting_.mLyricSize);
}

void PstMgr::doDodoriInPrint(int p_flag) {
    if (p_flag == 0 || p_flag == 1) PrintSetting::instance()->setRepeatBars(p_flag);
}

int PstMgr::getPrintLyricsChoice() const { return PrintSetting::instance()->lyricsHidden() ? 1 : 0; }

int PstMgr::getPrintRepeatBarsChoice() const { return PrintSetting::instance()->repeatBars; }
