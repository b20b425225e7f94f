#include "audio/piano_setting.h"

PianoSetting* PianoSetting::instance()
{
    static PianoSetting* s_instance = new PianoSetting;
    return s_instance;
}

void PianoSetting::setInstrumentNo(int p_no)
{
    mInstrumentNo = p_no;
}

void PianoSetting::setVolume(int p_volume, bool /*p_noApply*/)
{
    mVolume = p_volume;
}
