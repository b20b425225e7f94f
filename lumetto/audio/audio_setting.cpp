/*
 * Holds the audio choices in one shared object and carries three of them, not the hand mutes, to
 * and from the "audio" object inside a JSON parent.
 */
#include "audio/audio_setting.h"

#include <algorithm>

AudioSetting* AudioSetting::instance()
{
    static AudioSetting* s_instance = new AudioSetting;
    return s_instance;
}

// A value other than the three known types falls back to Mme.
void AudioSetting::setAudioType(int p_type)
{
    mAudioType = (p_type == Mme || p_type == Wasapi || p_type == Asio) ? p_type : Mme;
}

void AudioSetting::setHandMuted(bool p_left, bool p_muted)
{
    if (p_left)
        mLeftHandMuted = p_muted;
    else
        mRightHandMuted = p_muted;
}

void AudioSetting::writeJson(QJsonObject& parent) const
{
    QJsonObject audio;
    audio["IsHalvorn"] = mIsHalvorn;
    audio["AudioType"] = mAudioType;
    audio["MasterVolume"] = mMasterVolume;
    parent["audio"] = audio;
}

void AudioSetting::readJson(const QJsonObject& parent)
{
    const QJsonObject audio = parent.value("audio").toObject();
    mIsHalvorn = audio.value("IsHalvorn").toBool();
    mAudioType = audio.value("AudioType").toInt();
    // A stored 200 becomes 127; a missing volume reads as 0.
    mMasterVolume = std::clamp(audio.value("MasterVolume").toInt(), 0, 127);
}
