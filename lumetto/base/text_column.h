// The notice tables' columns: English, French, Korean and Chinese texts side by side.
#ifndef LUMETTO_BASE_TEXT_COLUMN_H
#define LUMETTO_BASE_TEXT_COLUMN_H

// Column of a QLocale::Language number in such a table; any other language reads English (0).
int textColumn(int language);

#endif
