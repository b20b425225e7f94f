// The manager's keyboard, MIDI input and printing methods for QML.
#include <QMetaObject>

#include <algorithm>

#include "audio/piano_setting.h"
#include "shell/pstmgr.h"
#include "views/piano.h"
#include "views/print_run.h"
#include "views/print_setting.h"

namespace {

QString fromUtf16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

}  // namespace

void PstMgr::onMidiInData(const uint32_t* message, void*) {
    const uint32_t m = message[0];
    Piano::onMidiInMessage(static_cast<int>(m & 0xFF), static_cast<int>((m >> 8) & 0xFF),
                           static_cast<int>((m >> 16) & 0xFF));
}

void PstMgr::closeMidiInputs() {
    for (auto& [name, port] : midiInPorts_) port->close();
    midiInPorts_.clear();
}

const MidiInMme* PstMgr::midiInPort(const QString& name) const {
    auto it = midiInPorts_.find(name);
    return it != midiInPorts_.end() ? it->second.get() : nullptr;
}

void PstMgr::scanMidiInputs() {
    // Ports whose device went away give their handles back before the next scan.
    for (auto& [name, port] : midiInPorts_) port->releaseIfLost();
    std::vector<std::u16string> names;
    MidiInMme::getDeviceNames(names);
    midiInCount_ = std::min(static_cast<int>(names.size()), kMaxMidiInDevices);
    for (int i = 0; i < midiInCount_; ++i) {
        midiInNames_[i] = fromUtf16(names[static_cast<size_t>(i)]);
        const MidiInMme* port = midiInPort(midiInNames_[i]);
        midiInChecked_[i] = port != nullptr && port->isOpened();
    }
}

void PstMgr::refreshMidiInList() {
    scanMidiInputs();
    // A scan that finds nothing keeps the rows shown.
    if (midiInCount_ == 0) return;
    midiInModel_.setItems(midiInNames_, midiInChecked_, midiInCount_);
}

void PstMgr::changeMidiInState(int idx, bool p_state) {
    if (idx < 0 || idx >= midiInCount_) return;
    for (int i = 0; i < midiInCount_; ++i) {
        midiInChecked_[i] = false;
        if (auto it = midiInPorts_.find(midiInNames_[i]); it != midiInPorts_.end()) it->second->close();
    }
    if (p_state) {
        std::unique_ptr<MidiInMme>& port = midiInPorts_[midiInNames_[idx]];
        if (!port) {
            port = std::make_unique<MidiInMme>();
            port->setPortName(reinterpret_cast<const char16_t*>(midiInNames_[idx].utf16()));
            port->setCallback(&PstMgr::onMidiInData, nullptr, nullptr);
        }
        // A port that did not open stays unticked; its errorText says why.
        midiInChecked_[idx] = port->open();
    }
    midiInModel_.setItems(midiInNames_, midiInChecked_, midiInCount_);
    if (mainObject_ != nullptr && mainObject_->metaObject()->indexOfMethod("refreshKeyConnectImage()") >= 0)
        QMetaObject::invokeMethod(mainObject_, "refreshKeyConnectImage", Qt::QueuedConnection);
}

void PstMgr::initMidiDriver() {
    scanMidiInputs();
    if (midiInCount_ == 0) return;
    std::unique_ptr<MidiInMme>& port = midiInPorts_[midiInNames_[0]];
    if (!port) {
        port = std::make_unique<MidiInMme>();
        port->setPortName(reinterpret_cast<const char16_t*>(midiInNames_[0].utf16()));
        port->setCallback(&PstMgr::onMidiInData, nullptr, nullptr);
    }
    port->open();
}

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
    // Only a song on its way (playing, or counting in) is paused: a pause of nothing would still
    // reach a cast host's clients.
    if (playing_ || !runningTransportTimers().isEmpty()) pausePlay(0);
    if (songOpen_) printSongToPdf(getCurSongLabel(), false);
    return false;
}

QString PstMgr::getPrintFilePath() const { return lastPrintPath(); }

bool PstMgr::openPrintFile() { return openLastPrint(); }

void PstMgr::showLyricInPrint(int p_flag) {
    // "Show" brings back the staff's lyric size that a "Hide" put aside.
    if (p_flag == 1) PrintSetting::instance()->setPrintLyricSize(0);
    else if (p_flag == 0) PrintSetting::instance()->setPrintLyricSize(staffSetting_.mLyricSize);
}

void PstMgr::doDodoriInPrint(int p_flag) { PrintSetting::instance()->setRepeatBars(p_flag); }
