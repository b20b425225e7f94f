/*
 * Gives a QML test script its hands and eyes: it opens songs, moves time, drives the sound engine
 * and virtual MIDI inputs, and reads back state, images and recorded message boxes. What the
 * script reports through out gathers in one JSON object. Engine positions reach the view by way of
 * a shared atomic, which the engine callback fills and advance empties. play installs that
 * callback, so it has to run before advance can follow the playback.
 */
#include "tools/lmqml/probe.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QVariantList>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "midiin_virtual.h"
#include "notarix.h"
#include "shell/pstmgr.h"
#include "sonteq.h"
#include "sonteq_test.h"
#include "views/piano.h"
#include "views/score_song.h"
#include "views/staff_image.h"
#include "views/staff_view.h"

Probe::Probe(PstMgr* mgr, QStringList args, QObject* parent) : QObject(parent), mgr_(mgr), args_(std::move(args)) {}

QByteArray Probe::json() const { return QJsonDocument(output_).toJson(QJsonDocument::Compact); }

// A key used twice keeps its last value.
void Probe::out(const QString& key, const QJSValue& value) {
    output_.insert(key, QJsonValue::fromVariant(value.toVariant()));
}

void Probe::done(int code) {
    // Queued, so that a script may finish from Component.onCompleted before the loop runs.
    QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

// Looks up the value after "--name" in the script's arguments: with "--language", "2" the name
// "language" gives "2". The first match wins, and a missing option or value gives an empty string.
QString Probe::arg(const QString& name) const {
    const int at = args_.indexOf("--" + name);
    return at >= 0 && at + 1 < args_.size() ? args_.at(at + 1) : QString();
}

bool Probe::openSong(const QString& path, const QString& title) {
    mgr_->onMidiFileOpen(path);
    // onMidiFileOpen returns nothing that is used here, so a view without measures is what shows
    // that opening failed.
    if (mgr_->staffView()->measureCount <= 0) return false;
    // The viewer shows a title for songs opened by path too.
    mgr_->setOpenSong(mgr_->songPath(), title.isEmpty() ? QFileInfo(path).completeBaseName() : title);
    return true;
}

// Moves the song, the keyboard and the staff to one time, as playback would. Returns false for a
// negative time or when no song is open; a time past the end is held at the song's end for the
// manager and the keyboard.
bool Probe::timeUpdate(int ms) {
    StaffView& view = *mgr_->staffView();
    if (ms < 0 || !mgr_->isMidiOpened()) return false;
    mgr_->setCurrentTime(std::min(ms, view.songEndMs));
    if (Piano* piano = Piano::instance()) {
        piano->setPlayTime(mgr_->currentTime());
        if (piano->highLightMelody()) piano->updateMelodyHighlight(mgr_->currentTime(), 0);
    }
    return followTimeInView(view, mgr_->staffImage(), ms);
}

QVariantMap Probe::view() const {
    StaffView& view = *mgr_->staffView();
    // Both start at -1, so that is what the script sees for a value leadInTimes leaves unset.
    int leadStart = -1;
    int leadLast = -1;
    view.leadInTimes(&leadStart, &leadLast);
    return {{"width", view.width()},
            {"height", view.height()},
            {"songLoaded", view.songLoaded},
            {"measureCount", view.measureCount},
            {"songEndMs", view.songEndMs},
            {"currentTime", view.currentTime()},
            {"cursorWidth", view.cursorWidth()},
            {"countInBeats", view.countInBeats()},
            {"isPartialCountIn", view.isPartialCountIn()},
            {"needsCountIn", view.needsCountIn(0)},
            {"leadIn", QVariantList{leadStart, leadLast}},
            {"sectionStart", view.sectionStartTime(20)},
            {"sectionEnd", view.sectionEndTime()}};
}

void Probe::repaintItem() {
    if (mgr_->staffImage() != nullptr) mgr_->staffImage()->update();
}

// Parts count from 1 for the script but from 0 in the view, so parts 3 to 5 are set as 2 and 4;
// beats are passed on unchanged.
void Probe::section(int first, int last, int firstBeat, int lastBeat) {
    StaffView& view = *mgr_->staffView();
    view.setSectionFirstPart(first - 1);
    view.setSectionLastPart(last - 1);
    view.setSectionFirstBeat(firstBeat);
    view.setSectionLastBeat(lastBeat);
    // The view offers a toggle, so calling it with the repeat already on would switch it off.
    if (!view.isSectionRepeat()) view.toggleSectionRepeat();
    if (mgr_->staffImage() != nullptr) mgr_->staffImage()->UpdateStaffImage(-1, true);
    else view.draw(-1, true);
}

void Probe::countIn(int beatsLeft) {
    StaffView& view = *mgr_->staffView();
    // The staff is drawn afresh first, so that the count-in lands on a clean image and not on the
    // previous number.
    view.draw(-1, true);
    view.drawCountIn(beatsLeft);
    repaintItem();
}

bool Probe::grab(const QString& path) const {
    const QImage* image = mgr_->staffView()->displayImage();
    return image != nullptr && image->save(path, "PNG");
}

bool Probe::grabWindow(const QString& path) const {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // The first Quick window found decides the result; later ones are not tried if its image
        // cannot be saved.
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) return quick->grabWindow().save(path, "PNG");
    }
    return false;
}

// --- sound engine

namespace {

// Kept outside the Probe object because the box handler is a static function with no instance at
// hand. Being a local static, the list is created on first use.
QVariantList& recordedBoxes() {
    static QVariantList s_boxes;
    return s_boxes;
}

}  // namespace

void Probe::recordBox(const QString& title, const QString& text) {
    recordedBoxes().append(QVariantMap{{"title", title}, {"text", text}});
}

QVariantList Probe::boxes() const { return recordedBoxes(); }

QVariant Probe::sqLog() const {
    return QJsonDocument::fromJson(QByteArray(SQT_Log())).toVariant();
}

namespace {

// The last position the engine reported, for the view to follow.
std::atomic<int> g_reportedPosition{-1};

// Notes the position for advance and still passes every message on, so the manager sees what it
// would see without the probe. Only the newest position is kept.
void forwardEngineMessage(int32_t code, int32_t wParam, int32_t lParam) {
    if (code == SQ_MSG_PLAY_POSITION) g_reportedPosition = lParam;
    PstMgr::onEngineMessage(code, wParam, lParam);
}

}  // namespace

void Probe::play() {
    // Installed before playback starts, so that the first messages are not lost.
    SQ_SetCallback(forwardEngineMessage);
    SQ_Play();
}

void Probe::pause() { SQ_Pause(0); }

void Probe::seek(int ms) {
    SQ_Seek(ms);
    timeUpdate(ms);
}

// Runs the engine for ms milliseconds in steps of at most 10, so advance(25) takes steps of 10, 10
// and 5, and lets the view follow after each. Returns the root mean square over the steps, each
// weighing the same: levels of 0.3 and 0.4 give about 0.354. Zero or less does nothing and returns
// 0.
double Probe::advance(int ms) {
    double sum = 0.0;
    int steps = 0;
    for (int done = 0; done < ms; done += 10, ++steps) {
        const double rms = SQT_Advance(std::min(10, ms - done));
        sum += rms * rms;
        // Waiting comes before delivery: once the engine is idle, the events its messages have
        // posted are in the queue and can be handled in this step.
        SQT_WaitIdle();
        QCoreApplication::sendPostedEvents();
        // Reading and clearing in one operation means that a position is neither handled twice nor
        // lost if a new one arrives in between.
        const int position = g_reportedPosition.exchange(-1);
        if (position >= 0) {
            timeUpdate(position);
            emit timeUpdated(position);
        }
    }
    return steps == 0 ? 0.0 : std::sqrt(sum / steps);
}

bool Probe::wav(const QString& path) { return SQT_SetWavFile(path.toLocal8Bit().constData()) == 0; }

// Lets the manager's own stop and open requests run through the probe. The hooks hold this
// object's address, so they must not be called after it is destroyed.
void Probe::attachPlayback() {
    PstMgr::PlaybackHooks hooks;
    hooks.stopAndRewind = [this] {
        SQ_Pause(0);
        SQ_Seek(0);
        // SQ_Seek moves only the engine; the view and the keyboard have to be taken back to the
        // start separately.
        timeUpdate(0);
    };
    hooks.midiFileOpen = [this](const QString& path, bool, int, int) { openSong(path, mgr_->getCurSongTitle()); };
    mgr_->setPlaybackHooks(std::move(hooks));
}

// --- keyboard and MIDI input

bool Probe::virtualMidi(const QString& name) { return midiInVirtualCreate(name.toUtf8().constData()) == 0; }

// Sends one three-byte message, keeping just the low 8 bits of each number, and returns what the
// virtual input reports.
int Probe::sendMidi(const QString& name, int status, int d1, int d2) {
    const int reached = midiInVirtualSend(name.toUtf8().constData(), static_cast<uint8_t>(status),
                                          static_cast<uint8_t>(d1), static_cast<uint8_t>(d2));
    // The input is drained first and the events waiting for the keyboard are then delivered, so
    // litKeys called right afterwards already reflects this message.
    midiInVirtualWaitIdle();
    if (Piano* piano = Piano::instance()) QCoreApplication::sendPostedEvents(piano);
    return reached;
}

bool Probe::unplugMidi(const QString& name) { return midiInVirtualUnplug(name.toUtf8().constData()) == 0; }

QVariantList Probe::litKeys() const {
    QVariantList keys;
    if (Piano* piano = Piano::instance())
        for (int k : piano->pressedKeys()) keys.append(k);
    return keys;
}

bool Probe::grabKeyboard(const QString& path) const {
    Piano* piano = Piano::instance();
    // A QImage without width or height is null and cannot be painted on.
    if (piano == nullptr || piano->width() <= 0 || piano->height() <= 0) return false;
    // A paint rebuilds the overlay.
    QImage scratch(static_cast<int>(piano->width()), static_cast<int>(piano->height()), QImage::Format_ARGB32);
    // What is painted here is thrown away; the call is made for its effect on the overlay, and
    // that is the image saved.
    QPainter painter(&scratch);
    piano->paint(&painter);
    painter.end();
    return piano->overlayImage() != nullptr && piano->overlayImage()->save(path, "PNG");
}
