// Texts of the short notices of the sound pages, in the UI language (a QLocale::Language
// number: French, Korean and Chinese have their own texts, anything else is English).
#ifndef LUMETTO_AUDIO_AUDIO_NOTICES_H
#define LUMETTO_AUDIO_AUDIO_NOTICES_H

#include <QString>

enum class AudioNotice {
    AsioMissing,
    WasapiMissing,
    DeviceFailed,
    DownloadCompleted,
    DownloadStalled,
    AsioInstalled,
    AsioInstallFailed,
    SilentOutput,  // no output opened: playing without sound
};

QString audioNoticeText(AudioNotice notice, int language);
// "Audio device is set to <device>." and its translations.
QString deviceSetNoticeText(const QString& device, int language);

#endif
