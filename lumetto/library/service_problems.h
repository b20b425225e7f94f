// The notice for a web-service request that failed and that the program tells the user of: a
// reply that grew past its kind's size limit, one it could not read, one that did not come in
// time, an HTTP error, or a redirect the redirect rule refuses. It names the request as the user
// knows it.
#ifndef LUMETTO_LIBRARY_SERVICE_PROBLEMS_H
#define LUMETTO_LIBRARY_SERVICE_PROBLEMS_H

#include <QString>

#include "library/download_file.h"

// In the interface language (a QLocale::Language number; French, Korean and Chinese have their
// own texts, anything else is English); `status` is the HTTP status of an error, 0 when the
// service gave none, or the refusal of a redirect (RedirectStep::Refusal). Empty for problems that
// are not told this way.
QString serviceProblemText(DownloadFile::Problem problem, const QString& url, int language, int status = 0);

#endif
