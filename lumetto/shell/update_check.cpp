/*
 * Fetches the service's version page, reads its first row and offers the update when that version
 * is newer than the program's. runUpdateCheck leads the data through the fetch, the parser and the
 * comparison in turn. Failures need no path of their own: a failed fetch gives an empty body, that
 * parses to an empty version, and an empty version is never newer, so the check ends without a
 * notice.
 */
#include "shell/update_check.h"

#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>

#include "library/download_file.h"
#include "library/service_xml.h"
#include "base/msgbox_responder.h"
#include "base/shell_launcher.h"

const char* const kProgramVersion = "1.0.3";

namespace {

const char* const kVersionPage = "user/piano/_xml/version.jsp?f_typ1=lumetto-windows";

struct VersionParts {
    QStringList numbers;  // digits without leading zeros
    QString rest;
};

// Takes digit groups joined by single dots and leaves all else, with its dot, in rest: "1.02.3-b"
// gives 1, 2, 3 and "-b", while "1.2.x" gives 1, 2 and ".x".
VersionParts splitVersion(const QString& text) {
    VersionParts parts;
    int i = 0;
    while (i < text.size() && text[i].isDigit()) {
        int end = i;
        while (end < text.size() && text[end].isDigit()) ++end;
        QString digits = text.mid(i, end - i);
        while (digits.size() > 1 && digits.startsWith('0')) digits.remove(0, 1);
        parts.numbers << digits;
        i = end;
        if (i + 1 < text.size() && text[i] == '.' && text[i + 1].isDigit()) ++i;
        else break;
    }
    parts.rest = text.mid(i);
    return parts;
}

// Without leading zeros the longer digit string is the larger number, so 10 beats 9, and strings
// of equal length order as text. Nothing is converted, so a very long number cannot overflow.
int compareNumbers(const QString& a, const QString& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

}  // namespace

QByteArray httpGetSync(const QString& url, int timeoutMs, qint64 maxBytes) {
    DownloadFile client;
    QByteArray body;
    // Any result but 0 gives the empty body, whatever was received by then; only two of the causes
    // are named on stderr.
    if (client.getFollowing(url, body, timeoutMs, maxBytes) == 0) return body;
    if (client.lastProblem() == DownloadFile::Problem::TooLarge)
        std::fprintf(stderr, "lumetto: the update check's reply is larger than %lld bytes and was not read\n",
                     static_cast<long long>(maxBytes));
    else if (client.lastProblem() == DownloadFile::Problem::Redirect)
        std::fprintf(stderr, "lumetto: the update check's redirect was not followed\n");
    return QByteArray();
}

VersionReply parseVersionReply(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    VersionReply first;
    bool haveVersion = false, haveContent = false;
    int depth = 0;
    int rowDepth = -1;  // depth of the first row while it is open; -1 outside it
    bool rowSeen = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (!checkServiceXmlDepth(reader, depth)) break;
            // Only direct children of the open first row match: with the row at depth 2, a
            // "version" at depth 3 is taken and one at 4 is not. Outside the row the test asks for
            // depth 0, which no started element has.
            if (depth == rowDepth + 1 && (reader.name() == QLatin1String("version") || reader.name() == QLatin1String("content"))) {
                const bool isVersion = reader.name() == QLatin1String("version");
                const QString text = readNestedText(reader, depth);
                --depth;  // the end element has been read
                // The first "version" wins, even an empty one. A repeated one has still been read
                // to its end above, which keeps depth in step with the reader.
                if (isVersion && !haveVersion) {
                    first.version = text;
                    haveVersion = true;
                }
                if (!isVersion && !haveContent) {
                    first.content = text;
                    haveContent = true;
                }
            } else if (!rowSeen && reader.name() == QLatin1String("row")) {
                rowSeen = true;
                rowDepth = depth;
            }
        } else if (reader.isEndElement()) {
            // Once the first row closes, rowSeen keeps a later row from opening, so its children
            // are passed over.
            if (depth == rowDepth) rowDepth = -1;
            --depth;
        }
    }
    // An XML error after a complete row, such as a reply cut short, also discards the version
    // already read.
    if (reader.hasError() || !rowSeen) return {};
    return first;
}

int compareVersions(const QString& a, const QString& b) {
    const VersionParts pa = splitVersion(a);
    const VersionParts pb = splitVersion(b);
    const int n = std::max(pa.numbers.size(), pb.numbers.size());
    for (int i = 0; i < n; ++i) {
        const QString x = i < pa.numbers.size() ? pa.numbers[i] : QStringLiteral("0");
        const QString y = i < pb.numbers.size() ? pb.numbers[i] : QStringLiteral("0");
        if (const int c = compareNumbers(x, y); c != 0) return c;
    }
    // With equal numbers the rest decides as plain text, and an empty rest sorts first, so
    // "1.0.3-beta" counts as newer than "1.0.3".
    return QString::compare(pa.rest, pb.rest);
}

bool isNewerVersion(const QString& server, const QString& program) {
    if (server.isEmpty() || !server[0].isDigit()) return false;
    return compareVersions(server, program) > 0;
}

bool runUpdateCheck(const QString& root, int timeoutMs) {
    const QByteArray body = httpGetSync(root + kVersionPage, timeoutMs, kVersionReplyLimit);
    const VersionReply reply = parseVersionReply(body);
    // An empty body is left out here, as httpGetSync gives one for a failed fetch; this message is
    // for a reply that came but yielded nothing.
    if (!body.isEmpty() && reply.version.isEmpty() && reply.content.isEmpty())
        std::fprintf(stderr, "lumetto: the update check's reply could not be read\n");
    if (!isNewerVersion(reply.version, QString::fromLatin1(kProgramVersion))) return false;
    MessageBoxRequest notice;
    notice.kind = MessageBoxRequest::Kind::Question;
    notice.title = QStringLiteral("Lumetto");
    notice.text = QStringLiteral("업데이트 알림.");
    notice.info = reply.content;
    notice.acceptText = QStringLiteral("업데이트");
    notice.rejectText = QStringLiteral("취소");
    if (showMessageBox(notice) != BoxAnswer::Accept) return false;
    // The site opened is the service root itself, without the slash it carries for appending page
    // paths.
    QString site = root;
    if (site.endsWith('/')) site.chop(1);
    openExternalUrl(QUrl(site));
    return true;
}
