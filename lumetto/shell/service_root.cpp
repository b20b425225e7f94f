/*
 * Picks the service's root address: the environment variable when it parses strictly as http or
 * https with a host, else the built-in one. A value that is set but unusable is warned about, an
 * empty one falls back silently.
 */
#include "shell/service_root.h"

#include <QUrl>
#include <QtGlobal>

namespace {
const char* const kDefaultServiceRoot = "https://service.lumetto.net/";
}

QString serviceRoot() {
    QString root = qEnvironmentVariable("LUMETTO_SERVICE_ROOT");
    const QUrl url(root, QUrl::StrictMode);
    if (root.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (url.scheme() != "http" && url.scheme() != "https")) {
        if (!root.isEmpty()) qWarning("LUMETTO_SERVICE_ROOT is no http or https address: %s", qUtf8Printable(root));
        return QString::fromLatin1(kDefaultServiceRoot);
    }
    if (!root.endsWith('/')) root += '/';
    return root;
}
