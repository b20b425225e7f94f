#include "library/service_fetch.h"

#include <QByteArray>

#include "library/download_file.h"

ServiceReply fetchServiceReply(DownloadFile* client, const QString& url, int timeoutMs, int* result,
                               const void* owner) {
    QByteArray body;
    const int rc = client != nullptr ? client->getSync(url, body, timeoutMs, DownloadFile::kPageReplyLimit, owner) : -1;
    if (result != nullptr) *result = rc;
    const ServiceReply reply(rc == 0 ? body : QByteArray());
    if (reply.problem() == ServiceReply::Problem::TooDeep) client->reportProblem(url, DownloadFile::Problem::Unreadable);
    return reply;
}
