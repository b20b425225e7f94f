// One key of the on-screen keyboard and the press sources that hold keys down.
#ifndef LUMETTO_VIEWS_PIANO_KEY_H
#define LUMETTO_VIEWS_PIANO_KEY_H

#include <QList>
#include <QRectF>

class Piano;
class PianoKeyHolder;

// Velocity of local play (mouse, touch): the keyboard sounds the note itself.
constexpr int kLocalVelocity = -1;

class PianoKey {
public:
    PianoKey(Piano* owner, int keyNo, int kind) : owner_(owner), keyNo_(keyNo), kind_(kind) {}

    bool isPressed() const { return !holders_.isEmpty(); }
    const QRectF& rect() const { return rect_; }
    void setRect(const QRectF& rect) { rect_ = rect; }
    int keyNo() const { return keyNo_; }
    int kind() const { return kind_; }

    // Another holder on the key; local play sounds it again even when it was down.
    void press(PianoKeyHolder* holder, int velocity);
    // Removes the holder's first entry; the key comes up when none is left.
    void release(PianoKeyHolder* holder, int velocity);

private:
    QRectF rect_;
    Piano* owner_;
    QList<PianoKeyHolder*> holders_;
    int keyNo_;
    int kind_;
};

// The keys one source (the mouse, a finger, a received note) holds down.
class PianoKeyHolder {
public:
    void press(PianoKey* key, int velocity);
    void releaseAll(int velocity);
    bool contains(PianoKey* key) const { return keys_.contains(key); }

private:
    QList<PianoKey*> keys_;
};

#endif
