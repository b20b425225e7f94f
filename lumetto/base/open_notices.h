// Text of the notice of a song that could not be opened, in the UI language (a QLocale::Language
// number: French, Korean and Chinese have their own texts, anything else is English).
#ifndef LUMETTO_BASE_OPEN_NOTICES_H
#define LUMETTO_BASE_OPEN_NOTICES_H

#include <QString>

// "<path> could not be opened (<reason>). ..."; without a reason the brackets are left out.
QString songNotOpenedText(const QString& path, const QString& reason, int language);

// "The file of the song <song> is damaged. It opened with what could be read: 2 of its 3 tracks,
// 4 bars."
QString songDamagedText(const QString& song, int tracksRead, int tracksNamed, int bars, int language);

// The reason of a failed load (an NX_LoadError) in the UI language, as a user would say it; a
// reason without a text of its own here keeps the engine's words.
QString loadReasonText(int loadError, const QString& engineText, int language);

#endif
