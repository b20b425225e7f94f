// The mixer: channel volume, reverb, mute and program, the keyboard's instrument and volume,
// the master and speaker volumes, and the instrument lists the sound page shows.
#ifndef LUMETTO_AUDIO_SOUND_MIXER_H
#define LUMETTO_AUDIO_SOUND_MIXER_H

#include <QString>

#include "audio/instr_list_model.h"
#include "audio/instrument_models.h"

class QQmlContext;

class SoundMixer {
public:
    InstrListModel& instrListModel() { return instrListModel_; }
    InstrFamilyModel& instrFamilyModel() { return instrFamilyModel_; }
    InstrSubFamilyModel& instrSubFamilyModel() { return instrSubFamilyModel_; }
    InstrNameModel& instrNameModel() { return instrNameModel_; }
    // Sets the context properties of the mixer and instrument lists.
    void exposeModels(QQmlContext* context);

    // The engine's channel messages: the channel in wParam's low byte, the port in the next.
    void onChannelProgramChanged(int wParam, int lParam);
    void onChannelReverbChanged(int wParam, int lParam);
    void onChannelVolumeChanged(int wParam, int lParam);

    void setChannelVolume(int idx, int volume, bool fromAudioSetting);
    void setChannelReverb(int idx, int reverb);
    int channelVolume(int idx) const;
    void setAllMute(bool mute);
    void setMute(int idx, bool mute);
    bool muteState(int idx) const;
    void changeChannelProgram(int channelNo, int instrIdx);
    void setPianoProgram(int instrIdx);
    QString pianoProgram() const;
    // countingIn: the count-in runs.
    void setPianoVolume(int volume, bool countingIn);
    int pianoVolume() const;
    void setMasterVolume(int percent);
    int masterVolume() const;
    void setBothHandVolume(int volume1, int volume2);
    void setSpeakerMute(bool mute);

    void updateSubInstrList(int family);
    int selectedFamily() const { return selInstrFamily_; }
    void updateInstrNameList(int subFamily);

private:
    InstrListModel instrListModel_;
    InstrFamilyModel instrFamilyModel_;
    InstrSubFamilyModel instrSubFamilyModel_;
    InstrNameModel instrNameModel_;
    int selInstrFamily_ = 0;
    int speakerVolume_ = 100;
    bool speakerMuted_ = false;
};

#endif
