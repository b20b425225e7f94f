// A song title turned into the base name of a file in one of the data folder's folders.
#ifndef LUMETTO_SHELL_TITLE_FILE_NAME_H
#define LUMETTO_SHELL_TITLE_FILE_NAME_H

#include <QString>

// The longest base name, in UTF-8 bytes; room is left for the numbered endings.
constexpr int kMaxTitleFileBytes = 200;

// safeFileName's replacements, with every control character (and a broken UTF-16 half) also
// an underscore, cut to kMaxTitleFileBytes of UTF-8 at a character boundary. The result holds
// no folder separator, so a name made from it stays in its folder.
QString titleFileName(const QString& title);

#endif
