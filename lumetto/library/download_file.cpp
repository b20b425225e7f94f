#include "library/download_file.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <climits>

#include "library/query_value.h"

DownloadFile::DownloadFile(QObject* parent) : QObject(parent) {
    connect(&manager_, &QNetworkAccessManager::authenticationRequired, this, &DownloadFile::slotAuthenticationRequired);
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

bool DownloadFile::wait(QNetworkReply* reply, int timeoutMs, bool restartOnData) {
    // A loop of its own per wait: a wait inside another wait ends by its own reply only.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (timeoutMs != -1) timer.start(timeoutMs < 0 ? 0 : timeoutMs);
    QList<QMetaObject::Connection> restarts;
    if (restartOnData && timeoutMs != -1) {
        const auto restart = [&timer] { timer.start(); };
        restarts << connect(reply, &QNetworkReply::metaDataChanged, &loop, restart)
                 << connect(reply, &QNetworkReply::downloadProgress, &loop, restart);
    }
    if (!reply->isFinished()) loop.exec();
    for (const QMetaObject::Connection& connection : restarts) disconnect(connection);
    disconnect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    return reply->isFinished();
}

void DownloadFile::release(QNetworkReply* reply) {
    disconnect(reply, nullptr, nullptr, nullptr);
    if (reply->isRunning()) reply->abort();
    reply->deleteLater();
}

int DownloadFile::getSync(const QString& url, QByteArray& body, int timeoutMs) {
    QNetworkReply* reply = get(QUrl(url, QUrl::TolerantMode));
    const bool finished = wait(reply, timeoutMs);
    if (finished && reply->error() != QNetworkReply::NoError) {
        release(reply);
        return -1;
    }
    body = reply->readAll();
    release(reply);
    return 0;
}

int DownloadFile::getWithoutTimeout(const QString& url, QByteArray& body) {
    QNetworkReply* reply = get(QUrl(url, QUrl::TolerantMode));
    SearchWait search;
    search.reply = reply;
    SearchWait* outer = searchWait_;
    searchWait_ = &search;
    wait(reply, -1);
    searchWait_ = outer;
    const bool cancelled = search.cancelled;
    if (!cancelled) body = reply->readAll();
    release(reply);
    return cancelled ? -1 : 0;
}

void DownloadFile::abortSearchLoop() {
    // The cancel belongs to the wait, so a search that starts afterwards is not touched.
    if (searchWait_ != nullptr && !searchWait_->cancelled) {
        searchWait_->cancelled = true;
        searchWait_->reply->abort();
    }
}

int DownloadFile::getText(const QString& url, QString& text) {
    QNetworkReply* reply = get(QUrl(url, QUrl::TolerantMode));
    wait(reply, -1);
    text = QString::fromUtf8(reply->readAll());
    release(reply);
    return 0;
}

int DownloadFile::getTextWhileMoving(const QString& url, QString& text, int stallMs) {
    QNetworkReply* reply = get(QUrl(url, QUrl::TolerantMode));
    const bool finished = wait(reply, std::max(0, stallMs), true);
    if (finished) text = QString::fromUtf8(reply->readAll());
    release(reply);
    return finished ? 0 : -1;
}

int DownloadFile::downloadFileAsync(QString downloadSrcFile, QString downloadDstFile) {
    return downloadFileAsync(std::move(downloadSrcFile), std::move(downloadDstFile), -1);
}

int DownloadFile::downloadFileAsync(QString downloadSrcFile, QString downloadDstFile, int p_timeOut) {
    if (downloadSrcFile.isEmpty()) return 0;
    const QUrl url = QUrl::fromUserInput(downloadSrcFile);
    if (!url.isValid()) return 0;
    if (QFileInfo::exists(downloadDstFile)) QFile::remove(downloadDstFile);
    QFile* file = openFileForWrite(downloadDstFile);
    if (file == nullptr) return 0;
    QNetworkReply* reply = get(url);
    const bool finished = wait(reply, p_timeOut);
    int result = 0;
    if (finished && reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0) {
        const QByteArray bytes = reply->readAll();
        result = file->write(bytes) == bytes.size() && file->flush() ? 1 : 0;
    }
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
    redirectsLeft_ = kMaxRedirects;
    startRequest(url);
}

void DownloadFile::startRequest(const QUrl& url) {
    url_ = url;
    aborted_ = false;
    reply_ = get(url);
    // httpFinished runs before the receiver hears of the end.
    connect(reply_, &QNetworkReply::finished, this, &DownloadFile::httpFinished);
    connect(reply_, &QIODevice::readyRead, this, &DownloadFile::httpReadyRead);
    if (progressBar_ != nullptr) {
        PProgressBar* receiver = progressBar_;
        connect(reply_, &QNetworkReply::downloadProgress, receiver, [receiver](qint64 received, qint64 total) {
            receiver->downloadProgress(static_cast<int>(received), static_cast<int>(total));
        });
        connect(reply_, &QNetworkReply::finished, receiver, &PProgressBar::downloadFinished);
    }
}

void DownloadFile::httpReadyRead() {
    if (file_ != nullptr && reply_ != nullptr) file_->write(reply_->readAll());
}

void DownloadFile::httpFinished() {
    QNetworkReply* reply = reply_;
    if (reply == nullptr) return;
    reply_ = nullptr;
    QString path;
    if (file_ != nullptr) {
        path = file_->fileName();
        file_->close();
        delete file_;
        file_ = nullptr;
    }
    reply->deleteLater();
    if (aborted_) return;
    if (reply->error() != QNetworkReply::NoError) {
        if (!path.isEmpty()) QFile::remove(path);
        return;
    }
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty()) return;
    const QUrl next = url_.resolved(target);
    // Only a few redirects, and only to the web: a redirect loop or a file URL fails like an error.
    if (redirectsLeft_ <= 0 || (next.scheme() != "http" && next.scheme() != "https")) {
        if (!path.isEmpty()) QFile::remove(path);
        return;
    }
    --redirectsLeft_;
    if (path.isEmpty()) return;
    file_ = openFileForWrite(path);
    if (file_ != nullptr) startRequest(next);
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
