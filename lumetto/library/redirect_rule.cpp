/*
 * Decides whether a redirect may be followed and words the reason when it may not; both entry
 * points share the checks in nextRedirect.
 */
#include "library/redirect_rule.h"

namespace {

// Expects the scheme in lower case.
bool isWeb(const QString& scheme) { return scheme == QLatin1String("http") || scheme == QLatin1String("https"); }

}  // namespace

// Passes a count of 0, so the limit on redirects is left to the caller.
QUrl redirectTarget(const QUrl& from, const QUrl& location) { return nextRedirect(from, location, 0).next; }

RedirectStep nextRedirect(const QUrl& from, const QUrl& location, int followed) {
    RedirectStep step;
    const QUrl next = from.resolved(location);
    const QString scheme = next.scheme().toLower();
    // With 19 followed the 20th may still go; with 20 the next is refused, whatever its address.
    if (followed >= kMaxRedirects) step.refusal = RedirectStep::Refusal::TooMany;
    else if (!next.isValid() || next.host().isEmpty() || !isWeb(scheme)) step.refusal = RedirectStep::Refusal::NotWeb;
    else if (from.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https"))
        step.refusal = RedirectStep::Refusal::DownToHttp;
    else step.next = next;
    return step;
}

QString RedirectStep::problem(const QUrl& location) const {
    // Cut to 200 characters, as the location comes from the server and may be very long.
    const QString where = location.toString().left(200);
    switch (refusal) {
        case Refusal::None: return QString();
        case Refusal::TooMany: return QStringLiteral("more than %1 redirects").arg(kMaxRedirects);
        case Refusal::DownToHttp: return QStringLiteral("a redirect from https down to %1 is not followed").arg(where);
        case Refusal::NotWeb: return QStringLiteral("a redirect to %1 is not followed").arg(where);
    }
    return QString();
}
