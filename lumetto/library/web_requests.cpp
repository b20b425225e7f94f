/*
 * Asks the web service for catalogue facts and MIDI files, and passes popup calls on to the QML
 * side. The count and the date are fetched on first use and then answered from members; a failed
 * fetch stores the empty value, so the next call asks again. Downloads go to a side file that
 * takes the target's name as the last step.
 */
#include "library/web_requests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <cstdio>

#include "library/download_file.h"
#include "library/query_value.h"
#include "library/service_fetch.h"

WebRequests::WebRequests(DownloadFile* client, ServiceRoots roots, MainInvoker invokeMain)
    : client_(client), roots_(std::move(roots)), invokeMain_(std::move(invokeMain)) {}

QString WebRequests::pageUrl(const char* page) const {
    return roots_.serviceRoot + kPageFolder + QLatin1String(page);
}

int WebRequests::getTotalSongCnt() {
    if (totalSongCnt_ != 0) return totalSongCnt_;
    const QString url = pageUrl("midi.jsp") + "?pt=11113&page=1&pageSize=3&korder=a1.f_ed&kdesc=desc";
    int result = 0;
    const ServiceReply reply = fetchServiceReply(client_, url, kCountTimeoutMs, &result);
    // With a nonzero result the reply is not used and 0 is stored, which the check at the top
    // reads as not yet known.
    return totalSongCnt_ = result != 0 ? 0 : reply.totalRecord();
}

QString WebRequests::getLastUpdateDate() {
    if (!lastUpdateDate_.isEmpty()) return lastUpdateDate_;
    const QString url = pageUrl("midi.jsp") + "?pt=11113&page=1&pageSize=1&korder=a1.f_wd&kdesc=desc";
    const ServiceReply reply = fetchServiceReply(client_, url, kCountTimeoutMs);
    if (reply.rowCount() == 0) return lastUpdateDate_ = QString();
    const QString written = reply.field(0, "f_wd");
    // In "2021-03-04 10:11:12" the blank is at index 10, so ten characters are kept; a text
    // without a blank is kept whole.
    const int blank = written.indexOf(' ');
    return lastUpdateDate_ = blank < 0 ? written : written.left(blank);
}

QString WebRequests::tempMidiPath(const QString& appFolder) { return appFolder + "/midi/temp.mid"; }

int replaceWhenComplete(const QString& target, const std::function<bool(const QString& partPath)>& write) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString part = target + ".part";
    QFile::remove(part);
    // The part file lies in the target's folder, so std::rename can put it in place of an existing
    // target in one step; QFile::rename would refuse to overwrite one.
    if (write(part) && QFileInfo(part).size() > 0 &&
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0)
        return 1;
    QFile::remove(part);
    return 0;
}

int WebRequests::downloadSongMidi(const QString& songNo, const QString& target) {
    const QString url = pageUrl("midi_file.jsp") + "?f_num1=" + queryValue(songNo);
    return replaceWhenComplete(target, [&](const QString& part) {
        return client_->downloadFileAsync(url, part, kMidiTimeoutMs) == 1;
    });
}

void WebRequests::showLoadingPopup() {
    if (invokeMain_) invokeMain_("showLoadingPopup", QGenericArgument(nullptr));
}

void WebRequests::hideLoadingPopup(int reason) {
    if (!invokeMain_) return;
    // Q_ARG holds only a pointer to its value, so the variant needs a name that lives through the
    // call.
    const QVariant argument(reason);
    invokeMain_("hideLoadingPopup", Q_ARG(QVariant, argument));
    if (reason == 1) invokeMain_("showFailMidiDownload", QGenericArgument(nullptr));
    if (reason == 2) invokeMain_("showFailGetSongList", QGenericArgument(nullptr));
}
