// The program's HTTP client: synchronous GETs that wait in a nested event loop (so the
// interface keeps running), a synchronous download into one file, and an asynchronous
// download into a folder that reports to a progress receiver and follows redirects.
#ifndef LUMETTO_LIBRARY_DOWNLOAD_FILE_H
#define LUMETTO_LIBRARY_DOWNLOAD_FILE_H

#include <QAuthenticator>
#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "library/plain_network_access.h"
#include "library/redirect_rule.h"

class QFile;

// Receives the progress and the end of each reply of an asynchronous download.
class PProgressBar : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    virtual void downloadProgress(qint64 progress, qint64 max) {
        Q_UNUSED(progress)
        Q_UNUSED(max)
    }
    virtual void downloadFinished() {}
};

class DownloadFile : public QObject {
    Q_OBJECT
public:
    // The largest body each kind of reply may have; a longer one is dropped as it arrives.
    static constexpr qint64 kPageReplyLimit = 16 << 20;  // a page of rows
    static constexpr qint64 kTextReplyLimit = 4 << 20;   // a version text or a file list
    static constexpr qint64 kMidiReplyLimit = 16 << 20;  // one song's MIDI file
    // What the network thread holds of a reply before it waits for this thread to take it.
    static constexpr qint64 kReadBufferBytes = 1 << 20;
    // The longest any synchronous request waits when its caller names no time-out.
    static constexpr int kRequestTimeLimitMs = 60000;
    // What ended the last synchronous request, or the last downloadFile transfer, short of a
    // whole reply. Error covers every HTTP error status (see lastStatus); Unreadable, a reply that
    // came compressed though every request asks for the body as it is; Redirect, a redirect the
    // redirect rule refuses (reported with the refusal, see redirect_rule.h, as its status).
    enum class Problem { None, Error, TimedOut, TooLarge, Cancelled, Unreadable, NotWritten, Redirect };

    explicit DownloadFile(QObject* parent = nullptr);
    ~DownloadFile() override;

    // GET and wait, at most timeoutMs (the request time limit when it is -1). 0 when the reply
    // reports no error: the body is then what arrived, empty after a time-out. -1 on an error,
    // on a body longer than maxBytes or after cancelSync, leaving the body alone. `owner` names
    // the request for cancelSync.
    int getSync(const QString& url, QByteArray& body, int timeoutMs = -1, qint64 maxBytes = kPageReplyLimit,
                const void* owner = nullptr);
    // Ends every waiting getSync, getText and getTextWhileMoving of that owner, which then give
    // -1 (problem Cancelled); other requests waiting in between go on.
    void cancelSync(const void* owner);
    // Whether a getSync, getText or getTextWhileMoving waits.
    bool syncWaiting() const { return syncWait_ != nullptr; }
    // GET and wait until it ends, abortSearchLoop cancels it or timeLimitMs pass (the request
    // time limit when it is -1): -1 when cancelled, else 0 with whatever arrived (empty after an
    // error, a time-out or a body longer than maxBytes; lastProblem tells which).
    int getWithoutTimeout(const QString& url, QByteArray& body, qint64 maxBytes = kPageReplyLimit,
                          int timeLimitMs = -1);
    // GET and wait, following redirects by the redirect rule, at most timeoutMs over all hops
    // (the request time limit when it is -1): 0 and the last reply's body when it ends whole and
    // without error, else -1 with the body left alone (lastProblem tells why).
    int getFollowing(const QString& url, QByteArray& body, int timeoutMs, qint64 maxBytes);
    // Ends the innermost search still waiting, which then gives -1; without one, nothing.
    void abortSearchLoop();
    // GET and wait at most the request time limit; the body decoded as UTF-8 (empty past
    // maxBytes). 0, or -1 after cancelSync.
    int getText(const QString& url, QString& text, qint64 maxBytes = kTextReplyLimit, const void* owner = nullptr);
    // GET and wait as long as the reply moves and the request time limit has not passed: -1 when
    // nothing arrived for stallMs, the limit passed or cancelSync ended it (the request is
    // dropped and the text left alone), else 0 with the body decoded as UTF-8. A reply that
    // reports an error or grows past maxBytes gives 0 and the empty text.
    int getTextWhileMoving(const QString& url, QString& text, int stallMs, qint64 maxBytes = kTextReplyLimit,
                           const void* owner = nullptr);
    // The longest a request without a time-out of its own waits (tests shorten it).
    void setRequestTimeLimit(int ms) { requestTimeLimitMs_ = ms; }
    int requestTimeLimit() const { return requestTimeLimitMs_; }
    // What ended the last synchronous request short of a whole reply, and its HTTP status (0
    // without one).
    Problem lastProblem() const { return lastProblem_; }
    int lastStatus() const { return lastStatus_; }
    // Hears of replies dropped as too large, and of those the callers could not read or report
    // as failed (the URL with its passwords masked; the HTTP status where there is one).
    void setProblemReport(std::function<void(const QString& url, Problem problem, int status)> report) {
        problemReport_ = std::move(report);
    }
    void reportProblem(const QString& url, Problem problem, int status = 0);

    void setProgressBar(PProgressBar* receiver) { progressBar_ = receiver; }
    // Whether a downloadFile transfer (or its redirect) is still in flight.
    bool isDownloading() const { return reply_ != nullptr; }
    // Whether the last downloadFile transfer ended by cancelDownload.
    bool wasCancelled() const { return aborted_; }
    // The most bytes the next downloadFile transfers may bring (redirects included); one that
    // brings more is aborted and its file removed. Negative: no limit.
    void setTransferLimit(qint64 maxBytes) { transferLimit_ = maxBytes; }
    // The longest the next downloadFile transfers may take, each reply of a redirect anew; one
    // that takes longer is aborted (problem TimedOut) and its file removed. Negative: no limit.
    void setTransferTimeLimit(int ms) { transferTimeLimitMs_ = ms; }
    // How the last downloadFile transfer ended short of a whole reply, and its HTTP status.
    Problem transferProblem() const { return transferProblem_; }
    // Why the redirect rule refused the last downloadFile transfer's redirect (problem Redirect).
    RedirectStep::Refusal transferRefusal() const { return transferRefusal_; }
    int transferStatus() const { return transferStatus_; }

public slots:
    // Into the folder (or the working folder when it does not exist), named by the URL's last
    // path segment; the end is reported to the progress receiver.
    void downloadFile(QString downloadSrcFile, QString downloadDstDir);
    // The reply's bytes into the file once it has ended, its redirects followed by the redirect
    // rule: 1, or 0 on an error, an empty body, a refused redirect or a time-out (p_timeOut ms
    // over all redirects, the request time limit when it is -1), which leave the file empty.
    // The file is removed before anything is asked. A body longer than maxBytes fails the same
    // way.
    int downloadFileAsync(QString downloadSrcFile, QString downloadDstFile, int p_timeOut,
                          qint64 maxBytes = kMidiReplyLimit);
    int downloadFileAsync(QString downloadSrcFile, QString downloadDstFile);
    void cancelDownload();
    void httpFinished();
    void httpReadyRead();
    void enableDownloadButton() {}
    void slotAuthenticationRequired(QNetworkReply*, QAuthenticator*) {}

private:
    struct SearchWait {
        QNetworkReply* reply = nullptr;
        bool cancelled = false;
        const void* owner = nullptr;
        SearchWait* outer = nullptr;  // the wait this one runs inside, if any
    };

    enum class WaitEnd { Finished, TimedOut, TooLarge, Redirected };
    // One nested wait that gives the body in `body`: ends when the reply
    // finishes, totalMs pass, nothing arrives for stallMs (-1: no such limit) or the reply is
    // known to be longer than maxBytes (the body is then empty), or as soon as its header names a
    // redirect (Redirected, the body empty, the reply aborted: where redirects are not followed
    // the redirect is its own, empty, body). Sets lastProblem_ and lastStatus_ from how it ended.
    WaitEnd wait(QNetworkReply* reply, QByteArray* body, int totalMs, qint64 maxBytes, int stallMs = -1);
    // wait() across the redirects the rule allows, each hop asked anew in `reply` and no
    // redirect's body read; totalMs counts over all hops. A refused redirect ends as TooLarge
    // does, with lastProblem_ Redirect, and is reported.
    WaitEnd waitFollowing(QNetworkReply*& reply, QByteArray* body, int totalMs, qint64 maxBytes);
    // The GET, its body buffered by the network thread up to kReadBufferBytes.
    QNetworkReply* get(const QUrl& url);
    // Runs wait() with the request entered in `chain` for cancelSync or abortSearchLoop; true
    // in `cancelled` when one of them ended it.
    WaitEnd listedWait(SearchWait*& chain, QNetworkReply* reply, QByteArray* body, const void* owner, int totalMs,
                       qint64 maxBytes, int stallMs, bool* cancelled);
    void transferTimedOut();
    // The transfer's reply names a redirect: its body unread, the next hop is asked, or the
    // transfer fails by the redirect rule.
    void followTransferRedirect();
    // Aborts the reply if it still runs, and frees it; the waits have stopped listening to it.
    static void release(QNetworkReply* reply);
    void startRequest(const QUrl& url);
    QFile* openFileForWrite(const QString& path);
    void abortTooLarge();

    QPointer<PProgressBar> progressBar_;
    QUrl url_;
    PlainNetworkAccess manager_;
    QNetworkReply* reply_ = nullptr;
    QFile* file_ = nullptr;
    bool aborted_ = false;
    int redirectsFollowed_ = 0;
    SearchWait* searchWait_ = nullptr;  // the innermost search waiting, if any
    SearchWait* syncWait_ = nullptr;    // the innermost other synchronous request waiting, if any
    Problem lastProblem_ = Problem::None;
    qint64 transferLimit_ = -1;
    qint64 transferWritten_ = 0;
    Problem transferProblem_ = Problem::None;
    int transferStatus_ = 0;
    RedirectStep::Refusal transferRefusal_ = RedirectStep::Refusal::None;
    int transferTimeLimitMs_ = -1;
    QTimer* transferTimer_;
    int requestTimeLimitMs_ = kRequestTimeLimitMs;
    int lastStatus_ = 0;
    std::function<void(const QString&, Problem, int)> problemReport_;
};

#endif
