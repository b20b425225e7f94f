// Values inside the query text of a service URL, and the debug line of a request.
#ifndef LUMETTO_LIBRARY_QUERY_VALUE_H
#define LUMETTO_LIBRARY_QUERY_VALUE_H

#include <QString>

// The value percent-encoded as UTF-8, leaving only letters, digits and "-._~" as they are, so
// that "&", "#", "+", "=" or "%" in it stay part of the value. Every value put into a query goes
// through this; the fixed texts of a query are written as they are.
QString queryValue(const QString& value);

// The URL with the values of "f_pwd1", "f_pwd1_1" and "f_pwd1_2" shown as "***".
QString maskPasswords(const QString& url);

// "GET <url>" with passwords masked, to the debug sink (silent unless NOTARIX_DEBUG is set).
void logRequest(const QString& url);

#endif
