// Process-wide audio settings: the sound library in use, the output kind, the master volume
// and the two hand mutes. Plain values; nothing is notified when one changes.
#ifndef LUMETTO_AUDIO_AUDIO_SETTING_H
#define LUMETTO_AUDIO_AUDIO_SETTING_H

#include <QJsonObject>

class AudioSetting {
public:
    enum AudioType { Mme = 1, Wasapi = 3, Asio = 4 };

    static AudioSetting* instance();

    void setHalvorn(bool p_flag) { mIsHalvorn = p_flag; }
    bool isHalvorn() const { return mIsHalvorn; }

    // Anything but MME, WASAPI or ASIO is stored as MME.
    void setAudioType(int p_type);
    int audioType() const { return mAudioType; }

    void setHandMuted(bool p_left, bool p_muted);
    bool isRightHandMuted() const { return mRightHandMuted; }
    bool isLeftHandMuted() const { return mLeftHandMuted; }

    // 0..127; the mixer reads and writes it directly.
    int mMasterVolume = 80;

    // The object "audio" of the settings file. Reading takes every key as it is, missing ones
    // as false or 0, and keeps the master volume within 0..127.
    void writeJson(QJsonObject& parent) const;
    void readJson(const QJsonObject& parent);

private:
    AudioSetting() = default;
    AudioSetting(const AudioSetting&) = delete;
    AudioSetting& operator=(const AudioSetting&) = delete;

    bool mIsHalvorn = false;
    int mAudioType = Mme;
    bool mRightHandMuted = false;
    bool mLeftHandMuted = false;
};

#endif
