// The program's HTTP client: synchronous GETs that wait in a nested event loop (so the
// interface keeps running), a synchronous download into one file, and an asynchronous
// download into a folder that reports to a progress receiver and follows redirects.
#ifndef LUMETTO_LIBRARY_DOWNLOAD_FILE_H
#define LUMETTO_LIBRARY_DOWNLOAD_FILE_H

#include <QAuthenticator>
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QFile;

// Receives the progress and the end of each reply of an asynchronous download.
class PProgressBar : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    virtual void downloadProgress(int progress, int max) {
        Q_UNUSED(progress)
        Q_UNUSED(max)
    }
    virtual void downloadFinished() {}
};

class DownloadFile : public QObject {
    Q_OBJECT
public:
    // Redirects that one asynchronous download follows before it fails.
    static constexpr int kMaxRedirects = 5;

    explicit DownloadFile(QObject* parent = nullptr);
    ~DownloadFile() override;

    // GET and wait, at most timeoutMs unless it is -1. 0 when the reply reports no error: the
    // body is then what arrived, empty after a time-out. -1 on an error, leaving the body alone.
    int getSync(const QString& url, QByteArray& body, int timeoutMs = -1);
    // GET and wait until it ends or abortSearchLoop cancels it: -1 when cancelled, else 0 with
    // whatever arrived (errors are not examined).
    int getWithoutTimeout(const QString& url, QByteArray& body);
    // Ends the innermost search still waiting, which then gives -1; without one, nothing.
    void abortSearchLoop();
    // GET and wait; the body decoded as UTF-8. Always 0.
    int getText(const QString& url, QString& text);
    // GET and wait as long as the reply moves: -1 when nothing arrived for stallMs (the request
    // is dropped and the text left alone), else 0 with the body decoded as UTF-8.
    int getTextWhileMoving(const QString& url, QString& text, int stallMs);

    void setProgressBar(PProgressBar* receiver) { progressBar_ = receiver; }
    // Whether a downloadFile transfer (or its redirect) is still in flight.
    bool isDownloading() const { return reply_ != nullptr; }
    // Whether the last downloadFile transfer ended by cancelDownload.
    bool wasCancelled() const { return aborted_; }

public slots:
    // Into the folder (or the working folder when it does not exist), named by the URL's last
    // path segment; the end is reported to the progress receiver.
    void downloadFile(QString downloadSrcFile, QString downloadDstDir);
    // The reply's bytes into the file once it has ended: 1, or 0 on an error, an empty body or
    // a time-out, which leave the file empty. The file is removed before anything is asked.
    int downloadFileAsync(QString downloadSrcFile, QString downloadDstFile, int p_timeOut);
    int downloadFileAsync(QString downloadSrcFile, QString downloadDstFile);
    void cancelDownload();
    void httpFinished();
    void httpReadyRead();
    void enableDownloadButton() {}
    void slotAuthenticationRequired(QNetworkReply*, QAuthenticator*) {}

private:
    // One nested wait: ends when the reply finishes or the time-out fires; with restartOnData
    // each header or body part that arrives starts the time-out again.
    bool wait(QNetworkReply* reply, int timeoutMs, bool restartOnData = false);
    QNetworkReply* get(const QUrl& url);
    // Stops listening to the reply, aborts it if it still runs, and frees it.
    static void release(QNetworkReply* reply);
    void startRequest(const QUrl& url);
    QFile* openFileForWrite(const QString& path);

    struct SearchWait {
        QNetworkReply* reply = nullptr;
        bool cancelled = false;
    };

    QPointer<PProgressBar> progressBar_;
    QUrl url_;
    QNetworkAccessManager manager_;
    QNetworkReply* reply_ = nullptr;
    QFile* file_ = nullptr;
    bool aborted_ = false;
    int redirectsLeft_ = 0;
    SearchWait* searchWait_ = nullptr;  // the innermost search waiting, if any
};

#endif
