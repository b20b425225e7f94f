// Process-wide settings of the on-screen keyboard: note names, visibility, the keyboard's
// instrument (also the right-hand part's) and its volume in twentieths (20 is unity gain).
#ifndef LUMETTO_AUDIO_PIANO_SETTING_H
#define LUMETTO_AUDIO_PIANO_SETTING_H

#include <QColor>
#include <QJsonObject>

class PianoSetting {
public:
    static PianoSetting* instance();

    void setNoteNameVisible(bool p_flag) { mNoteNameVisible = p_flag; }
    bool noteNameVisible() const { return mNoteNameVisible; }
    void setKeyboardVisible(bool p_flag) { mKeyboardVisible = p_flag; }
    bool keyboardVisible() const { return mKeyboardVisible; }

    // 0 the default piano, n > 0 the sound library's instrument n - 1.
    void setInstrumentNo(int p_no);
    int instrumentNo() const { return mInstrumentNo; }

    void setVolume(int p_volume, bool p_noApply);
    int volume() const { return mVolume; }

    // The colours of the lit keys: hand 0 the song's right-hand part, 1 its left-hand part.
    QRgb handColor(int hand) const { return hand == 0 ? mRightHandColor : mLeftHandColor; }
    void setHandColor(int hand, QRgb colour) { (hand == 0 ? mRightHandColor : mLeftHandColor) = colour; }
    void setHighlightMelody(bool p_flag) { mHighlightMelody = p_flag; }
    bool highlightMelody() const { return mHighlightMelody; }

    // The object "piano" of the settings file. Reading only stores: a missing flag or number
    // reads as false or 0, a missing or null "Volume" keeps the volume (kept within 0..kMaxVolume);
    // a missing or mistyped hand colour or melody flag keeps its value.
    static constexpr int kMaxVolume = 100;
    void writeJson(QJsonObject& parent) const;
    void readJson(const QJsonObject& parent);

private:
    PianoSetting() = default;
    PianoSetting(const PianoSetting&) = delete;
    PianoSetting& operator=(const PianoSetting&) = delete;

    bool mNoteNameVisible = false;
    int mInstrumentNo = 0;
    bool mKeyboardVisible = false;
    int mVolume = 20;
    QRgb mRightHandColor = qRgb(216, 145, 145);
    QRgb mLeftHandColor = qRgb(164, 238, 164);
    bool mHighlightMelody = true;
};

#endif
