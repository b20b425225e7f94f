#include "library/download_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <climits>

#include "library/query_value.h"
#include "library/redirect_rule.h"

DownloadFile::DownloadFile(QObject* parent) : QObject(parent), transferTimer_(new QTimer(this)) {
    connect(&manager_, &QNetworkAccessManager::authenticationRequired, this, &DownloadFile::slotAuthenticationRequired);
    // Without a bound the network thread reads on however far this thread lags behind; each
    // wait and each transfer takes what arrives, which lets it read on.
    manager_.setReadBufferSize(kReadBufferBytes);
    transferTimer_->setSingleShot(true);
    connect(transferTimer_, &QTimer::timeout, this, &DownloadFile::transferTimedOut);
}

DownloadFile::~DownloadFile() {
    if (reply_ != nullptr) {
        disconnect(reply_, nullptr, nullptr, nullptr);
        reply_->abort();
    }
    delete file_;
}

QNetworkReply* DownloadFile::get(const QUrl& url) {
    logRequest(url.toString(QUrl::FullyEncoded));
    QNetworkRequest request(url);
    // Redirects are followed by hand, and only by downloadFile.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return manager_.get(request);
}

DownloadFile::WaitEnd DownloadFile::wait(QNetworkReply* reply, QByteArray* body, int totalMs, qint64 maxBytes,
                                         int stallMs) {
    // A loop of its own per wait: a wait inside another wait ends by its own reply only.
    QEventLoop loop;
    QTimer total, stall;
    for (QTimer* timer : {&total, &stall}) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    }
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (totalMs != -1) total.start(std::max(0, totalMs));
    QList<QMetaObject::Connection> connections;
    if (stallMs != -1) {
        stall.start(std::max(0, stallMs));
        const auto restart = [&stall] { stall.start(); };
        connections << connect(reply, &QNetworkReply::metaDataChanged, &loop, restart)
                    << connect(reply, &QNetworkReply::downloadProgress, &loop, restart);
    }
    body->clear();
    bool tooLarge = false;
    bool redirected = false;
    const auto take = [&] {
        if (tooLarge || redirected) return;
        // A redirect's own body is not read: the next hop is asked at once, or, where redirects
        // are not followed, the redirect ends the reply.
        if (reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
            redirected = true;
            // Aborted while its headers are news: once the reply counts as finished an abort
            // no longer reaches the connection, which would stay busy with the body.
            reply->abort();
            loop.quit();
            return;
        }
        // An aborted reply is closed: nothing to read.
        const qint64 arriving = reply->isOpen() ? reply->bytesAvailable() : 0;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // A body that would pass its limit is refused before it is taken: it holds no more than
        // the limit, and grows no further than that.
        const qint64 whole = body->size() + arriving;
        const bool fits = maxBytes < 0 || whole <= maxBytes;
        if (maxBytes >= 0 && fits && body->capacity() < whole)
            body->reserve(static_cast<int>(std::min(maxBytes, std::max<qint64>(2 * body->size(), whole))));
        if (fits && arriving > 0) body->append(reply->read(arriving));
        if (!fits || (maxBytes >= 0 && announced.isValid() && announced.toLongLong() > maxBytes)) {
            tooLarge = true;
            body->clear();
            loop.quit();
        }
    };
    connections << connect(reply, &QNetworkReply::metaDataChanged, &loop, take)
                << connect(reply, &QIODevice::readyRead, &loop, take);
    if (!reply->isFinished()) loop.exec();
    for (const QMetaObject::Connection& connection : connections) disconnect(connection);
    disconnect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    take();
    const WaitEnd end = redirected ? WaitEnd::Redirected
                        : tooLarge ? WaitEnd::TooLarge
                        : reply->isFinished() ? WaitEnd::Finished
                                              : WaitEnd::TimedOut;
    lastStatus_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (end == WaitEnd::Redirected) lastProblem_ = Problem::None;
    else if (end == WaitEnd::TooLarge) lastProblem_ = Problem::TooLarge;
    else if (end == WaitEnd::TimedOut) lastProblem_ = Problem::TimedOut;
    else if (!PlainNetworkAccess::refusal(reply).isEmpty()) lastProblem_ = Problem::Unreadable;
    else lastProblem_ = reply->error() == QNetworkReply::NoError ? Problem::None : Problem::Error;
    if (lastProblem_ == Problem::TooLarge || lastProblem_ == Problem::Unreadable)
        reportProblem(reply->url().toString(QUrl::FullyEncoded), lastProblem_);
    return end;
}

DownloadFile::WaitEnd DownloadFile::waitFollowing(QNetworkReply*& reply, QByteArray* body, int totalMs,
                                                  qint64 maxBytes) {
    QElapsedTimer clock;
    clock.start();
    for (int followed = 0;; ++followed) {
        const int left = totalMs == -1 ? -1 : int(std::max<qint64>(0, totalMs - clock.elapsed()));
        const WaitEnd end = wait(reply, body, left, maxBytes);
        if (end != WaitEnd::Redirected) return end;
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const RedirectStep step = nextRedirect(reply->url(), location, followed);
        if (step.next.isEmpty()) {
            lastProblem_ = Problem::Redirect;
            reportProblem(reply->url().toString(QUrl::FullyEncoded), Problem::Redirect, int(step.refusal));
            return WaitEnd::TooLarge;
        }
        release(reply);
        reply = get(step.next);
    }
}

DownloadFile::WaitEnd DownloadFile::listedWait(SearchWait*& chain, QNetworkReply* reply, QByteArray* body,
                                               const void* owner, int totalMs, qint64 maxBytes, int stallMs,
                                               bool* cancelled) {
    SearchWait entry;
    entry.reply = reply;
    entry.owner = owner;
    entry.outer = chain;
    chain = &entry;
    const WaitEnd end = wait(reply, body, totalMs, maxBytes, stallMs);
    // Waits nest, so this one is the innermost again.
    chain = entry.outer;
    if (entry.cancelled) lastProblem_ = Problem::Cancelled;
    *cancelled = entry.cancelled;
    return end;
}

void DownloadFile::reportProblem(const QString& url, Problem problem, int status) {
    if (problemReport_) problemReport_(maskPasswords(url), problem, status);
}

void DownloadFile::release(QNetworkReply* reply) {
    // The waits have let go of the reply already. Its other connections are Qt's own: one carries
    // the abort to the network thread, without which the connection would stay open, a body
    // waiting in its sockets, for as long as the network access lives.
    if (reply->isRunning()) reply->abort();
    reply->deleteLater();
}

int DownloadFile::getSync(const QString& url, QByteArray& body, int timeoutMs, qint64 maxBytes, const void* owner) {
    QNetworkReply* reply = get(QUrl(url, QUrl::TolerantMode));
    QByteArray arrived;
    bool cancelled = false;
    const WaitEnd end = listedWait(syncWait_, reply, &arrived, owner,
                                   timeoutMs == -1 ? requestTimeLimitMs_ : timeoutMs, maxBytes, -1, &cancelled);
    const bool failed = cancelled || end == WaitEnd::TooLarge ||
                        (end == WaitEnd::Finished && reply->error() != QNetworkReply::NoError);
    release(reply);
    if (failed) return -1;
    body = arrived;
    return 0;
}

void DownloadFile::cancelSync(const void* owner) {
    for (SearchWait* sync = syncWait_; sync != nullptr; sync = sync->outer) {
        if (sync->owner != owner || owner == nullptr || sync->cancelled) continue;
        sync->cancelled = true;
        sync->reply->abort();
    }
}

int DownloadFile::getFollowing(const QString& url, QByteArray& body, int timeoutMs, qint64 maxBytes) {
    QNetworkReply* reply = get(QUrl(url, QUrl::TolerantMode));
    QByteArray arrived;
    const WaitEnd end = waitFollowing(reply, &arrived, timeoutMs == -1 ? requestTimeLimitMs_ : timeoutMs, maxBytes);
    const bool whole = end == WaitEnd::Finished && reply->error() == QNetworkReply::NoError;
    release(reply);
    if (!whole) return -1;
    body = arrived;
    return 0;
}

int DownloadFile::getWithoutTimeout(const QString& url, QByteArray& body, qint64 maxBytes, int timeLimitMs) {
    QNetworkReply* reply = get(QUrl(url, QUrl::TolerantMode));
    QByteArray arrived;
    bool cancelled = false;
    const WaitEnd end = listedWait(searchWait_, reply, &arrived, nullptr,
                                   timeLimitMs == -1 ? requestTimeLimitMs_ : timeLimitMs, maxBytes, -1, &cancelled);
    const bool whole = end == WaitEnd::Finished && reply->error() == QNetworkReply::NoError;
    release(reply);
    if (cancelled) return -1;
    body = whole ? arrived : QByteArray();
    return 0;
}

void DownloadFile::abortSearchLoop() {
    // The cancel belongs to the wait, so a search that starts afterwards is not touched.
    if (searchWait_ != nullptr && !searchWait_->cancelled) {
        searchWait_->cancelled = true;
        searchWait_->reply->abort();
    }
}

int DownloadFile::getText(const QString& url, QString& text, qint64 maxBytes, const void* owner) {
    QNetworkReply* reply = get(QUrl(url, QUrl::TolerantMode));
    QByteArray arrived;
    bool cancelled = false;
    listedWait(syncWait_, reply, &arrived, owner, requestTimeLimitMs_, maxBytes, -1, &cancelled);
    release(reply);
    if (cancelled) return -1;
    text = QString::fromUtf8(arrived);
    return 0;
}

int DownloadFile::getTextWhileMoving(const QString& url, QString& text, int stallMs, qint64 maxBytes,
                                     const void* owner) {
    QNetworkReply* reply = get(QUrl(url, QUrl::TolerantMode));
    QByteArray arrived;
    bool cancelled = false;
    const WaitEnd end = listedWait(syncWait_, reply, &arrived, owner, requestTimeLimitMs_, maxBytes,
                                   std::max(0, stallMs), &cancelled);
    const bool whole = end == WaitEnd::Finished && reply->error() == QNetworkReply::NoError;
    release(reply);
    if (cancelled || end == WaitEnd::TimedOut) return -1;
    text = whole ? QString::fromUtf8(arrived) : QString();
    return 0;
}

int DownloadFile::downloadFileAsync(QString downloadSrcFile, QString downloadDstFile) {
    return downloadFileAsync(std::move(downloadSrcFile), std::move(downloadDstFile), -1);
}

int DownloadFile::downloadFileAsync(QString downloadSrcFile, QString downloadDstFile, int p_timeOut, qint64 maxBytes) {
    if (downloadSrcFile.isEmpty()) return 0;
    const QUrl url = QUrl::fromUserInput(downloadSrcFile);
    if (!url.isValid()) return 0;
    if (QFileInfo::exists(downloadDstFile)) QFile::remove(downloadDstFile);
    QFile* file = openFileForWrite(downloadDstFile);
    if (file == nullptr) return 0;
    QNetworkReply* reply = get(url);
    QByteArray bytes;
    const bool finished =
        waitFollowing(reply, &bytes, p_timeOut == -1 ? requestTimeLimitMs_ : p_timeOut, maxBytes) == WaitEnd::Finished;
    int result = 0;
    if (finished && reply->error() == QNetworkReply::NoError && !bytes.isEmpty())
        result = file->write(bytes) == bytes.size() && file->flush() ? 1 : 0;
    if (result == 0) file->resize(0);
    file->close();
    delete file;
    release(reply);
    return result;
}

void DownloadFile::downloadFile(QString downloadSrcFile, QString downloadDstDir) {
    // One transfer at a time: its reply and file are this client's.
    if (reply_ != nullptr || downloadSrcFile.isEmpty()) return;
    const QUrl url = QUrl::fromUserInput(downloadSrcFile);
    if (!url.isValid()) return;
    const QString name = url.fileName(QUrl::FullyDecoded);
    // A name that would not stay one file in the folder counts as unwritable.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/')) return;
    QString path = name;
    if (!downloadDstDir.isEmpty() && QFileInfo(downloadDstDir).isDir()) path = downloadDstDir + "/" + name;
    if (QFileInfo::exists(path)) QFile::remove(path);
    file_ = openFileForWrite(path);
    if (file_ == nullptr) return;
    redirectsFollowed_ = 0;
    transferProblem_ = Problem::None;
    transferStatus_ = 0;
    transferRefusal_ = RedirectStep::Refusal::None;
    startRequest(url);
}

void DownloadFile::startRequest(const QUrl& url) {
    url_ = url;
    aborted_ = false;
    transferWritten_ = 0;
    // The network thread waits while its buffer is not yet on the disk.
    reply_ = get(url);
    if (transferTimeLimitMs_ >= 0) transferTimer_->start(transferTimeLimitMs_);
    // An error status, or a length announced past the limit, ends the transfer before its body
    // comes: an error page is not the file.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        if (reply_ == nullptr) return;
        // A redirect's own body is not read: the next hop is asked at once.
        if (reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
            followTransferRedirect();
            return;
        }
        if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400) {
            transferProblem_ = Problem::Error;
            reply_->abort();
            return;
        }
        const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (transferLimit_ >= 0 && announced.isValid() && announced.toLongLong() > transferLimit_) abortTooLarge();
    });
    // httpFinished runs before the receiver hears of the end.
    connect(reply_, &QNetworkReply::finished, this, &DownloadFile::httpFinished);
    connect(reply_, &QIODevice::readyRead, this, &DownloadFile::httpReadyRead);
    if (progressBar_ != nullptr) {
        PProgressBar* receiver = progressBar_;
        connect(reply_, &QNetworkReply::downloadProgress, receiver, &PProgressBar::downloadProgress);
        connect(reply_, &QNetworkReply::finished, receiver, &PProgressBar::downloadFinished);
    }
}

void DownloadFile::httpReadyRead() {
    if (reply_ == nullptr || transferProblem_ != Problem::None) return;
    const QByteArray bytes = reply_->readAll();
    if (transferLimit_ >= 0 && transferWritten_ + bytes.size() > transferLimit_) {
        abortTooLarge();
        return;
    }
    transferWritten_ += bytes.size();
    if (file_ != nullptr && file_->write(bytes) != bytes.size()) {
        // A full disk: the rest would only wait in memory.
        transferProblem_ = Problem::NotWritten;
        reply_->abort();
    }
}

void DownloadFile::transferTimedOut() {
    if (reply_ == nullptr || transferProblem_ != Problem::None) return;
    transferProblem_ = Problem::TimedOut;
    // Ends as an error: httpFinished removes the file.
    reply_->abort();
}

void DownloadFile::abortTooLarge() {
    if (reply_ == nullptr || transferProblem_ == Problem::TooLarge) return;
    transferProblem_ = Problem::TooLarge;
    // Ends as an error: httpFinished removes the file.
    reply_->abort();
}

void DownloadFile::httpFinished() {
    QNetworkReply* reply = reply_;
    if (reply == nullptr) return;
    reply_ = nullptr;
    transferTimer_->stop();
    QString path;
    if (file_ != nullptr) {
        path = file_->fileName();
        file_->close();
        delete file_;
        file_ = nullptr;
    }
    reply->deleteLater();
    transferStatus_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (aborted_) {
        transferProblem_ = Problem::Cancelled;
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        if (transferProblem_ == Problem::None)
            transferProblem_ = PlainNetworkAccess::refusal(reply).isEmpty() ? Problem::Error : Problem::Unreadable;
        if (!path.isEmpty()) QFile::remove(path);
        return;
    }
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty()) return;
    // A redirect loop, a file URL or a step down from https fails the transfer.
    const RedirectStep step = nextRedirect(url_, target, redirectsFollowed_);
    if (step.next.isEmpty()) {
        transferProblem_ = Problem::Redirect;
        transferRefusal_ = step.refusal;
        if (!path.isEmpty()) QFile::remove(path);
        return;
    }
    ++redirectsFollowed_;
    if (path.isEmpty()) return;
    file_ = openFileForWrite(path);
    if (file_ != nullptr) startRequest(step.next);
}

void DownloadFile::followTransferRedirect() {
    QNetworkReply* hop = reply_;
    transferStatus_ = hop->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = hop->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // A redirect loop, a file URL or a step down from https fails the transfer.
    const RedirectStep step = nextRedirect(url_, target, redirectsFollowed_);
    if (step.next.isEmpty()) {
        transferProblem_ = Problem::Redirect;
        transferRefusal_ = step.refusal;
        // Ends as an error: httpFinished removes the file.
        hop->abort();
        return;
    }
    ++redirectsFollowed_;
    transferTimer_->stop();
    // Nothing of the hop was written: the file goes on empty. The next reply is the transfer's
    // before the hop ends, so its receiver hears a redirect's end, not the transfer's.
    disconnect(hop, nullptr, this, nullptr);
    startRequest(step.next);
    hop->abort();
    hop->deleteLater();
}

void DownloadFile::cancelDownload() {
    aborted_ = true;
    if (reply_ != nullptr) reply_->abort();
}

QFile* DownloadFile::openFileForWrite(const QString& path) {
    auto* file = new QFile(path);
    if (!file->open(QIODevice::WriteOnly)) {
        delete file;
        return nullptr;
    }
    return file;
}
