#include "library/redirect_rule.h"

#include <QString>

QUrl redirectTarget(const QUrl& from, const QUrl& location) {
    const QUrl next = from.resolved(location);
    const QString scheme = next.scheme().toLower();
    if (!next.isValid() || next.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    if (from.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https")) return QUrl();
    return next;
}
