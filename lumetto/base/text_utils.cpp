/*
 * Stateless helpers: one rewrites a name character by character, the other matches a whole text
 * against a pattern.
 */
#include "base/text_utils.h"

#include <QRegExp>

QString safeFileName(QString name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        // DEL (0x7F) is dropped with the controls below 0x20: "a", tab, "b:c" becomes "ab_c".
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
        out.append(QStringLiteral("\\/:*?\"<>|").contains(c) ? QChar('_') : c);
    }
    return out;
}

bool isValidEmail(const QString& text) {
    QRegExp pattern(QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}\\b"), Qt::CaseInsensitive);
    return pattern.exactMatch(text);
}
