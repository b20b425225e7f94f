/*
 * Stands between the sound page, the engine and the list models. Channel messages from the engine
 * are unpacked, stored in channelTable and followed by a refresh of the instrument list, while
 * changes made on the page go to the engine on port 0. Piano and master values pass through their
 * settings objects. The instrument picker works in two steps, a family and then a subfamily within
 * it.
 */
#include "audio/sound_mixer.h"

#include <QQmlContext>

#include "audio/audio_setting.h"
#include "audio/channel_table.h"
#include "audio/piano_setting.h"
#include "audio/sound_lib.h"
#include "sonteq.h"

// The context gets plain pointers to members and takes no ownership, so this mixer must outlive
// the QML that uses them.
void SoundMixer::exposeModels(QQmlContext* context) {
    context->setContextProperty("instrumentModel", &instrListModel_);
    context->setContextProperty("instrumentFamilyModel", &instrFamilyModel_);
    context->setContextProperty("instrSubFamilyModel", &instrSubFamilyModel_);
    context->setContextProperty("instrNameModel", &instrNameModel_);
}

// --- channel messages

namespace {

// Channel and port of a channel message; false outside the table.
bool tableCell(int wParam, int* channel, int* port) {
    *channel = wParam & 0xFF;
    *port = (wParam >> 8) & 0xFF;
    // The masks leave 0 to 255, so only the upper bounds need a test. A wParam of 0x0103 is
    // channel 3 on port 1.
    return *channel < kChannels && *port < kTablePorts;
}

}  // namespace

void SoundMixer::onChannelReverbChanged(int wParam, int lParam) {
    int channel = 0, port = 0;
    if (!tableCell(wParam, &channel, &port)) return;
    channelTable[static_cast<size_t>(port)][static_cast<size_t>(channel)].reverb = lParam;
    instrListModel_.refresh();
}

void SoundMixer::onChannelVolumeChanged(int wParam, int lParam) {
    int channel = 0, port = 0;
    if (!tableCell(wParam, &channel, &port)) return;
    channelTable[static_cast<size_t>(port)][static_cast<size_t>(channel)].volume = lParam;
    instrListModel_.refresh();
}

void SoundMixer::onChannelProgramChanged(int wParam, int lParam) {
    int channel = 0, port = 0;
    if (!tableCell(wParam, &channel, &port)) return;
    ChannelProgramCell& cell = channelTable[static_cast<size_t>(port)][static_cast<size_t>(channel)];
    // lParam is a program code as programCode packs it, so the name is right only if the library's
    // lists are already built.
    cell.name = programNameForCode(lParam);
    cell.volume = SQ_GetChannelVolume(channel, port) & 0xFF;
    instrListModel_.refresh();
}

// --- mixer

void SoundMixer::setChannelVolume(int idx, int volume, bool fromAudioSetting) {
    const InstrListItem* row = instrListModel_.item(idx);
    // A value the row already shows is not sent again, whereas a missing row does not stop the
    // send.
    if (row != nullptr && row->volume == volume) return;
    SQ_SetChannelVolume(volume & 0xFF, idx, 0);
    if (fromAudioSetting) instrListModel_.setVolume(idx, volume);
}

void SoundMixer::setChannelReverb(int idx, int reverb) {
    const InstrListItem* row = instrListModel_.item(idx);
    if (row != nullptr && row->reverb == reverb) return;
    SQ_SetChannelFxLevel(2, reverb & 0xFF, idx, 0);
}

int SoundMixer::channelVolume(int idx) const { return SQ_GetChannelVolume(idx, 0) & 0xFF; }

void SoundMixer::setAllMute(bool mute) {
    for (int channel = 0; channel < kChannels; ++channel) SQ_SetChannelMute(mute ? 1 : 0, channel, 0);
    // The model holds the opposite of mute, true for a channel that sounds, hence the negation
    // here and in setMute.
    instrListModel_.setAllMuteState(!mute);
}

void SoundMixer::setMute(int idx, bool mute) {
    AudioSetting::instance()->setHandMuted(idx != 0, mute);
    SQ_SetChannelMute(mute ? 1 : 0, idx, 0);
    instrListModel_.setMuteState(idx, !mute);
}

bool SoundMixer::muteState(int idx) const { return SQ_GetChannelMute(idx, 0) != 0; }

void SoundMixer::changeChannelProgram(int channelNo, int instrIdx) {
    // Instrument numbers count from 1 here, so 0 or less selects nothing and 1 is record 0.
    if (instrIdx <= 0 || channelNo < 0 || channelNo >= static_cast<int>(channelInfoLists[0].size())) return;
    const SoundLibInstrument* record = soundLibInstrument(instrIdx - 1);
    if (record == nullptr) return;
    SQ_SetChannelProgram(record->drumKit != 0 ? 1 : 0, record->bank, record->program, channelNo, 0);
}

void SoundMixer::setPianoProgram(int instrIdx) { PianoSetting::instance()->setInstrumentNo(instrIdx); }

QString SoundMixer::pianoProgram() const {
    const int n = PianoSetting::instance()->instrumentNo();
    // The stored number also counts from 1, but 0 shows the first instrument as well: 0 and 1 both
    // give record 0, and 5 gives record 4.
    return soundLibProgramName(n == 0 ? 0 : n - 1);
}

void SoundMixer::setPianoVolume(int volume, bool countingIn) { PianoSetting::instance()->setVolume(volume, countingIn); }

int SoundMixer::pianoVolume() const { return PianoSetting::instance()->volume(); }

void SoundMixer::setMasterVolume(int percent) {
    // Scales 0 to 100 onto 0 to 127, adding 0.5 to round: 50 gives 63.5 + 0.5 = 64. Going back, 64
    // is 50.39 percent, which masterVolume rounds to 50, so a percentage survives the round trip.
    const int value = static_cast<int>(percent * 127 / 100.0 + 0.5);
    AudioSetting::instance()->mMasterVolume = value;
    SQ_SetMasterVolume(value & 0xFF);
}

int SoundMixer::masterVolume() const {
    return static_cast<int>(AudioSetting::instance()->mMasterVolume * 100 / 127.0 + 0.5);
}

void SoundMixer::setBothHandVolume(int volume1, int volume2) {
    // A volume outside 0 to 127 leaves that hand alone, so a caller can change one hand by passing
    // -1 for the other.
    if (volume1 >= 0 && volume1 <= 127) setChannelVolume(0, volume1, true);
    if (volume2 >= 0 && volume2 <= 127) setChannelVolume(1, volume2, true);
}

void SoundMixer::setSpeakerMute(bool mute) {
    if (mute) {
        // A second mute keeps the volume remembered by the first.
        if (!speakerMuted_) speakerVolume_ = SQ_GetSpeakerVolume();
        speakerMuted_ = true;
        // The level is read above before it is set to 0; in the other order 0 would be remembered
        // and unmuting would stay silent.
        SQ_SetSpeakerVolume(0);
    } else {
        speakerMuted_ = false;
        SQ_SetSpeakerVolume(speakerVolume_);
    }
}

// --- instrument picker

void SoundMixer::updateSubInstrList(int family) {
    // Remembered for updateInstrNameList, which receives only the subfamily. The family must
    // therefore be chosen first, or the names come from the one picked before.
    selInstrFamily_ = family;
    instrSubFamilyModel_.fill(family);
}

void SoundMixer::updateInstrNameList(int subFamily) { instrNameModel_.fill(selInstrFamily_, subFamily); }
