// The addresses of the maker's web service: the service root that every page path is appended
// to, the prefix of the intro pictures and the root of the sound server.
#ifndef LUMETTO_LIBRARY_SERVICE_ROOT_H
#define LUMETTO_LIBRARY_SERVICE_ROOT_H

#include <QString>

// The root when no setting names one: the local test service (tools/fake_webservice).
extern const char* const kDefaultServiceRoot;

struct ServiceRoots {
    QString serviceRoot;         // http or https, ending in "/"
    QString introPicturePrefix;  // the picture number follows it
    QString soundServerRoot;     // ending in "/"
};

// The three addresses for a root: the prefix is root + "user/piano/_xml/intro_file.jsp?f_num1=".
ServiceRoots serviceRootsFor(const QString& root);

// $LUMETTO_SERVICE_ROOT gives all three when it is an http or https address. Otherwise
// "settings/service.json" of the data folder ("serviceRoot", "introPicturePrefix",
// "soundServerRoot"; a missing one follows "serviceRoot", one that is no web address is
// replaced with a warning); the file is written with the defaults when it is missing.
ServiceRoots loadServiceRoots(const QString& appFolder);
// The same without writing anything: a missing file gives the defaults.
ServiceRoots readServiceRoots(const QString& appFolder);

#endif
