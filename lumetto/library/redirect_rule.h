// Where a web reply's redirect may lead: to another http(s) address, never from https down to
// http. Relative addresses are taken from the address of the reply that redirects.
#ifndef LUMETTO_LIBRARY_REDIRECT_RULE_H
#define LUMETTO_LIBRARY_REDIRECT_RULE_H

#include <QUrl>

// The redirects one fetch follows; one more fails it.
constexpr int kMaxRedirects = 20;

// The address a reply from `from` redirects to with `location`; an empty URL when it may not be followed.
QUrl redirectTarget(const QUrl& from, const QUrl& location);

#endif
