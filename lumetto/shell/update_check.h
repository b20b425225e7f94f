// The update check before any window: the web service's version page, fetched synchronously,
// and the notice when the server has a newer version.
#ifndef LUMETTO_SHELL_UPDATE_CHECK_H
#define LUMETTO_SHELL_UPDATE_CHECK_H

#include <QByteArray>
#include <QString>

// The version this program reports.
extern const char* const kProgramVersion;

// The largest version page read; a longer one is dropped unread.
constexpr qint64 kVersionReplyLimit = 1 << 20;

// GET url, following redirects by the program's redirect rule and waiting at most timeoutMs in
// all; the body of a successful reply, else empty. A reply of more than maxBytes is aborted as
// soon as it is known to be longer, and gives the empty body.
QByteArray httpGetSync(const QString& url, int timeoutMs, qint64 maxBytes = kVersionReplyLimit);

struct VersionReply {
    QString version;  // the first row's "version", empty without a row
    QString content;  // its "content", shown under the notice
};
// The first "row" element of an XML reply; empty for no row, no XML or elements nested past
// the service's depth bound.
VersionReply parseVersionReply(const QByteArray& xml);

// Negative, 0 or positive as a is older, the same as or newer than b: the leading
// dot-separated numbers compare as numbers (missing parts count 0), the rest as text.
int compareVersions(const QString& a, const QString& b);
// Whether the server's version is newer; one not beginning with a digit never is.
bool isNewerVersion(const QString& server, const QString& program);

// Fetches the version page under root and shows the notice when the server is newer.
// True when the user chose to update: the maker's site has been opened and the program ends.
bool runUpdateCheck(const QString& root, int timeoutMs = 2000);

#endif
