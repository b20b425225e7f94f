// Text of the notice of a song that could not be opened, in the UI language (a QLocale::Language
// number: French, Korean and Chinese have their own texts, anything else is English).
#ifndef LUMETTO_BASE_OPEN_NOTICES_H
#define LUMETTO_BASE_OPEN_NOTICES_H

#include <QString>

// "<path> could not be opened (<reason>). ..."; without a reason the brackets are left out.
QString songNotOpenedText(const QString& path, const QString& reason, int language);

#endif
