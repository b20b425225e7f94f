// Where the first print system starts below the song header.
#ifndef NOTARIX_LAYOUT_SONG_HEADER_H
#define NOTARIX_LAYOUT_SONG_HEADER_H

#include <cstddef>
#include <string>

#include "notarix.h"

class CKScoreTrack;
struct StaffLayout;

// A header text (UTF-8) as a drawing record can hold it: at most maxUnits UTF-16 units, cut
// after the last whole word that fits, or inside a word only when the first word alone is longer.
std::string FitHeaderText(const std::string& text, size_t maxUnits = kNoteItemTextUnits - 1);

// The bottom of the header's key row for a title of titleLines lines, at least 280. The layout
// places it as the first system's print origin y; the page breaks reserve it on page one.
int FirstPrintSystemY(const StaffLayout& layout, int titleLines);

// Sets that origin for the song's title in the layout, as the track that draws the header
// (one with a staff, while the title and credit fonts are there) finds it.
void PlaceSongHeader(const CKScoreTrack& track, StaffLayout& layout);

#endif
