#include "audio/audio_setting.h"

AudioSetting* AudioSetting::instance()
{
    static AudioSetting* s_instance = new AudioSetting;
    return s_instance;
}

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
