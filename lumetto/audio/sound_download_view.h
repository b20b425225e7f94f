// What the sound page shows of the high-quality library's download: the bar, the line beside it
// and the two library buttons, and the notice of a failed run.
#ifndef LUMETTO_AUDIO_SOUND_DOWNLOAD_VIEW_H
#define LUMETTO_AUDIO_SOUND_DOWNLOAD_VIEW_H

#include <QList>
#include <QObject>
#include <QString>

#include "audio/sound_download.h"

// The line beside the bar: empty for ("", 0, 0); the percentage value / (max + 1) × 100 with one
// decimal, "%" and the text when the length is known (max > 0); the text alone without one.
QString soundDownloadLogText(const QString& text, qint64 value, qint64 max);

// A progress report on the page's objects (either may be null): the bar's "to", "value" and
// "indeterminate" (a moving bar without a percentage while the length is unknown), the line.
void showSoundDownloadProgress(QObject* bar, QObject* logText, const QString& text, qint64 value, qint64 max);

// The run's end: a completed run leaves the bar full, a failed one empty; `line` beside it.
void showSoundDownloadEnd(QObject* bar, QObject* logText, bool completed, const QString& line);

// The library buttons on the library in use.
void showSoundLibraryChoice(QObject* highSound, QObject* generalSound, bool highQuality);

// The notice of a failed run in the interface language (a QLocale::Language number): what
// failed (up to three files by name), that the installed library is unchanged, how to retry.
QString soundDownloadFailureText(const QList<SoundDownload::FailedFile>& failed, int language);
// "Download failed." in the language: the short line beside the bar.
QString soundDownloadFailedLine(int language);

#endif
