// Where a web reply's redirect may lead, for every fetch of the program: to another http(s)
// address, never from https down to http, at most kMaxRedirects times in a row. Relative
// addresses are taken from the address of the reply that redirects.
#ifndef LUMETTO_LIBRARY_REDIRECT_RULE_H
#define LUMETTO_LIBRARY_REDIRECT_RULE_H

#include <QString>
#include <QUrl>

// The redirects one fetch follows; one more fails it.
constexpr int kMaxRedirects = 20;

// The address a reply from `from` redirects to with `location`; an empty URL when it may not be followed.
QUrl redirectTarget(const QUrl& from, const QUrl& location);

// The next hop of a fetch that has followed `followed` redirects, or why it is refused.
struct RedirectStep {
    enum class Refusal { None, TooMany, DownToHttp, NotWeb };
    QUrl next;  // empty when refused
    Refusal refusal = Refusal::None;

    // Why it was refused, in English for logs and pictures' errors; empty when it was not.
    QString problem(const QUrl& location) const;
};
RedirectStep nextRedirect(const QUrl& from, const QUrl& location, int followed);

#endif
