// How the score is shown: melody parts and view mode, spacing, text sizes and colours, the
// practice colours, play cursor and count-in, transpositions. GUI thread only: received cast
// settings are to be posted here, not applied from the network thread.
#ifndef LUMETTO_VIEWS_STAFF_SETTING_H
#define LUMETTO_VIEWS_STAFF_SETTING_H

#include <QColor>
#include <QJsonObject>

#include <cstdint>
#include <functional>
#include <utility>

class StaffSetting {
public:
    // Receives each changed setting that cast clients follow, as (name, value); nothing is sent
    // while none is set. The owner sets it; copies start without one, and an assignment of
    // settings keeps the one of the settings assigned to.
    using Sender = std::function<void(const char* name, int value)>;
    void setSender(Sender sender) { sender_.send = std::move(sender); }

    // Red and blue bytes exchanged, as colours travel in cast messages.
    static uint32_t toCastColor(uint32_t rgba);

    bool mMelodyOn = true;
    int mMelody1 = 0;
    int mMelody2 = 1;
    int mViewMode = 2;
    // The Score page's "Staves": -1 never chosen (each song shows its own staves), 0 the
    // song's staves, 1 every note track.
    int mStavesChoice = -1;
    static constexpr int kSongStavesMode = 3;
    static constexpr int kNoteTracksMode = 21;
    int mStaffStyle = 0;   // 0 "Automatic music spacing", 1 "Number of bars"
    int mPartCount = 4;
    int mPartNoType = 1;   // 1 "At start of staff system", 2 "Every bar"
    int mChordLift = 0;
    int mLyricSize = 5;
    int mCodeSize = 2;
    int mNoteSize = 30;
    int mThirdTextSize = 4;
    int mFingerSize = 2;
    int mDynMarkSize = 5;
    uint32_t mLyricColor = 0;  // 0xAARRGGBB
    uint32_t mCodeColor = 0x00BD1C1C;
    uint32_t mTickColor = 0x00FF0000;
    QColor mFingerColor{"#b20d90"};
    QColor mDynMarkColor{"#33166b"};
    bool mKeySigned = false;
    QColor mKeySignColor{"red"};
    QColor mCorrectColor{"#0000FF"};
    QColor mRhythmColor{"#64C864"};
    QColor mPitchColor{"#FF64FF"};
    bool mTickEnabled = true;
    int mTickType = 0;  // 0 "Beat", 1 "Flow"
    QColor mBeatColor{"#5b8a00"};  // the "Beat" box, painted translucent
    bool mCountInEnabled = true;
    int mCountInType = 0;  // 0 "1bar", 1 "2bars"
    bool mStartDelayEnabled = true;
    int mStartDelaySeconds = 2;
    int mPlayCursorDelay = 0;
    bool mSectCountInEnabled = true;
    int mCapo = 0;
    int mTopOctave = 0;
    int mBottomOctave = 0;
    int mTopSaxophone = 2;
    int mBottomSaxophone = 2;
    bool mUse8va8vbSign = false;

    void setMelodyParts(int melody1, int melody2, bool on);
    void setPartNoType(int type);
    void setStaffStyle(int style);
    void setCodeSize(int size);
    void setLyricSize(int size);
    // Held within 0 (no capo) to 11.
    void setCapo(int capo);
    void stepTopOctave(bool up);
    void stepBottomOctave(bool up);
    void setTopSaxophone(int value, bool force);
    void setBottomSaxophone(int value, bool force);
    void setUse8va8vbSign(bool on);
    void setLyricColor(uint32_t rgba);
    void setTickColor(uint32_t rgba);

    // The lyric and chord colours, or -1 (white) while their size hides them.
    uint32_t lyricColor() const { return mLyricSize != 0 ? mLyricColor : 0xFFFFFFFFu; }
    uint32_t codeColor() const { return mCodeSize != 0 ? mCodeColor : 0xFFFFFFFFu; }
    void setCodeColor(uint32_t rgba) { mCodeColor = rgba; }
    uint32_t tickColor() const { return mTickColor; }
    int melody1() const { return mMelody1; }
    int melody2() const { return mMelody2; }
    int topOctave() const { return mTopOctave; }
    int bottomOctave() const { return mBottomOctave; }
    QColor fingerColor() const { return mFingerColor; }
    void setFingerColor(const QColor& c) { mFingerColor = c; }
    QColor dynMarkColor() const { return mDynMarkColor; }
    void setDynMarkColor(const QColor& c) { mDynMarkColor = c; }
    QColor keySignColor() const { return mKeySignColor; }
    void setKeySignColor(const QColor& c) { mKeySignColor = c; }
    QColor correctColor() const { return mCorrectColor; }
    void setCorrectColor(const QColor& c) { mCorrectColor = c; }
    QColor rhythmColor() const { return mRhythmColor; }
    void setRhythmColor(const QColor& c) { mRhythmColor = c; }
    QColor pitchColor() const { return mPitchColor; }
    void setPitchColor(const QColor& c) { mPitchColor = c; }
    bool isKeySigned() const { return mKeySigned; }
    void setKeySigned(bool on) { mKeySigned = on; }

    // The ranges the pages offer, within which the settings file's values are held.
    static constexpr int kMaxTextSize = 10;
    // Capo positions: 0 none, then the frets up to an octave.
    static constexpr int kMaxCapo = 11;
    // Saxophone keys: 0 as sounding, 1 B-flat, 2 E-flat.
    static constexpr int kMaxSaxophone = 2;
    static constexpr int kMinNoteSize = 1;
    static constexpr int kMaxNoteSize = 100;
    static constexpr int kMinPartCount = 2;
    static constexpr int kMaxPartCount = 7;
    static constexpr int kMinStartDelay = 1;
    static constexpr int kMaxStartDelay = 10;

    // The "staff" object of the settings file; "Staves" only once chosen.
    void writeJson(QJsonObject& root) const;
    // A missing or mistyped key keeps its field; text sizes are kept within 0..10, the cursor
    // delay within -1000..1000, the other numbers within the ranges above and their choices.
    void readJson(const QJsonObject& root);

private:
    struct SenderSlot {
        Sender send;
        SenderSlot() = default;
        SenderSlot(const SenderSlot&) {}
        SenderSlot& operator=(const SenderSlot&) { return *this; }
    };
    void send(const char* name, int value) const;

    SenderSlot sender_;
};

#endif
