// One request of the web service's XML pages, read as a service reply: the body is bounded by
// the page limit, and a body too large or too deeply nested to read is reported to the
// client's problem report so that the user learns what failed.
#ifndef LUMETTO_LIBRARY_SERVICE_FETCH_H
#define LUMETTO_LIBRARY_SERVICE_FETCH_H

#include <QByteArray>
#include <QString>

#include "library/service_reply.h"

class DownloadFile;

// getSync (url, timeoutMs, owner) on the client, then the reply of the body. `result` takes
// getSync's result when given. A null client gives the empty reply.
ServiceReply fetchServiceReply(DownloadFile* client, const QString& url, int timeoutMs, int* result = nullptr,
                               const void* owner = nullptr);
// The reply of a body that came for url; one nested too deeply is reported to the client's
// problem report (none with a null client).
ServiceReply readServiceReply(DownloadFile* client, const QString& url, const QByteArray& body);

#endif
