// Checks and clean-ups of user and song texts.
#ifndef LUMETTO_BASE_TEXT_UTILS_H
#define LUMETTO_BASE_TEXT_UTILS_H

#include <QString>

// Each of \ / : * ? " < > | becomes an underscore; control characters are left out.
QString safeFileName(QString name);

// The whole text is a name, "@", a domain with a dot and a last part of 2 to 4 letters, in
// any letter case.
bool isValidEmail(const QString& text);

#endif
