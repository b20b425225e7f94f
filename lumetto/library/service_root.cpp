/*
 * Settles the service addresses from the first source that has them: the environment variable,
 * then the settings file, then the built-in root. Both public loaders share serviceRoots and
 * differ in whether a missing file is written. serviceRootsFor expands one root into three
 * addresses, which the file's own members then replace one by one.
 */
#include "library/service_root.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QUrl>
#include <QtGlobal>

#include "base/json_file.h"

const char* const kDefaultServiceRoot = "http://127.0.0.1:8470/";

namespace {

const char* const kServiceFile = "/settings/service.json";

// Strict mode refuses malformed text that QUrl would otherwise try to repair. The host is asked
// for separately, since a URL can be valid without one.
bool isWebAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return !text.isEmpty() && url.isValid() && !url.host().isEmpty() && (url.scheme() == "http" || url.scheme() == "https");
}

QString withSlash(QString root) {
    if (!root.endsWith('/')) root += '/';
    return root;
}

// The member when it is a web address; `fallback` (with a warning when something else was there).
QString addressMember(const QJsonObject& json, const char* key, const QString& fallback) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined()) return fallback;
    if (value.isString() && isWebAddress(value.toString())) return value.toString();
    qWarning("settings/service.json: %s is no http or https address", key);
    return fallback;
}

ServiceRoots serviceRoots(const QString& appFolder, bool writeDefaults) {
    const QString environment = qEnvironmentVariable("LUMETTO_SERVICE_ROOT");
    if (isWebAddress(environment)) return serviceRootsFor(withSlash(environment));
    if (!environment.isEmpty())
        qWarning("LUMETTO_SERVICE_ROOT is no http or https address: %s", qUtf8Printable(environment));

    const ServiceRoots defaults = serviceRootsFor(QString::fromLatin1(kDefaultServiceRoot));
    const QString path = appFolder + kServiceFile;
    if (!QFileInfo::exists(path)) {
        if (writeDefaults)
            writeJsonObjectFile(path, QJsonObject{{"serviceRoot", defaults.serviceRoot},
                                                  {"introPicturePrefix", defaults.introPicturePrefix},
                                                  {"soundServerRoot", defaults.soundServerRoot}});
        return defaults;
    }
    QJsonObject json;
    if (!readJsonObjectFile(path, &json)) return defaults;
    const ServiceRoots fromRoot = serviceRootsFor(withSlash(addressMember(json, "serviceRoot", defaults.serviceRoot)));
    // The prefix gets no closing slash, since the picture number is joined straight to it.
    return ServiceRoots{fromRoot.serviceRoot, addressMember(json, "introPicturePrefix", fromRoot.introPicturePrefix),
                        withSlash(addressMember(json, "soundServerRoot", fromRoot.soundServerRoot))};
}

}  // namespace

// The root must already end in "/", as the prefix path is joined without one.
ServiceRoots serviceRootsFor(const QString& root) {
    return ServiceRoots{root, root + "user/piano/_xml/intro_file.jsp?f_num1=", root};
}

ServiceRoots loadServiceRoots(const QString& appFolder) { return serviceRoots(appFolder, true); }

ServiceRoots readServiceRoots(const QString& appFolder) { return serviceRoots(appFolder, false); }
