/*
 * Encodes values for a query, and writes a request to the debug sink with its password values
 * masked first.
 */
#include "library/query_value.h"

#include <QByteArray>
#include <QStringList>

#include "platform/core/debug_sink.h"

QString queryValue(const QString& value) {
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

QString maskPasswords(const QString& url) {
    const int question = url.indexOf('?');
    if (question < 0) return url;
    int fragment = url.indexOf('#', question);
    if (fragment < 0) fragment = url.size();
    // Only the text between "?" and "#" is split, and the rest is put back unchanged:
    // "p?f_pwd1=ab&x=1#t" becomes "p?f_pwd1=***&x=1#t".
    QStringList pairs = url.mid(question + 1, fragment - question - 1).split('&');
    for (QString& pair : pairs) {
        const QString key = pair.section('=', 0, 0);
        // Keys are compared exactly, case included, so a new password field has to be added here.
        if (key == "f_pwd1" || key == "f_pwd1_1" || key == "f_pwd1_2") pair = key + "=***";
    }
    return url.left(question + 1) + pairs.join('&') + url.mid(fragment);
}

void logRequest(const QString& url) {
    if (!platform::DebugSinkEnabled()) return;
    const QByteArray line = "GET " + maskPasswords(url).toUtf8() + "\n";
    platform::WriteDebugText(line.constData(), static_cast<size_t>(line.size()));
}
