// Where the first print system starts below the song header.
#ifndef NOTARIX_LAYOUT_SONG_HEADER_H
#define NOTARIX_LAYOUT_SONG_HEADER_H

struct StaffLayout;

// The bottom of the header's key row for a title of titleLines lines, at least 280. The header
// writes it as the first system's print origin y; the page breaks reserve it on page one.
int FirstPrintSystemY(const StaffLayout& layout, int titleLines);

#endif
