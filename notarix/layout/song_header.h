// Where the first print system starts below the song header.
#ifndef NOTARIX_LAYOUT_SONG_HEADER_H
#define NOTARIX_LAYOUT_SONG_HEADER_H

#include <cstddef>
#include <string>

#include "notarix.h"

struct StaffLayout;

// A header text (UTF-8) as a drawing record can hold it: at most maxUnits UTF-16 units, cut
// after the last whole word that fits, or inside a word only when the first word alone is longer.
std::string FitHeaderText(const std::string& text, size_t maxUnits = kNoteItemTextUnits - 1);

// The bottom of the header's key row for a title of titleLines lines, at least 280. The header
// writes it as the first system's print origin y; the page breaks reserve it on page one.
int FirstPrintSystemY(const StaffLayout& layout, int titleLines);

#endif
