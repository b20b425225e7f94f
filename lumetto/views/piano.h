// The on-screen keyboard: 88 keys from A0 to C8 drawn once into a base image at a size fixed by
// the screen height; each paint copies it, draws the pressed and melody keys over the copy and
// shows it unscaled, centred or as a window scrolled by percent.
#ifndef LUMETTO_VIEWS_PIANO_H
#define LUMETTO_VIEWS_PIANO_H

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QQuickPaintedItem>
#include <QString>

#include <map>
#include <memory>
#include <set>

#include "audio/piano_setting.h"
#include "notarix.h"
#include "views/piano_key.h"

class QMouseEvent;
class QPainter;
class QTouchEvent;

// A note received from the MIDI input, carried to the keyboard's thread.
class SQ_NOTE_ON_OFF : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(6131);
    SQ_NOTE_ON_OFF(int onOff, int note, int velocity)
        : QEvent(kType), m_onOff(onOff), m_note(note), m_velocity(velocity) {}

    int m_onOff;  // 0 note-on, 1 note-off
    int m_note;
    int m_velocity;
};

class Piano : public QQuickPaintedItem {
    Q_OBJECT
public:
    static constexpr int kKindCount = 8;
    static constexpr int kBlackKind = 5;
    static constexpr int kLastKeyKind = 6;
    static constexpr int kFirstKeyKind = 7;
    // Identifier of a received note's holder: key number + this.
    static constexpr int kMidiHolderBase = 65537;

    explicit Piano(QQuickItem* parent = nullptr);
    ~Piano() override;

    // The one keyboard item, or null.
    static Piano* instance();

    void paint(QPainter* painter) override;
    void componentComplete() override;

    // Every received short message, on the MIDI input thread: echo to the sound engine, and post
    // notes to the keyboard.
    static void onMidiInMessage(int status, int data1, int data2);

    // Melody highlight, driven by the playback.
    void loadMelodyNotes();
    void setPlayTime(int timeMs) { m_playTime = timeMs; }
    int playTime() const { return m_playTime; }
    // The received keys still down, as note numbers.
    const std::set<int>& keysDown() const { return m_keysDown; }
    void updateMelodyHighlight(int timeMs, int keyShift);
    void clearMelodyHighlight();
    void rewindMelodySearch(int n);
    // A jump of the play time: the search starts again from the first note, so that the next
    // update finds the notes sounding at the new time, before or after the old one.
    void seekMelodySearch(int timeMs);

    void renderKeyboard();
    void sendKeyNote(int keyNo, int onOff);
    PianoKey* keyAt(float x, float y) const;

    // For checks: the image size, the overlay of the last paint, the pressed keys, the lists.
    QSize keyboardImageSize() const { return QSize(m_imageWidth, m_imageHeight); }
    const QImage* overlayImage() const { return m_overlayImage.get(); }
    float scrollOffset() const { return m_scrollOffset; }
    QList<int> pressedKeys() const;
    QList<int> highlightedKeys(int hand) const { return hand == 0 ? m_handKeys0 : m_handKeys1; }
    int searchIndex(int hand) const { return m_searchIndex[hand & 1]; }
    const PianoKey* key(int keyNo) const;

    // The interface language (a QLocale::Language number) the keys are named in.
    Q_PROPERTY(int language READ language WRITE setLanguage NOTIFY languageChanged)
    int language() const { return m_language; }
    void setLanguage(int language);
    Q_INVOKABLE void setPianoX(int x);
    Q_INVOKABLE void setNoteNameVisible(bool p_bVisible);
    Q_INVOKABLE bool highLightMelody() const { return PianoSetting::instance()->highlightMelody(); }
    Q_INVOKABLE void setHighLightMelody(bool p_flag);
    // The names are the other way round: "right" is hand 1, "left" hand 0.
    Q_INVOKABLE QColor getRightHandColor() const { return QColor(PianoSetting::instance()->handColor(1)); }
    Q_INVOKABLE QColor getLeftHandColor() const { return QColor(PianoSetting::instance()->handColor(0)); }
    Q_INVOKABLE void setRightHandColor(QString p_color);
    Q_INVOKABLE void setLeftHandColor(QString p_color);
    Q_INVOKABLE int getPianoPosForC4() const;

public slots:
    void sizeChanged();
    void onOrientationChanged(Qt::ScreenOrientation orientation);

signals:
    void languageChanged();

protected:
    bool event(QEvent* e) override;
    void customEvent(QEvent* e) override;

private:
    void loadKeyImages();
    void computeReferenceLayout();
    void createKeys();
    void setKeyboardHeight(int screenHeight);
    void rebuildKeyboardImages();
    void deleteKeys();
    double scaleX() const;
    double scaleY() const;
    QRectF whiteKeyRect(int whiteIndex) const;
    void blackKeyRect(int keyNo, QRectF* imageRect, QRectF* hitRect) const;
    int whiteKind(const PianoKey& key, int whiteIndex) const;
    void drawKey(QPainter* painter, bool pressed, int kind, int keyNo, const QRectF& imageRect,
                 const QRectF* hitRect) const;
    void drawMelodyKey(QPainter* painter, int kind, int hand, const QRectF& imageRect) const;
    int melodyHand(int keyNo) const;
    bool collectHandKeys(int timeMs, int hand, int keyShift);

    void pressAt(int id, const QPointF& pos);
    void moveAt(int id, const QPointF& pos);
    void releaseHolder(int id);
    void handleTouch(QTouchEvent* e);
    void handleMidiNote(const SQ_NOTE_ON_OFF& note);

    std::unique_ptr<QImage> m_baseImage;
    std::unique_ptr<QImage> m_overlayImage;
    std::map<int, std::unique_ptr<PianoKey>> m_whiteKeys;
    std::map<int, std::unique_ptr<PianoKey>> m_blackKeys;
    std::map<int, std::unique_ptr<PianoKeyHolder>> m_holders;
    QList<int> m_blackKeyList;
    QMap<int, int> m_whiteIndexByPitch;
    QMap<int, int> m_blackIndexByPitch;

    float m_whiteWidth = 0;
    float m_whiteHeight = 0;
    float m_blackWidth = 0;
    float m_blackHeight = 0;
    float m_gap = 0;
    int m_firstKey = 9;
    int m_language = QLocale::English;
    int m_keyCount = 88;
    double m_bodyLeft = 0;
    double m_bodyTop = 0;
    double m_bodyWidth = 0;
    double m_bodyHeight = 0;
    float m_blackOffsets[5] = {};

    QImage m_restImages[kKindCount];
    QImage m_pressedImages[kKindCount];
    int m_kinds[12] = {};

    int m_width = 0;
    int m_height = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    float m_scrollOffset = 0;
    int m_scrollPercent = 0;

    QList<int> m_handKeys0;
    QList<int> m_handKeys1;
    QList<int> m_scratchKeys;
    NoteTimeInfo* m_melodyNotes[2] = {nullptr, nullptr};
    int m_melodyCount[2] = {0, 0};
    int m_searchIndex[2] = {0, 0};
    int m_playTime = 0;
    std::set<int> m_keysDown;
};

#endif
