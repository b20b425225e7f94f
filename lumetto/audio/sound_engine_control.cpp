/*
 * Takes the sound engine through its start, restart, device changes and shutdown. A start has two
 * halves: engine steps that use only copied values and may run on another thread through a hook,
 * then work on the caller's side that reads their results from a shared record. A restart closes
 * the engine, starts it and reopens the device, and falls back to the general library if the
 * high-quality one fails. Device changes go back to the device that was in use when the new one
 * does not open.
 */
#include "audio/sound_engine_control.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <memory>

#include "audio/audio_notices.h"
#include "audio/audio_setting.h"
#include "audio/channel_table.h"
#include "audio/piano_setting.h"
#include "audio/sound_lib.h"
#include "notarix.h"
#include "base/file_utils.h"

namespace {

const char* const kEngineIni = "/Sonteq.ini";
const char* const kGeneralSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Ties a position in the page's list to the engine's own device number: index 0 is type 1, index 1
// is type 3 and index 2 is type 4. The order of the rows is therefore what the page's indexes
// mean.
struct DeviceEntry {
    int type;
    const char* name;
};
// By list index.
constexpr DeviceEntry kDevices[] = {{1, "MME"}, {3, "WASAPI"}, {4, "Dravik"}};

// The pointer borrows the string's own buffer, so the string must stay alive and unchanged for as
// long as the pointer is used.
const char16_t* u16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// A file that is already there is kept, whatever its content. Copying over it would lose the
// values that start writes back to the engine's ini.
void copyWhenMissing(const QString& source, const QString& target) {
    if (QFileInfo::exists(target)) return;
    copyUserFile(source, target);
}

}  // namespace

SoundEngineControl::SoundEngineControl(QString appFolder, SoundEngineCallback messages, std::function<int()> language)
    : appFolder_(std::move(appFolder)), messages_(messages), language_(std::move(language)) {}

void SoundEngineControl::notice(const QString& text) {
    if (hooks_.notice) hooks_.notice(text);
}

void SoundEngineControl::installSoundFiles() const {
    const QString root = soundRootDir();
    // Comes before the copies because it makes the whole path: the sound folder lies inside
    // appFolder_, so the ini files get their folder from this call too.
    QDir().mkpath(root);
    copyWhenMissing(kGeneralSoundFont, root + "/obfont.dat");
    copyWhenMissing(":/svresources/Sound/obmap.db", root + "/obmap.db");
    copyWhenMissing(":/svresources/Sound/Sonteq.ini", appFolder_ + kEngineIni);
    copyWhenMissing(":/svresources/Sound/Orbisyn.ini", appFolder_ + "/Orbisyn.ini");
}

// --- start-up and shutdown

// Critical boxes for the SQ_Init failures that have a text.
void SoundEngineControl::reportInitFailure(int result) {
    const char* text = nullptr;
    switch (result) {
        case -2: text = "obmap.db파일이 파괴되었습니다."; break;
        case -3: text = "Sound Library가 설치되지 않았습니다."; break;
        case -4: text = "Asio 드라이버가 설치되지 않았습니다."; break;
        case -8: text = "악보그리기 엔진 초기화 실패."; break;
        default: return;
    }
    if (hooks_.criticalBox) hooks_.criticalBox(QStringLiteral("오류"), QString::fromUtf8(text));
}

// Gives the SQ_Init result, or -1 when the runner hook reports a quit. A library that fails to
// load does not change the answer: that result goes to onSoundLibLoaded alone.
int SoundEngineControl::start(bool high) {
    // What the engine's steps hand back; they keep it, as a quit may leave them running on.
    struct Begun {
        bool halvorn = false;
        int result = 0;
        // Stays negative unless the load is reached, which onSoundLibLoaded treats as nothing
        // loaded.
        int libraryResult = -1;
        QString soundLib;
    };
    // Shared ownership and the copies below let the steps run on after this call has returned,
    // even if this object is gone by then. Capturing a member would break that.
    const auto begun = std::make_shared<Begun>();
    const QString appFolder = appFolder_;
    const QString root = soundRootDir();
    const SoundEngineCallback messages = messages_;
    // The engine's start and its library's load: no window, box or page is touched here.
    const auto engineSteps = [begun, appFolder, root, messages, high] {
        // The general library is the starting choice. A high start moves to obmap.db only if the
        // engine finds the library installed; otherwise it goes on with this file and halvorn
        // stays false.
        QString database = root + "/obfont.dat";
        OBAPI_Command(33, high ? 0 : 1);
        OBAPI_Command(14, 3);
        if (high && SQ_IsSoundInstalled(0, u16(root)) != 0) {
            database = root + "/obmap.db";
            OBAPI_Command(33, 0);
            begun->halvorn = true;
        }
        SQ_SetDbFile(u16(database));

        SoundEngineConfig config{512, 8, 7, 0, 0, 0, 0, 0, 0, 48000};
        {
            QSettings ini(appFolder + kEngineIni, QSettings::IniFormat);
            ini.beginGroup("Setting");
            config.frameLength = ini.value("FrameLen", 512).toInt();
            config.samplingRate = ini.value("SamplingRate", 48000).toInt();
            // Values are written back after reading, so a missing key appears in the file with its
            // default.
            ini.setValue("FrameLen", config.frameLength);
            ini.setValue("SamplingRate", config.samplingRate);
            config.channelEffect = ini.value("UseChannelEffect", 0).toInt();
            // At least 2 buffers are used: a stored 1 becomes 2, and the raised number is what
            // goes back into the file.
            config.preBufferCount = std::max(ini.value("NumPreBuffer", 8).toInt(), 2);
            ini.setValue("NumPreBuffer", config.preBufferCount);
            ini.endGroup();
        }

        begun->result = SQ_Init(&config);
        SQ_TceUIInit(0);
        if (begun->result != 0) return;
        SQ_GetTceParametersFromFile(u16(appFolder));
        SQ_SetMicMixEnable(1);
        SQ_AddMidiInMsgCb(NX_GetMidiMsgCbFunc());
        QSettings ini(appFolder + kEngineIni, QSettings::IniFormat);
        begun->soundLib = ini.value("Setting/SoundLib", "Halvorn_Volume").toString();
        ini.setValue("Setting/SoundLib", begun->soundLib);
        // Puts the library name on disk before the load begins. The callback is also set ahead of
        // the load, so a message sent while loading has a receiver.
        ini.sync();
        SQ_SetCallback(messages);
        begun->libraryResult = SQ_LoadSoundLib(u16(begun->soundLib));
    };
    // Without a hook the comma expression runs the steps right here and yields false, meaning not
    // cut short. With one, its answer is inverted, as it reports true for a finished run.
    startCutShort_ = hooks_.runEngineSteps ? !hooks_.runEngineSteps(engineSteps) : (engineSteps(), false);
    // Returns without reading the shared record, since the steps may still be writing to it on
    // another thread.
    if (startCutShort_) return -1;

    AudioSetting::instance()->setHalvorn(begun->halvorn);
    if (begun->result == 0) {
        qDebug() << "g_strSoundLib" << begun->soundLib;
        onSoundLibLoaded(begun->libraryResult);
        if (hooks_.loadFxPrograms) hooks_.loadFxPrograms();
        reloadChannelInfo();
        buildSoundLibTree();
    } else {
        reportInitFailure(begun->result);
    }
    if (hooks_.started) hooks_.started();
    SQ_NotifyMidiInMsg(0, 0);
    return begun->result;
}

// Tries the MME device first and the silent output next; the box appears only when neither works.
// A negative library result opens no device at all.
void SoundEngineControl::onSoundLibLoaded(int result) {
    if (result < 0) return;
    if (SQ_SetAudioDevice(SQ_DEVICE_MME, 0, 2, -1, -1) == 0) return;
    if (hooks_.startSilentOutput && hooks_.startSilentOutput()) return;
    if (hooks_.criticalBox) hooks_.criticalBox(QStringLiteral("오유"), QStringLiteral("오디오 출력장치 설정 실패!"));
}

// True needs both a started engine and a reopened device, so restart also falls back when only the
// device fails.
bool SoundEngineControl::reinit(bool high) {
    close();
    if (start(high) != 0) return false;
    return setAudioDeviceRaw(SQ_DEVICE_REOPEN, true) == 0;
}

void SoundEngineControl::restart(bool high) {
    // The start records the library it really loaded.
    if (!reinit(high) && high && !startCutShort_) reinit(false);
}

void SoundEngineControl::restoreKeyboardProgram() {
    PianoSetting::instance()->setInstrumentNo(PianoSetting::instance()->instrumentNo());
    SQ_SetChannelProgram(1, 0, 1, 15, SQ_KEYBOARD_PORT);
}

// The hook runs while the engine is still up, and the device is closed before the engine that
// drives it.
void SoundEngineControl::close() {
    if (hooks_.closing) hooks_.closing();
    SQ_CloseAudioDevice();
    SQ_Terminate();
}

// --- audio device

int SoundEngineControl::setAudioDeviceRaw(int type, bool afterRestart) {
    // Sets the device without the checks, notices and stored setting of setAudioDeviceType.
    const int result = SQ_SetAudioDevice(type, 0, 2, afterRestart ? 0 : -1, -1);
    SQ_SetMicMixEnable(1);
    return result;
}

// An index outside the list asks for MME. The answer follows the device really in use: if index 2
// is refused while type 3 plays, the result is 1.
int SoundEngineControl::setAudioDeviceFromIdx(int index) {
    const int type = index >= 0 && index <= 2 ? kDevices[index].type : SQ_DEVICE_MME;
    const int answer = setAudioDeviceType(type);
    for (int i = 0; i <= 2; ++i)
        if (kDevices[i].type == answer) return i;
    return answer;
}

// Reads the stored setting and not the engine; a type that is not in the list shows as the first
// entry.
int SoundEngineControl::audioTypeIndex() const {
    const int type = AudioSetting::instance()->audioType();
    for (int i = 0; i <= 2; ++i)
        if (kDevices[i].type == type) return i;
    return 0;
}

// Asking for the device already in use returns at once, with no notice and nothing stored. The
// Asio check comes before the switch, so a missing driver leaves the playing device untouched.
int SoundEngineControl::setAudioDeviceType(int type) {
    const int current = SQ_GetAudioDevice();
    if (type == current) return current;
    if (type == SQ_DEVICE_ASIO && SQ_IsAsioInstalled() == 0) {
        notice(audioNoticeText(AudioNotice::AsioMissing, language_()));
        return current;
    }
    // WASAPI needs no version check here: every system this runs on has it.
    const int result = SQ_SetAudioDevice(type, 0, 2, -1, -1);
    SQ_SetMicMixEnable(1);
    if (result != 0) {
        notice(audioNoticeText(AudioNotice::DeviceFailed, language_()));
        // The failed attempt may have ended the old output, so the earlier device is set again
        // before it is reported as the one in use.
        SQ_SetAudioDevice(current, 0, 2, -1, -1);
        SQ_SetMicMixEnable(1);
        return current;
    }
    const char* name = "";
    for (const DeviceEntry& device : kDevices)
        if (device.type == type) name = device.name;
    notice(deviceSetNoticeText(QString::fromLatin1(name), language_()));
    // Reached only after the device opened, so a refused device is not stored as the choice.
    AudioSetting::instance()->setAudioType(type);
    return type;
}
