/*
 * Runs a small HTTP server for tests on its own thread, answering catalog, member, file and sound
 * requests from a folder. FakeWebService is the handle a test holds; it starts the thread and sets
 * faults or reads the request log through a state object guarded by a mutex. On the server thread,
 * bytes collect per connection until a header is complete. The request is then recorded, compared
 * with the faults, and either routed to a normal answer or spoiled as the fault says. Ordinary
 * answers end in finishResponse, which closes the connection or goes on to the next buffered
 * request.
 */
#include "fake_web_service.h"
#include "picture_makers.h"
#include "sound_file_table.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// A connection that has sent more than this without a blank line gets a 400 and is closed.
constexpr int kMaxHeaderBytes = 64 * 1024;
// How long a late picture pauses before its size comes.
constexpr int kLatePictureMs = 500;
const QString kXmlFolder = QStringLiteral("user/piano/_xml/");
const QString kSoundFolder = QStringLiteral("_snd_src/");
const char* const kRecoverySent = "임시비밀번호를 메일로 전송하였습니다.";

using Row = QMap<QString, QString>;
using Table = QList<Row>;
using Params = QMap<QString, QString>;

// A JSON value as the text the service stores; numbers keep their digits.
QString valueText(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        const double d = value.toDouble();
        // A value that survives the trip through a 64-bit integer is written without a decimal
        // point, so 5 gives "5". Others take 17 digits, enough to restore the same double.
        if (d == static_cast<double>(static_cast<qint64>(d))) return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    // Null, arrays and objects become empty text.
    return QString();
}

// Reads one named array of the catalog into rows of text; a missing name gives an empty table.
// With defaultDel, a row that has no f_del gets "1", so that requests filtering on that field
// still find it.
Table readTable(const QJsonObject& catalog, const char* name, bool defaultDel) {
    Table table;
    for (const QJsonValue& item : catalog.value(QLatin1String(name)).toArray()) {
        const QJsonObject object = item.toObject();
        Row row;
        for (auto it = object.begin(); it != object.end(); ++it) row.insert(it.key(), valueText(it.value()));
        if (defaultDel && !row.contains(QStringLiteral("f_del"))) row.insert(QStringLiteral("f_del"), QStringLiteral("1"));
        table.append(row);
    }
    return table;
}

// One parsed fault. What a to d mean depends on the kind: for "delay" a is the wait in
// milliseconds, for "trickle" a is the bytes per step and b the milliseconds between steps, for
// "picture" a and b are width and height.
struct Fault {
    QString kind;  // "delay", "trickle", ...
    int a = 0;
    int b = 0;
    int c = 0;
    int d = 0;
    QString text;  // redirect target
    bool noLength = false;
};

// Splits text such as "trickle:10:50" into a kind and its numbers and accepts it only with the
// part count and ranges that this kind needs. `fault` is written on success alone, and either
// pointer may be null, so a caller can merely check the text.
bool parseFault(const QString& whole, Fault* fault, QString* problem) {
    // "+nolength" after a kind drops the Content-Length of its reply.
    const bool noLength = whole.endsWith(QLatin1String("+nolength")) && whole != QLatin1String("+nolength");
    // The suffix is 9 characters long: "status:503+nolength" leaves "status:503".
    const QString given = noLength ? whole.left(whole.size() - 9) : whole;
    const QStringList parts = given.split(':');
    const QString kind = parts.value(0);
    // Refuses a missing part, a negative number and text that is not a whole number, and then
    // leaves `out` as it was.
    auto number = [&](int index, int* out) {
        bool ok = false;
        const int value = parts.value(index).toInt(&ok);
        if (!ok || value < 0) return false;
        *out = value;
        return true;
    };
    Fault f;
    f.kind = kind;
    f.noLength = noLength || kind == "nolength";
    bool ok = false;
    // The ranges are enforced here because the code that answers does not check them again. A
    // trickle of 0 bytes would never get through a body, and JPEG and GIF hold a side in 16 bits,
    // hence 65535.
    if (kind == "delay") ok = parts.size() == 2 && number(1, &f.a);
    else if (kind == "nested" || kind == "pad") ok = parts.size() == 2 && number(1, &f.a);
    else if (kind == "trickle") ok = parts.size() == 3 && number(1, &f.a) && number(2, &f.b) && f.a > 0;
    else if (kind == "drip") ok = parts.size() == 2 && number(1, &f.a) && f.a > 0;
    else if (kind == "picture" || kind == "ico")
        ok = parts.size() == 3 && number(1, &f.a) && number(2, &f.b) && f.a > 0 && f.b > 0;
    else if (kind == "shapesvg" || kind == "svgpng") ok = parts.size() == 2 && number(1, &f.a) && f.a > 0 && f.a <= 110000;
    else if (kind == "hopjpeg" || kind == "screengif")
        ok = parts.size() == 3 && number(1, &f.a) && number(2, &f.b) && f.a > 0 && f.b > 0 && f.a <= 65535 &&
             f.b <= 65535;
    else if (kind == "gzippng") ok = parts.size() == 2 && number(1, &f.a) && f.a > 0 && f.a <= 4000;
    else if (kind == "deeppng") ok = parts.size() == 3 && number(1, &f.a) && number(2, &f.b) && f.a > 0 && f.b > 0;
    else if (kind == "scansjpeg" || kind == "zlibpng" || kind == "hopscansjpeg")
        ok = parts.size() == 4 && number(1, &f.a) && number(2, &f.b) && number(3, &f.c) && f.a > 0 && f.b > 0 &&
             f.a <= 65535 && f.b <= 65535 && f.c > 0 && f.c <= (kind == "zlibpng" ? 8000 : 1000000);
    else if (kind == "slowjpeg")
        ok = (parts.size() == 4 || (parts.size() == 5 && number(4, &f.d) && f.d >= 0)) && number(1, &f.a) &&
             number(2, &f.b) && number(3, &f.c) && f.a > 0 && f.b > 0 && f.a <= 65535 && f.b <= 65535 && f.c > 0;
    else if (kind == "textpng")
        ok = parts.size() == 4 && number(1, &f.a) && number(2, &f.b) && number(3, &f.c) && f.a > 0 && f.b > 0 &&
             f.a <= 65535 && f.b <= 65535 && f.c <= 999;
    else if (kind == "latejpeg")
        ok = parts.size() == 4 && number(1, &f.a) && number(2, &f.b) && number(3, &f.c) && f.a > 0 && f.b > 0 &&
             f.a <= 65535 && f.b <= 65535;
    else if (kind == "status") ok = parts.size() == 2 && number(1, &f.a) && f.a >= 100 && f.a <= 999;
    else if (kind == "redirect") {
        // Taken whole after the first colon, because a URL has colons of its own that the split
        // has cut. Line breaks are refused, as they would end the Location header early.
        f.text = given.mid(given.indexOf(':') + 1);
        ok = parts.size() >= 2 && !f.text.isEmpty() && !f.text.contains('\r') && !f.text.contains('\n');
    } else if (kind == "empty" || kind == "garbage" || kind == "close" || kind == "hang" || kind == "endless" ||
               kind == "nolength" || kind == "gzip" || kind == "endlesspng") {
        ok = parts.size() == 1;
    }
    // An unknown kind takes no branch above, so it fails here as well.
    if (!ok) {
        if (problem != nullptr) *problem = QStringLiteral("no fault kind: %1").arg(whole);
        return false;
    }
    if (fault != nullptr) *fault = f;
    return true;
}

// One answer before it becomes bytes. Many callers fill it by position, in the order status,
// contentType, body, location, so a new field belongs at the end.
struct Response {
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    QByteArray location;
    bool noLength = false;  // no Content-Length: the body ends when the connection closes
    QByteArray encoding = QByteArray();  // Content-Encoding, when the body is compressed
};

// The body compressed as gzip.
QByteArray gzipped(const QByteArray& body) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the result can reach, so a single deflate call with
    // Z_FINISH completes it. The buffer is then cut to what was really written.
    QByteArray out(static_cast<int>(deflateBound(&stream, static_cast<uLong>(body.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(out.size() - static_cast<int>(stream.avail_out));
    deflateEnd(&stream);
    return out;
}

// Fields masked in what the log callback receives; requests() keeps their plain values.
const char* const kPasswordKeys[] = {"f_pwd1", "f_pwd1_1", "f_pwd1_2"};

bool isPasswordKey(const QString& key) {
    return std::any_of(std::begin(kPasswordKeys), std::end(kPasswordKeys),
                       [&key](const char* name) { return key == QLatin1String(name); });
}

// The request target with the password values shown as "***", as the program logs them.
QString maskedTarget(const QByteArray& target) {
    const int question = target.indexOf('?');
    if (question < 0) return QString::fromLatin1(target);
    QList<QByteArray> pairs = target.mid(question + 1).split('&');
    for (QByteArray& pair : pairs) {
        const int eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        // The key is decoded before the comparison, so an escaped spelling such as f%5Fpwd1 is
        // masked too. It is written back as it came.
        if (isPasswordKey(QUrl::fromPercentEncoding(key))) pair = key + "=***";
    }
    return QString::fromLatin1(target.left(question + 1) + pairs.join('&'));
}

// About `bytes` of XML whose one row holds elements nested one in the next.
QByteArray nestedXml(int bytes) {
    // One "<a></a>" takes 7 bytes, so 7000 bytes give 1000 levels. Small values still give one
    // level.
    const int levels = std::max(1, bytes / 7);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result total_record=\"1\"><row><f_uid>1</f_uid>"
           "<version>9.9.9</version><content>" +
           QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels) + "</content></row></result>";
}

// An icon file whose one entry, listed as 256 x 256, holds a grey PNG of width x height.
QByteArray icoHoldingPng(int width, int height) {
    const QByteArray png = greyPng(width, height);
    QByteArray ico("\x00\x00\x01\x00\x01\x00", 6);
    ico.append("\x00\x00\x00\x00\x01\x00\x20\x00", 8);  // 0 x 0 means 256; 1 plane, 32 bits
    // The picture's size and then its offset, low byte first. The 6 bytes of the file header and
    // 16 of this entry put the picture at 22.
    for (const quint32 value : {quint32(png.size()), quint32(22)})
        for (int shift = 0; shift <= 24; shift += 8) ico.append(static_cast<char>((value >> shift) & 0xff));
    return ico + png;
}

// `bytes` of comment segments (COM) of a JPEG, at most 65533 bytes each.
QByteArray jpegComments(int bytes) {
    QByteArray out;
    while (bytes > 0) {
        // A segment's 16-bit length counts its own two bytes, so 65533 bytes of text bring it to
        // the limit of 65535.
        const int part = std::min(bytes, 65533);
        out.append("\xff\xfe", 2);
        out.append(static_cast<char>(((part + 2) >> 8) & 0xff));
        out.append(static_cast<char>((part + 2) & 0xff));
        out.append(QByteArray(part, 'z'));
        bytes -= part;
    }
    return out;
}

// A colour JPEG of width x height whose frame header (the size) comes after `padding` bytes of
// comments. Its scan holds no data: a reader decodes it grey, at the whole size.
QByteArray lateJpeg(int width, int height, int padding) {
    QByteArray jpeg("\xff\xd8", 2);
    jpeg += jpegComments(padding);
    jpeg.append("\xff\xdb\x00\x43\x00", 5);  // one quantisation table of ones
    jpeg.append(QByteArray(64, '\x01'));
    jpeg.append("\xff\xc0\x00\x11\x08", 5);  // baseline frame, 8 bits
    // The frame header holds the height before the width, each with its high byte first.
    for (const int side : {height, width}) {
        jpeg.append(static_cast<char>((side >> 8) & 0xff));
        jpeg.append(static_cast<char>(side & 0xff));
    }
    jpeg.append("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    jpeg.append("\xff\xda\x00\x0c\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00", 14);  // the scan: standard tables
    jpeg.append("\xff\xd9", 2);
    return jpeg;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        // Gives the status line a phrase for codes not listed, which a "status" fault may ask for.
        default: return "Status";
    }
}

QByteArray contentTypeFor(const QString& name) {
    // The last suffix decides, whatever its case: "SONG.MID" is sent as audio/midi.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == "mid") return "audio/midi";
    if (suffix == "jpg" || suffix == "jpeg") return "image/jpeg";
    if (suffix == "png") return "image/png";
    if (suffix == "xml") return "text/xml; charset=utf-8";
    if (suffix == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// Whole numbers compare as numbers, the rest as text.
int compareValues(const QString& a, const QString& b) {
    bool aNumber = false, bNumber = false;
    const qlonglong x = a.toLongLong(&aNumber), y = b.toLongLong(&bNumber);
    // Both sides must parse, or the pair is compared as text. As numbers "9" comes before "10"; as
    // text it would come after.
    if (aNumber && bNumber) return x < y ? -1 : (x > y ? 1 : 0);
    return QString::compare(a, b);
}

// Whether a fault's page names the request: "*", the path, its last part or a folder above it,
// and with "?KEY=VALUE&..." after it only requests with those values.
bool faultMatches(const QString& given, const QString& path, const Params& params) {
    const int question = given.indexOf('?');
    const QString page = question < 0 ? given : given.left(question);
    // With "midi.jsp?pt=11115" a request matches only when its pt is 11115, and all listed pairs
    // have to agree. A key without "=" asks for an empty value, which a request lacking that key
    // also has.
    if (question >= 0) {
        for (const QString& pair : given.mid(question + 1).split('&', Qt::SkipEmptyParts)) {
            const int eq = pair.indexOf('=');
            if (params.value(eq < 0 ? pair : pair.left(eq)) != (eq < 0 ? QString() : pair.mid(eq + 1))) return false;
        }
    }
    // "midi.jsp" matches the page in whatever folder it lies, and "user/piano" matches everything
    // below that folder. The added slashes keep "midi.jsp" from matching "oldmidi.jsp".
    return page == "*" || path == page || path.endsWith("/" + page) || path.startsWith(page + "/");
}

// Requests may put "a1." before a column name, while rows are stored without it: "a1.f_gid" looks
// up f_gid.
QString fieldName(const QString& key) { return key.startsWith(QLatin1String("a1.")) ? key.mid(3) : key; }

}  // namespace

// What the threads share: faults and the request log.
struct FakeWebServiceState {
    // Guards faults, requests and log, which the test's thread and the server thread both use.
    // bytesSent is atomic and needs no lock.
    QMutex mutex;
    // Keyed by page pattern. The map is sorted, so when several patterns match a request the first
    // in key order wins, and setting a pattern again replaces its fault.
    QMap<QString, Fault> faults;
    QList<QJsonObject> requests;
    FakeWebService::RequestLog log;
    SoundFileTable soundFiles;
    // Counts headers as well as bodies, over all connections; clearing the faults or requests does
    // not reset it.
    std::atomic<qint64> bytesSent{0};
};

bool parseFaultKind(const QString& kind, QString* problem) { return parseFault(kind, nullptr, problem); }

// The server on its own thread: one Connection per socket answers its requests in order.
class FakeWebServer : public QTcpServer {
public:
    FakeWebServer(QString catalogDir, std::shared_ptr<FakeWebServiceState> state)
        : catalogDir_(std::move(catalogDir)), state_(std::move(state)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) accept(socket);
        });
    }

    // Fills the tables from catalog.json and has to succeed before the server listens. It fails,
    // with a message in `error` (which must not be null), when the file does not open, is not a
    // JSON object or names an encoding Qt has no codec for. Without an encoding, UTF-8 is used.
    bool loadCatalog(QString* error) {
        QFile file(catalogDir_ + "/catalog.json");
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(file.fileName());
            return false;
        }
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
        if (!doc.isObject()) {
            *error = QStringLiteral("%1: %2").arg(file.fileName(), parse.errorString());
            return false;
        }
        const QJsonObject catalog = doc.object();
        // True gives rows without f_del the default; member, version and about rows keep just the
        // fields they came with.
        categories_ = readTable(catalog, "categories", true);
        books_ = readTable(catalog, "books", true);
        songs_ = readTable(catalog, "songs", true);
        members_ = readTable(catalog, "members", false);
        intro_ = readTable(catalog, "intro", true);
        version_ = readTable(catalog, "version", false);
        about_ = readTable(catalog, "about", false);
        encoding_ = catalog.value("encoding").toString("UTF-8").toLatin1();
        if (QTextCodec::codecForName(encoding_) == nullptr) {
            *error = QStringLiteral("unknown encoding %1").arg(QString::fromLatin1(encoding_));
            return false;
        }
        return true;
    }

private:
    // State of one socket, shared with slots and timers that outlive the call that made it. While
    // `busy` is set an answer is under way and later requests wait in `buffer`. `closeAfter` ends
    // the connection once the current answer is sent.
    struct Connection {
        QByteArray buffer;
        bool busy = false;
        bool closeAfter = false;
    };

    void accept(QTcpSocket* socket) {
        auto connection = std::make_shared<Connection>();
        connect(socket, &QTcpSocket::bytesWritten, socket, [this](qint64 bytes) { state_->bytesSent += bytes; });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            // A read may bring part of a request or several at once, so bytes are only collected
            // here and serveNext decides whether a request is complete.
            connection->buffer += socket->readAll();
            serveNext(socket, connection);
        });
        // The socket is emitting this signal, so it must not be deleted on the spot.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Answers at most one request. It does nothing while an answer is under way, so requests sent
    // ahead are answered in the order they came; finishResponse calls it again for what is left in
    // the buffer.
    void serveNext(QTcpSocket* socket, const std::shared_ptr<Connection>& connection) {
        if (connection->busy) return;
        const int end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (connection->buffer.size() > kMaxHeaderBytes) {
                connection->buffer.clear();
                connection->closeAfter = true;
                send(socket, connection, Response{400, "text/plain", "request too long", {}});
            }
            return;
        }
        const QByteArray head = connection->buffer.left(end);
        // The four bytes of the blank line go with the header. No body is read, so whatever
        // follows counts as the next request.
        connection->buffer.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        QByteArray acceptEncoding;
        for (const QByteArray& line : lines.mid(1)) {
            const int colon = line.indexOf(':');
            // Skips lines with no colon or with nothing before it.
            if (colon <= 0) continue;
            // HTTP header names ignore case, hence the comparison in lower case.
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "connection" && value.toLower() == "close") connection->closeAfter = true;
            if (name == "accept-encoding") acceptEncoding = value;
        }
        // The three parts are method, target and version. The method is not looked at, so a POST
        // is answered like a GET.
        if (requestLine.size() != 3 || !requestLine[1].startsWith('/')) {
            connection->closeAfter = true;
            send(socket, connection, Response{400, "text/plain", "bad request", {}});
            return;
        }
        handle(socket, connection, requestLine[1], acceptEncoding);
    }

    // Decodes the target, records the request and answers it, by the first matching fault or else
    // by route(). The fault is copied under the lock, so the answer is made without holding it,
    // and a change made by the test meanwhile affects later requests.
    void handle(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, const QByteArray& target,
                const QByteArray& acceptEncoding) {
        const int question = target.indexOf('?');
        const QByteArray rawPath = question < 0 ? target : target.left(question);
        const QByteArray rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        // Drops the leading slash, because the folder constants and the page names in route() have
        // none.
        const QString path = QUrl::fromPercentEncoding(rawPath).mid(1);
        Params params;
        QJsonObject jsonParams;
        // When a key is repeated its last value wins. Percent escapes are decoded, but a plus sign
        // stays a plus sign.
        for (const QByteArray& pair : rawQuery.split('&')) {
            if (pair.isEmpty()) continue;
            const int eq = pair.indexOf('=');
            const QString key = QUrl::fromPercentEncoding(eq < 0 ? pair : pair.left(eq));
            const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1));
            params.insert(key, value);
            jsonParams.insert(key, value);
        }
        const QJsonObject entry{{"path", "/" + path},
                                {"raw", QString::fromLatin1(target)},
                                {"params", jsonParams},
                                {"acceptEncoding", QString::fromLatin1(acceptEncoding)}};
        // Two versions are built: the recorded entry has the exact values, so that a test can
        // check them, and the callback gets the passwords as "***".
        QJsonObject masked = jsonParams;
        for (const char* key : kPasswordKeys)
            if (masked.contains(QLatin1String(key))) masked.insert(QLatin1String(key), QStringLiteral("***"));
        const QJsonObject logged{{"path", "/" + path}, {"raw", maskedTarget(target)}, {"params", masked}};
        Fault fault;
        bool faulty = false;
        {
            QMutexLocker lock(&state_->mutex);
            state_->requests.append(entry);
            // The callback runs on the server thread with the mutex held. It must not call
            // requests(), setFault() or another method that takes this mutex, or the thread would
            // wait for itself.
            if (state_->log) state_->log(logged);
            // Faults are not applied to "_fault" itself, otherwise a "*" fault could not be
            // cleared by a request.
            for (auto it = state_->faults.begin(); it != state_->faults.end() && path != "_fault"; ++it) {
                if (faultMatches(it.key(), path, params)) {
                    fault = it.value();
                    faulty = true;
                    break;
                }
            }
        }
        if (path == "_fault") {
            send(socket, connection, changeFaults(params));
            return;
        }
        if (!faulty) {
            send(socket, connection, route(path, params));
            return;
        }
        if (fault.kind == "close") {
            // Drops the connection at once, with no answer and without the orderly close of
            // disconnectFromHost.
            socket->abort();
            return;
        }
        if (fault.kind == "hang") {
            connection->busy = true;  // answers nothing more on this connection
            return;
        }
        // Without a length the client learns where the body ends from the closing of the
        // connection. The flag has to be set before header() runs, which writes it into the
        // Connection line.
        if (fault.noLength) connection->closeAfter = true;
        if (fault.kind == "status") {
            Response response{fault.a, "text/plain", reasonPhrase(fault.a), {}};
            response.noLength = fault.noLength;
            send(socket, connection, response);
        } else if (fault.kind == "empty") {
            // The normal answer is made and then emptied, so its status and content type stay.
            // Side effects stay too: a member added by this request is in the table although the
            // client sees no row.
            Response response = route(path, params);
            response.body.clear();
            response.noLength = fault.noLength;
            send(socket, connection, response);
        } else if (fault.kind == "garbage") {
            send(socket, connection, Response{200, "text/xml", QByteArray("\x01\xfe<row><<garbage", 17), {}});
        } else if (fault.kind == "redirect") {
            send(socket, connection, Response{302, "text/plain", {}, fault.text.toUtf8()});
        } else if (fault.kind == "delay") {
            // The answer is made now and sent later, so it shows the data as it was when the
            // request came. `busy` holds back further requests during the wait, and the timer has
            // the socket as its context, so it does not fire after the socket is gone.
            connection->busy = true;
            const Response response = route(path, params);
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(fault.a, socket, [this, guard, connection, response] {
                if (guard == nullptr) return;
                connection->busy = false;
                send(guard, connection, response);
            });
        } else if (fault.kind == "trickle") {
            Response response = route(path, params);
            response.noLength = fault.noLength;
            trickle(socket, connection, response, fault.a, fault.b);
        } else if (fault.kind == "nested") {
            send(socket, connection, Response{200, "text/xml; charset=utf-8", nestedXml(fault.a), {}});
        } else if (fault.kind == "pad") {
            Response response = route(path, params);
            // Text after the end of the normal body. Content-Length includes it, since header()
            // measures the final body.
            response.body += QByteArray(fault.a, 'z');
            response.noLength = fault.noLength;
            send(socket, connection, response);
        } else if (fault.kind == "gzip") {
            Response response = route(path, params);
            // Compressed whatever the client's Accept-Encoding says. Content-Length is then the
            // compressed size.
            response.body = gzipped(response.body);
            response.encoding = "gzip";
            send(socket, connection, response);
        } else if (fault.kind == "gzippng") {
            // Widened before the shift: 4000 << 20 is 4194304000, more than an int holds.
            Response response{200, "image/png", gzippedPngBomb(qint64(fault.a) << 20), {}};
            response.encoding = "gzip";
            send(socket, connection, response);
        } else if (fault.kind == "nolength") {
            Response response = route(path, params);
            response.noLength = true;
            send(socket, connection, response);
        } else if (fault.kind == "endless") {
            endless(socket, connection);
        } else if (fault.kind == "endlesspng") {
            endlessPng(socket, connection);
        } else if (fault.kind == "drip") {
            drip(socket, connection, fault.a);
        } else if (fault.kind == "picture") {
            send(socket, connection, Response{200, "image/png", greyPng(fault.a, fault.b), {}});
        } else if (fault.kind == "ico") {
            send(socket, connection, Response{200, "image/x-icon", icoHoldingPng(fault.a, fault.b), {}});
        } else if (fault.kind == "shapesvg" || fault.kind == "svgpng") {
            // A drawing, as itself or passed off as a PNG.
            const QByteArray type = fault.kind == "svgpng" ? "image/png" : "image/svg+xml";
            send(socket, connection, Response{200, type, shapesSvg(fault.a), {}});
        } else if (fault.kind == "textpng") {
            send(socket, connection, Response{200, "image/png", textPng(fault.a, fault.b, fault.c), {}});
        } else if (fault.kind == "deeppng") {
            send(socket, connection, Response{200, "image/png", deepPng(fault.a, fault.b), {}});
        } else if (fault.kind == "zlibpng") {
            send(socket, connection, Response{200, "image/png", inflatingPng(fault.a, fault.b, qint64(fault.c) << 20), {}});
        } else if (fault.kind == "scansjpeg") {
            send(socket, connection, Response{200, "image/jpeg", scansJpeg(fault.a, fault.b, fault.c), {}});
        } else if (fault.kind == "slowjpeg") {
            // Padded, when asked, with comments before its frame.
            const QByteArray slow = slowJpeg(fault.a, fault.b, fault.c);
            // The first two bytes are the start-of-image marker, which must stay in front of the
            // comments.
            send(socket, connection, Response{200, "image/jpeg", slow.left(2) + jpegComments(fault.d) + slow.mid(2), {}});
        } else if (fault.kind == "hopjpeg") {
            send(socket, connection, Response{200, "image/jpeg", hoppedJpeg(flatJpeg(fault.a, fault.b)), {}});
        } else if (fault.kind == "hopscansjpeg") {
            send(socket, connection, Response{200, "image/jpeg", hoppedJpeg(scansJpeg(fault.a, fault.b, fault.c)), {}});
        } else if (fault.kind == "screengif") {
            send(socket, connection, Response{200, "image/gif", screenGif(fault.a, fault.b), {}});
        } else if (fault.kind == "latejpeg") {
            // With c = 60000 the first 50000 bytes go out before the pause. They end inside the
            // comments, so the client has not yet seen the frame header that holds the size.
            Response response{200, "image/jpeg", lateJpeg(fault.a, fault.b, fault.c), {}};
            response.noLength = fault.noLength;
            // Five sixths of the padding, a pause, then the rest with the size.
            sendWithPause(socket, connection, response, fault.c * 5 / 6, kLatePictureMs);
        }
    }

    // Rows without end, as fast as the client reads them; the connection is never answered again.
    void endless(QTcpSocket* socket, const std::shared_ptr<Connection>& connection) {
        // The opening below starts a result element that is never closed, so a streaming parser
        // goes on finding valid rows while one that wants the whole document never gets it.
        const QByteArray rows = QByteArray("<row><f_uid>1</f_uid><f_gid>1</f_gid><f_the>00001</f_the>"
                                           "<f_tit1>endless</f_tit1></row>")
                                    .repeated(256);
        withoutEnd(socket, connection,
                   "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n\r\n"
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result total_record=\"1\">",
                   rows);
    }

    // A PNG's header and picture data without end, as fast as the client reads them; the
    // connection is never answered again.
    void endlessPng(QTcpSocket* socket, const std::shared_ptr<Connection>& connection) {
        const QByteArray png = greyPng(100, 100);
        // The first 33 bytes are the 8-byte PNG signature and the 25-byte IHDR chunk. After them
        // an IDAT chunk opens with the largest length PNG allows, 2^31 - 1, and is filled with
        // zeros.
        withoutEnd(socket, connection,
                   "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n" + png.left(33) +
                       QByteArray("\x7f\xff\xff\xffIDAT", 8),
                   QByteArray(64 * 1024, '\0'));
    }

    // `head`, then `part` again and again, as fast as the client reads them.
    void withoutEnd(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, const QByteArray& head,
                    const QByteArray& part) {
        connection->busy = true;
        socket->write(head);
        const auto feed = [socket, part] {
            // write() only queues, so without a limit this loop would fill memory. It tops the
            // queue up to about four parts and runs again when bytesWritten reports progress,
            // which ties the speed to the client's reading. A socket that is no longer connected
            // ends it.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * part.size())
                socket->write(part);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, feed);
        feed();
    }

    // One byte every `ms` without end; the connection is never answered again.
    void drip(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, int ms) {
        connection->busy = true;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n\r\n");
        // Owned by the socket, so the drip ends when the socket is deleted; nothing else stops it.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("1"); });
        timer->start(ms);
    }

    // The header and the first `bytes` of the body, then after `ms` the rest.
    void sendWithPause(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, const Response& response,
                       int bytes, int ms) {
        // Stays set over the pause, so that a request sent ahead is not answered in the middle of
        // this body.
        connection->busy = true;
        socket->write(header(response, connection->closeAfter) + response.body.left(bytes));
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(ms, socket, [this, guard, connection, response, bytes] {
            if (guard == nullptr) return;
            guard->write(response.body.mid(bytes));
            connection->busy = false;
            finishResponse(guard, connection);
        });
    }

    // Sends the header at once, then a piece of the body at each timeout. With 10 bytes every 50
    // ms, a body of 25 goes out as 10, 10 and 5 bytes, after about 50, 100 and 150 ms.
    void trickle(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, const Response& response,
                 int bytes, int ms) {
        connection->busy = true;
        socket->write(header(response, connection->closeAfter));
        // On the heap, because the slot runs after this call has returned and must keep its count
        // between timeouts.
        auto sent = std::make_shared<int>(0);
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, connection, response, bytes, sent, timer] {
            socket->write(response.body.mid(*sent, bytes));
            *sent += bytes;
            // The count may pass the size at the last step, 30 for a body of 25; mid() cuts the
            // piece at the body's end.
            if (*sent < response.body.size()) return;
            // The timer is emitting the signal that runs this slot, so its deletion waits for the
            // event loop.
            timer->deleteLater();
            connection->busy = false;
            finishResponse(socket, connection);
        });
        timer->start(ms);
    }

    // Builds the status line and header lines. `close` comes from closeAfter, so that flag must
    // have its final value before this is called; the client would otherwise be told to keep a
    // connection that is about to end.
    static QByteArray header(const Response& response, bool close) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reasonPhrase(response.status) +
                          "\r\nContent-Type: " + response.contentType + "\r\n";
        if (!response.noLength) head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
        if (!response.encoding.isEmpty()) head += "Content-Encoding: " + response.encoding + "\r\n";
        head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        return head;
    }

    void send(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, const Response& response) {
        socket->write(header(response, connection->closeAfter) + response.body);
        finishResponse(socket, connection);
    }

    // Ends an answer: closes the connection if that was asked for, else goes on with requests that
    // arrived in the meantime. Callers that set `busy` clear it first, or serveNext would return
    // without serving them.
    void finishResponse(QTcpSocket* socket, const std::shared_ptr<Connection>& connection) {
        if (connection->closeAfter) {
            // Qt sends the bytes still queued before it closes, so the answer is not cut short.
            socket->disconnectFromHost();
            return;
        }
        if (!connection->buffer.isEmpty()) {
            QPointer<QTcpSocket> guard(socket);
            // Goes through the event loop instead of calling serveNext directly, so a long run of
            // buffered requests does not nest one answer's calls inside another's.
            QTimer::singleShot(0, socket, [this, guard, connection] {
                if (guard != nullptr) serveNext(guard, connection);
            });
        }
    }

    // Changes faults by request: "_fault?page=midi.jsp&kind=delay:200" slows one page and
    // "_fault?clear=1" removes all faults. A bad kind gets a 400 with the reason and leaves the
    // stored faults as they were.
    Response changeFaults(const Params& params) {
        // handle() has released the mutex by now; calling this inside its locked block would hang
        // the thread.
        QMutexLocker lock(&state_->mutex);
        if (params.value("clear") == "1") {
            state_->faults.clear();
            return Response{200, "text/plain", "ok", {}};
        }
        Fault fault;
        QString problem;
        // A missing page skips the parse and leaves `problem` empty, which selects the fallback
        // text below.
        if (params.value("page").isEmpty() || !parseFault(params.value("kind"), &fault, &problem))
            return Response{400, "text/plain", (problem.isEmpty() ? QString("page missing") : problem).toUtf8(), {}};
        state_->faults.insert(params.value("page"), fault);
        return Response{200, "text/plain", "ok", {}};
    }

    // Chooses the answer by path. An unknown page inside the XML folder matches none of the
    // returns there and falls through to the 404 at the end.
    Response route(const QString& path, const Params& params) {
        if (path.startsWith(kXmlFolder)) {
            const QString page = path.mid(kXmlFolder.size());
            // -1 leaves the total_record attribute out.
            if (page == "version.jsp") return xml(filterDirect(version_, params, "f_typ1"), -1);
            if (page == "midi.jsp") return list(songs_, params, params.value("pt") == "11115");
            if (page == "category.jsp") {
                bool byGroup = false;
                // One page serves two tables: a filter on f_gid, in whichever of the three places,
                // asks for books, and without one the categories are listed.
                for (int n = 1; n <= 3; ++n) byGroup |= fieldName(params.value(QStringLiteral("kfield%1").arg(n))) == "f_gid";
                return list(byGroup ? books_ : categories_, params, false);
            }
            if (page == "about.jsp") return list(about_, params, false);
            if (page == "intro.jsp") return list(intro_, params, false);
            if (page == "member.jsp") return member(params);
            // Cutting ".jsp" gives the folder's name: midi_file.jsp reads from files/midi_file.
            if (page == "midi_file.jsp" || page == "category_file.jsp" || page == "intro_file.jsp")
                return numberedFile(page.left(page.size() - 4), params.value("f_num1"));
        } else if (path == kSoundFolder + "_version.jsp") {
            QFile file(catalogDir_ + "/snd/version.txt");
            // A missing version file counts as version 0.
            const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("0");
            return Response{200, "text/plain; charset=utf-8", text, {}};
        } else if (path == kSoundFolder + "_list_xml.jsp") {
            return soundList();
        } else if (path.startsWith(kSoundFolder + "_files/")) {
            // 7 is the length of "_files/", so what remains is the path below the sound folder.
            return soundFile(path.mid(kSoundFolder.size() + 7));
        }
        return Response{404, "text/plain", "not found", {}};
    }

    static Table filterDirect(const Table& table, const Params& params, const QString& field) {
        // Without the parameter the whole table is returned. With it, a row that lacks the field
        // is kept as well, as if it fitted each value.
        if (!params.contains(field)) return table;
        Table rows;
        for (const Row& row : table)
            if (!row.contains(field) || row.value(field) == params.value(field)) rows.append(row);
        return rows;
    }

    // Filters kfieldN/kkeyN (like-match for filter 1 with ksearch1=like; filters 1 and 2 either
    // like-matching for a search), sorted by korder/kdesc, one page of pageSize rows.
    Response list(const Table& table, const Params& params, bool search) {
        Table rows;
        for (const Row& row : table) {
            bool match = true;
            // In a search, filters 1 and 2 are joined by "or" while filter 3 must still match.
            // anyOfSeen separates a search that gave neither filter, which keeps the row, from one
            // whose filters both failed.
            bool anyOf = false, anyOfSeen = false;
            for (int n = 1; n <= 3; ++n) {
                const QString fieldKey = QStringLiteral("kfield%1").arg(n);
                if (!params.contains(fieldKey)) continue;
                const QString value = row.value(fieldName(params.value(fieldKey)));
                const QString key = params.value(QStringLiteral("kkey%1").arg(n));
                if (search && n <= 2) {
                    anyOfSeen = true;
                    // An empty key is found in every text, so an empty search term lets all rows
                    // through.
                    anyOf |= value.contains(key, Qt::CaseInsensitive);
                } else if (n == 1 && params.value("ksearch1") == "like") {
                    match &= value.contains(key, Qt::CaseInsensitive);
                } else {
                    match &= value == key;
                }
            }
            if (match && (!anyOfSeen || anyOf)) rows.append(row);
        }
        const QString order = fieldName(params.value("korder"));
        if (!order.isEmpty()) {
            const bool descending = params.value("kdesc") == "desc";
            // The comparison is strict both ways and the sort is stable, so rows with equal values
            // keep their catalog order, also when descending.
            std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
                const int c = compareValues(a.value(order), b.value(order));
                return descending ? c > 0 : c < 0;
            });
        }
        // Taken before the page is cut out, so the client learns how many rows there are over all
        // pages.
        const int total = rows.size();
        const qint64 pageSize = params.value("pageSize").toLongLong();
        if (pageSize > 0) {
            const qint64 page = std::max<qint64>(1, params.value("page").toLongLong());
            // Compares page counts before multiplying, so a huge page number cannot overflow. With
            // 25 rows in pages of 10, page 3 starts at 20, while page 9 (8 > 2) starts at 25 and
            // is empty. A missing page, or one below 1, counts as the first.
            const qint64 first = (page - 1) > total / pageSize ? total : (page - 1) * pageSize;
            rows = rows.mid(static_cast<int>(std::min<qint64>(first, total)),
                            static_cast<int>(std::min<qint64>(pageSize, total)));
        }
        return xml(rows, total);
    }

    // Acts on the members by the code in pt: 11115 checks a password, 11113 looks a member up,
    // 21115 adds one, 31114 changes one and 31115 answers a recovery request. A refusal is an
    // empty result with total 0, not an HTTP error. Changes stay in memory and are not written to
    // the catalog.
    Response member(const Params& params) {
        const QString pt = params.value("pt");
        // The pointer leads into members_, so it must not be used after a row is appended. An
        // empty name finds nobody, even if a row lacks f_usr1.
        auto find = [&](const QString& user) -> Row* {
            for (Row& row : members_)
                if (!user.isEmpty() && row.value("f_usr1") == user) return &row;
            return nullptr;
        };
        // Takes a copy, so removing the password here leaves the stored row intact.
        auto publicRow = [](Row row) {
            row.remove("f_pwd1");
            return row;
        };
        if (pt == "11115") {
            Row* row = find(params.value("kkey1"));
            if (row == nullptr || row->value("f_pwd1") != params.value("f_pwd1")) return xml({}, 0);
            return xml({publicRow(*row)}, 1);
        }
        if (pt == "11113") {
            Row* row = find(params.value("kkey1"));
            return row == nullptr ? xml({}, 0) : xml({publicRow(*row)}, 1);
        }
        const QString user = params.value("f_usr1");
        const QString password = params.value("f_pwd1_1");
        // The new password has to be given twice, equal and not empty, both for adding and for
        // changing a member.
        const bool passwordOk = !password.isEmpty() && password == params.value("f_pwd1_2");
        if (pt == "21115") {
            if (user.isEmpty() || find(user) != nullptr || !passwordOk) return xml({}, 0);
            int uid = 0;
            // The new number is one above the highest: 3 and 7 give 8. An f_uid that is not a
            // number counts as 0, so the first member of an empty table gets 1.
            for (const Row& row : members_) uid = std::max(uid, row.value("f_uid").toInt());
            Row row{{"f_uid", QString::number(uid + 1)}, {"f_usr1", user}, {"f_pwd1", password}, {"count", "0"}};
            // Fields the request leaves out are stored as empty text.
            for (const char* key : {"f_tit2", "f_sbj1", "f_typ1", "f_typ2", "f_del"}) row.insert(key, params.value(key));
            members_.append(row);
            return xml({Row{{"f_uid", row.value("f_uid")}, {"f_result", "1"}}}, 1);
        }
        if (pt == "31114") {
            Row* row = find(user);
            if (row == nullptr || !passwordOk) return xml({}, 0);
            row->insert("f_pwd1", password);
            // Unlike when adding, fields the request leaves out keep their stored values.
            for (const char* key : {"f_tit2", "f_sbj1", "f_typ1", "f_typ2", "f_del"})
                if (params.contains(key)) row->insert(key, params.value(key));
            return xml({Row{{"f_uid", row->value("f_uid")}, {"f_result", "1"}}}, 1);
        }
        if (pt == "31115") {
            // Checks that the member exists and returns the message; the stored password is not
            // changed.
            if (find(user) == nullptr) return xml({}, 0);
            return xml({Row{{"f_result", QString::fromUtf8(kRecoverySent)}}}, 1);
        }
        return xml({}, 0);
    }

    // files/<page>/<number>.<ext>: the entry is looked up by name, so no path leaves the folder.
    Response numberedFile(const QString& page, const QString& number) {
        const QDir folder(catalogDir_ + "/files/" + page);
        if (!number.isEmpty()) {
            for (const QFileInfo& info : folder.entryInfoList(QDir::Files, QDir::Name)) {
                // The base name is everything before the last dot, so number 12 finds 12.mid. If
                // 12.jpg is there too, it comes first by name and is sent.
                if (info.completeBaseName() != number) continue;
                QFile file(info.filePath());
                if (file.open(QIODevice::ReadOnly)) return Response{200, contentTypeFor(info.fileName()), file.readAll(), {}};
            }
        }
        return Response{404, "text/plain", "not found", {}};
    }

    // Resolves symbolic links, which soundFile needs for its comparison. The result is empty when
    // the folder does not exist, and callers test for that.
    QString soundFolder() const { return QFileInfo(catalogDir_ + "/snd").canonicalFilePath(); }

    Response soundFile(const QString& relative) {
        // A file offered under this name is preferred to one in the folder.
        QFile offered(state_->soundFiles.pathFor(relative));
        if (!offered.fileName().isEmpty() && offered.open(QIODevice::ReadOnly))
            return Response{200, contentTypeFor(relative), offered.readAll(), {}};
        const QString root = soundFolder();
        const QStringList parts = relative.split('/');
        // First of two checks: no part of the path may be empty, "." or "..".
        const bool plain = !root.isEmpty() && std::none_of(parts.begin(), parts.end(), [](const QString& p) {
            return p.isEmpty() || p == "." || p == "..";
        });
        const QString canonical = plain ? QFileInfo(root + "/" + relative).canonicalFilePath() : QString();
        QFile file(canonical);
        // Second check, on the resolved path, which also stops a symbolic link that leads out of
        // the folder. The slash after the root matters: without it a neighbour such as snd2 would
        // pass.
        if (canonical.startsWith(root + "/") && QFileInfo(canonical).isFile() && file.open(QIODevice::ReadOnly))
            return Response{200, contentTypeFor(canonical), file.readAll(), {}};
        return Response{404, "text/plain", "not found", {}};
    }

    // snd/list.xml when present, else the files under snd/ but version.txt and list.xml.
    Response soundList() {
        const QString root = soundFolder();
        QFile given(root + "/list.xml");
        // A given list is sent as it stands, so offered files are not added to it.
        if (!root.isEmpty() && given.open(QIODevice::ReadOnly)) return Response{200, "text/xml; charset=utf-8", given.readAll(), {}};
        QByteArray body;
        QXmlStreamWriter writer(&body);
        writer.writeStartDocument();
        writer.writeStartElement("rows");
        QStringList names;
        // Names from the folder keep their leading slash, as in "/piano/a.wav". Offered names get
        // the same form, or a file present in both places would be listed twice.
        if (!root.isEmpty()) {
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) names << it.next().mid(root.size());
        }
        // Offered files are listed like the folder's own.
        for (const QString& name : state_->soundFiles.names()) names << "/" + name;
        names.sort();
        names.removeDuplicates();
        for (const QString& name : names) {
            if (name == "/version.txt" || name == "/list.xml") continue;
            // For a name in both places the offered file supplies the date and size, in line with
            // soundFile, which sends that one.
            const QString offered = state_->soundFiles.pathFor(name.mid(1));
            const QFileInfo info(offered.isEmpty() ? root + name : offered);
            writer.writeStartElement("file");
            writer.writeAttribute("lastModified", info.lastModified().toString(Qt::ISODate));
            writer.writeAttribute("length", QString::number(info.size()));
            // The part after the prefix is listed with backslashes: "/piano/a.wav" becomes
            // "_snd_src/_files\piano\a.wav".
            writer.writeCharacters("_snd_src/_files" + QString(name).replace('/', '\\'));
            writer.writeEndElement();
        }
        writer.writeEndElement();
        writer.writeEndDocument();
        return Response{200, "text/xml; charset=utf-8", body, {}};
    }

    // <result total_record="N"><row><field>text</field>...</row>...</result>; no attribute for -1.
    Response xml(const Table& rows, int total) {
        QByteArray body;
        QXmlStreamWriter writer(&body);
        // Must come before writeStartDocument, which names the codec in the XML declaration.
        writer.setCodec(encoding_.constData());
        writer.writeStartDocument();
        writer.writeStartElement("result");
        if (total >= 0) writer.writeAttribute("total_record", QString::number(total));
        for (const Row& row : rows) {
            writer.writeStartElement("row");
            // A row is a sorted map, so its fields appear in order of their names, not as in the
            // catalog.
            for (auto it = row.begin(); it != row.end(); ++it) writer.writeTextElement(it.key(), it.value());
            writer.writeEndElement();
        }
        writer.writeEndElement();
        writer.writeEndDocument();
        return Response{200, "text/xml; charset=" + encoding_.toLower(), body, {}};
    }

    QString catalogDir_;
    std::shared_ptr<FakeWebServiceState> state_;
    // Filled by loadCatalog before the thread starts and used on the server thread from then on,
    // which is why they need no lock. After loading, only members_ changes.
    Table categories_, books_, songs_, members_, intro_, version_, about_;
    QByteArray encoding_ = "UTF-8";
};

// The shared state exists from here on, so faults, the log and sound files can be set before
// start().
FakeWebService::FakeWebService(QString catalogDir)
    : catalogDir_(std::move(catalogDir)), state_(std::make_shared<FakeWebServiceState>()) {}

FakeWebService::~FakeWebService() {
    if (thread_ == nullptr) return;
    // Ends the thread's event loop. The wait after it is needed because Qt aborts the program when
    // a running QThread is destroyed.
    thread_->quit();
    thread_->wait();
}

bool FakeWebService::addSoundFile(const QString& name, const QString& path, QString* problem) {
    return state_->soundFiles.add(name, path, problem);
}

// Loads the catalog on the calling thread, then opens the port on the server's own. Port 0 lets
// the system pick a free one, and port_ then holds the real number. Once a thread exists, later
// calls return true and do nothing.
bool FakeWebService::start(quint16 port, QString* error) {
    if (thread_ != nullptr) return true;
    auto* server = new FakeWebServer(catalogDir_, state_);
    QString problem;
    if (!server->loadCatalog(&problem)) {
        delete server;
        if (error != nullptr) *error = problem;
        return false;
    }
    thread_ = std::make_unique<QThread>();
    // Done before listening, so that sockets and timers are created on the thread that runs them.
    server->moveToThread(thread_.get());
    // Has the server deleted as its thread finishes, not by the thread that destroys the handle.
    QObject::connect(thread_.get(), &QThread::finished, server, &QObject::deleteLater);
    thread_->start();
    bool listening = false;
    // The lambda must run on the server's thread but captures this call's locals by reference. The
    // blocking connection keeps them alive until it is done and makes `listening` ready to read
    // afterwards.
    QMetaObject::invokeMethod(
        server,
        [&] {
            listening = server->listen(QHostAddress::LocalHost, port);
            problem = server->errorString();
            port_ = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    server_ = server;
    if (!listening && error != nullptr) *error = problem;
    return listening;
}

// Has the real port only after start() has listened, because port_ is set there.
QString FakeWebService::root() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

bool FakeWebService::setFault(const QString& page, const QString& kind) {
    Fault fault;
    // Parsed before the lock is taken; a bad kind returns false and leaves an earlier fault for
    // the page in place.
    if (page.isEmpty() || !parseFault(kind, &fault, nullptr)) return false;
    QMutexLocker lock(&state_->mutex);
    state_->faults.insert(page, fault);
    return true;
}

qint64 FakeWebService::bytesSent() const { return state_->bytesSent; }

void FakeWebService::clearFaults() {
    // Answers already under way keep the fault they copied, so an endless one goes on until its
    // connection ends.
    QMutexLocker lock(&state_->mutex);
    state_->faults.clear();
}

void FakeWebService::setRequestLog(RequestLog log) {
    // The callback runs under this mutex, so once this returns the former one is no longer running
    // and what it used may be destroyed.
    QMutexLocker lock(&state_->mutex);
    state_->log = std::move(log);
}

QList<QJsonObject> FakeWebService::requests() const {
    QMutexLocker lock(&state_->mutex);
    // Returns a copy made under the lock, which stays as it is while the server records more
    // requests.
    return state_->requests;
}

void FakeWebService::clearRequests() {
    QMutexLocker lock(&state_->mutex);
    state_->requests.clear();
}
