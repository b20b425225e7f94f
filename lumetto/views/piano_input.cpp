// Playing the keyboard: mouse and touch sound the keys; notes from the MIDI input are echoed on
// their thread and light the keys on the keyboard's thread.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTouchEvent>

#include <cmath>

#include "notarix.h"
#include "audio/midi_send.h"
#include "sonteq.h"
#include "views/piano.h"
#include "views/piano_registration.h"

namespace {

constexpr int kMouseHolder = 0;
constexpr int kLocalChannel = 14;
constexpr int kLocalVelocityOn = 60;
// Key numbers are MIDI notes less 12, so 9 is note 21 (A0) and 96 is note 108 (C8), which makes
// the 88 keys.
constexpr int kLowestKey = 9;
constexpr int kHighestKey = 96;

}  // namespace

PianoRegistration& pianoRegistration() {
    static PianoRegistration* registration = new PianoRegistration;  // the input thread may outlive statics
    return *registration;
}

// Finds the key under a point of the item. The scroll offset is added to x before the point is
// compared with the key rectangles, and black keys are tried first because they lie over the white
// ones. A key whose rectangle is still empty is passed over, and null means that no key was hit.
PianoKey* Piano::keyAt(float x, float y) const {
    const QPointF point(x + m_scrollOffset, y);
    for (const auto* keys : {&m_blackKeys, &m_whiteKeys}) {
        for (const auto& [keyNo, key] : *keys) {
            const QRectF& r = key->rect();
            if (r.width() > 0 && r.height() > 0 && r.contains(point)) return key.get();
        }
    }
    return nullptr;
}

void Piano::sendKeyNote(int keyNo, int onOff) {
    if (onOff == 0) sendNoteOn(kLocalChannel, keyNo + 12, kLocalVelocityOn, SQ_KEYBOARD_PORT);
    else if (onOff == 1) sendNoteOff(kLocalChannel, keyNo + 12, 0, SQ_KEYBOARD_PORT);
}

void Piano::pressAt(int id, const QPointF& pos) {
    PianoKey* key = keyAt(static_cast<float>(pos.x()), static_cast<float>(pos.y()));
    // A press beside the keys makes no holder, so later moves of that id do nothing; an id that
    // already has a holder keeps it.
    if (key == nullptr || m_holders.count(id) != 0) return;
    auto holder = std::make_unique<PianoKeyHolder>();
    holder->press(key, kLocalVelocity);
    m_holders[id] = std::move(holder);
}

void Piano::moveAt(int id, const QPointF& pos) {
    auto it = m_holders.find(id);
    if (it == m_holders.end()) return;
    PianoKeyHolder* holder = it->second.get();
    PianoKey* key = keyAt(static_cast<float>(pos.x()), static_cast<float>(pos.y()));
    // Moving within the held key must not sound it again. Moving off the keys releases it but
    // leaves an empty holder, so sliding back onto a key plays it.
    if (key != nullptr && holder->contains(key)) return;
    holder->releaseAll(kLocalVelocity);
    if (key != nullptr) holder->press(key, kLocalVelocity);
}

void Piano::releaseHolder(int id) {
    auto it = m_holders.find(id);
    if (it == m_holders.end()) return;
    std::unique_ptr<PianoKeyHolder> holder = std::move(it->second);
    // The holder leaves the map first but lives until the end of the function, since the key finds
    // its entry by the holder's address.
    m_holders.erase(it);
    holder->releaseAll(kLocalVelocity);
}

void Piano::handleTouch(QTouchEvent* e) {
    // Begin and end events with several points are taken point by point, as an update is.
    for (const QTouchEvent::TouchPoint& point : e->touchPoints()) {
        switch (point.state()) {
            case Qt::TouchPointPressed: pressAt(point.id(), point.pos()); break;
            case Qt::TouchPointMoved: moveAt(point.id(), point.pos()); break;
            case Qt::TouchPointReleased: releaseHolder(point.id()); break;
            default: break;
        }
    }
}

bool Piano::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(e);
            const QPointF pos(std::round(mouse->localPos().x()), std::round(mouse->localPos().y()));
            if (e->type() == QEvent::MouseButtonPress) pressAt(kMouseHolder, pos);
            else if (e->type() == QEvent::MouseMove) moveAt(kMouseHolder, pos);
            else releaseHolder(kMouseHolder);
            // Accepting the press makes Qt Quick send the moves and the release that follow to
            // this item.
            e->accept();
            return true;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            handleTouch(static_cast<QTouchEvent*>(e));
            e->accept();
            return true;
        default:
            return QQuickPaintedItem::event(e);
    }
}

void Piano::onMidiInMessage(int status, int data1, int data2) {
    pianoRegistration().with([&](Piano* piano) {
        if (piano == nullptr) {
            sendShortMessage(status, data1, data2);
            return;
        }
        // For status 0x93 the upper four bits give kind 9, note-on, and the lower four give
        // channel 3. A note-on with velocity 0 counts as a note-off by the MIDI standard.
        const int kind = (status >> 4) & 15;
        const int channel = status & 15;
        if (kind == 8 || (kind == 9 && data2 == 0)) {
            sendNoteOff(channel, data1, data2, SQ_KEYBOARD_PORT);
            // Qt's event queue takes ownership of the event and deletes it after delivery;
            // customEvent receives it on the item's thread.
            QCoreApplication::postEvent(piano, new SQ_NOTE_ON_OFF(1, data1, data2));
        } else if (kind == 9) {
            sendNoteOn(channel, data1, data2, SQ_KEYBOARD_PORT);
            QCoreApplication::postEvent(piano, new SQ_NOTE_ON_OFF(0, data1, data2));
        } else {
            sendShortMessage(status, data1, data2);
        }
    });
}

// Note 60 becomes key 48 and holder 65585, well away from the mouse's 0. The received velocity is
// passed on instead of kLocalVelocity, so the key lights up without being sounded a second time.
void Piano::handleMidiNote(const SQ_NOTE_ON_OFF& note) {
    const int keyNo = note.m_note - 12;
    const int id = keyNo + kMidiHolderBase;
    if (note.m_onOff == 1) {
        auto it = m_holders.find(id);
        if (it != m_holders.end()) {
            std::unique_ptr<PianoKeyHolder> holder = std::move(it->second);
            m_holders.erase(it);
            holder->releaseAll(note.m_velocity);
        }
    } else if (note.m_onOff == 0 && m_holders.count(id) == 0 && keyNo >= kLowestKey && keyNo <= kHighestKey) {
        auto white = m_whiteKeys.find(keyNo);
        PianoKey* key = white != m_whiteKeys.end() ? white->second.get() : m_blackKeys.at(keyNo).get();
        auto holder = std::make_unique<PianoKeyHolder>();
        holder->press(key, note.m_velocity);
        m_holders[id] = std::move(holder);
    }
    // Notes outside the 88 keys get no holder but still enter this set and are reported to the
    // engine.
    if (note.m_onOff == 0) m_keysDown.insert(note.m_note);
    else if (note.m_onOff == 1) m_keysDown.erase(note.m_note);
    NX_NotifyNoteEvent(0, note.m_note, note.m_onOff == 0, m_playTime);
}

void Piano::customEvent(QEvent* e) {
    if (e->type() == SQ_NOTE_ON_OFF::kType) handleMidiNote(*static_cast<SQ_NOTE_ON_OFF*>(e));
}
