// A stand-in for the maker's web service on 127.0.0.1: it serves the catalogue, account,
// information and sound-library pages from a catalogue folder (see tools/fake_webservice/README.md),
// in a thread of its own, over HTTP/1.1 with keep-alive. Faults can be set per page.
#ifndef TESTS_SUPPORT_WEBSERVICE_FAKE_WEB_SERVICE_H
#define TESTS_SUPPORT_WEBSERVICE_FAKE_WEB_SERVICE_H

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;
class FakeWebServer;
struct FakeWebServiceState;

class FakeWebService {
public:
    // Called on the service's thread with each request's log entry {"path","raw","params"}.
    using RequestLog = std::function<void(const QJsonObject& entry)>;

    explicit FakeWebService(QString catalogDir);
    ~FakeWebService();
    FakeWebService(const FakeWebService&) = delete;
    FakeWebService& operator=(const FakeWebService&) = delete;

    // Loads the catalogue and listens on 127.0.0.1 (port 0: any free port). False with the
    // reason in `error` when the catalogue cannot be read or the port cannot be bound.
    bool start(quint16 port = 0, QString* error = nullptr);
    // "http://127.0.0.1:PORT/" once started.
    QString root() const;
    quint16 port() const { return port_; }

    // A fault for requests whose path is `page`, ends in "/" + `page` or lies under it ("*":
    // every page); "PAGE?KEY=VALUE" only for the requests of that page with that value. Kinds: "delay:MS", "trickle:BYTES:MS", "status:CODE", "empty", "garbage",
    // "redirect:PATH", "close", "hang" (a silent server), "endless" (rows without end),
    // "endlesspng" (a PNG's header, then picture data without end),
    // "nested:BYTES" (XML nested one element in the next), "pad:BYTES" (the reply with BYTES
    // more), "nolength" (no Content-Length; "KIND+nolength" drops it from another kind's reply),
    // "drip:MS" (one byte every MS without end), "picture:W:H" (a grey PNG of W x H pixels),
    // "ico:W:H" (an icon file listing 256 x 256 whose entry holds a grey W x H PNG),
    // "latejpeg:W:H:PAD" (a W x H JPEG whose size comes after PAD bytes of comment; the reply
    // pauses half a second after five sixths of them), "shapesvg:SHAPES" and "svgpng:SHAPES" (an
    // SVG drawing SHAPES rectangles, served as image/svg+xml or as image/png),
    // "textpng:W:H:CHUNKS" (a grey PNG with CHUNKS compressed text chunks of 7.5 MB inflated
    // each), "deeppng:W:H" (a PNG of 16 bits a sample),
    // "zlibpng:W:H:MB" (a grey W x H PNG whose data inflates to MB megabytes) and
    // "scansjpeg:W:H:SCANS" (a progressive W x H JPEG of SCANS scans that change nothing),
    // "slowjpeg:W:H:SCANS[:PAD]" (a legal W x H JPEG of SCANS scans, slow to decode, after PAD
    // bytes of comment),
    // "gzip" (the reply compressed, sent with "Content-Encoding: gzip" whatever was asked) and
    // "gzippng:MB" (a gzip reply that inflates to a PNG's head and MB megabytes of zeros).
    // False for a kind it does not know.
    bool setFault(const QString& page, const QString& kind);
    void clearFaults();
    // Bytes every connection has handed to the network so far.
    qint64 bytesSent() const;

    // Offers the file at `path` as the sound library file `name` ("Halvorn.sf2"): it is listed
    // and served as if it lay in the catalogue's snd/ folder. False with the reason otherwise.
    bool addSoundFile(const QString& name, const QString& path, QString* problem = nullptr);

    // The log sees passwords ("f_pwd1", "f_pwd1_1", "f_pwd1_2") as "***".
    void setRequestLog(RequestLog log);
    // Every request so far, oldest first, as it arrived (passwords too, for the tests that check
    // what was sent), with its "acceptEncoding" header as well; `clearRequests` forgets them.
    QList<QJsonObject> requests() const;
    void clearRequests();

private:
    QString catalogDir_;
    std::shared_ptr<FakeWebServiceState> state_;
    std::unique_ptr<QThread> thread_;
    FakeWebServer* server_ = nullptr;  // lives on thread_
    quint16 port_ = 0;
};

// Checks a fault kind; the problem in words when it is not one.
bool parseFaultKind(const QString& kind, QString* problem = nullptr);

#endif
