/*
 * Fetches a page and parses its body, passing a reply nested too deeply on to the client's problem
 * report.
 */
#include "library/service_fetch.h"

#include <QByteArray>

#include "library/download_file.h"

ServiceReply fetchServiceReply(DownloadFile* client, const QString& url, int timeoutMs, int* result,
                               const void* owner) {
    QByteArray body;
    const int rc = client != nullptr ? client->getSync(url, body, timeoutMs, DownloadFile::kPageReplyLimit, owner) : -1;
    if (result != nullptr) *result = rc;
    // After a failed request whatever is in the body is dropped, so part of a page is not parsed
    // as a reply.
    return readServiceReply(client, url, rc == 0 ? body : QByteArray());
}

ServiceReply readServiceReply(DownloadFile* client, const QString& url, const QByteArray& body) {
    ServiceReply reply(body);
    if (client != nullptr && reply.problem() == ServiceReply::Problem::TooDeep)
        client->reportProblem(url, DownloadFile::Problem::Unreadable);
    return reply;
}
