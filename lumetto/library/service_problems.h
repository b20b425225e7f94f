// The notice for a web-service reply that the program dropped: one that grew past its kind's
// size limit, or one it could not read. It names the request as the user knows it.
#ifndef LUMETTO_LIBRARY_SERVICE_PROBLEMS_H
#define LUMETTO_LIBRARY_SERVICE_PROBLEMS_H

#include <QString>

#include "library/download_file.h"

// In the interface language (a QLocale::Language number; French, Korean and Chinese have their
// own texts, anything else is English). Empty for problems that are not told this way.
QString serviceProblemText(DownloadFile::Problem problem, const QString& url, int language);

#endif
