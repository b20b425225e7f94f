// A page of a MIDI file drawn into records through the engine's staff.
#ifndef TOOLS_NXRENDER_SONG_PAGE_H
#define TOOLS_NXRENDER_SONG_PAGE_H

#include <string>
#include <vector>

#include "notarix.h"

namespace nxrender {

struct PageRequest {
    std::string midiPath;
    int page = 1;  // 1-based
    bool print = false;
    int width = 1262;  // screen view size
    int height = 695;
    int maxWidth = 1262;  // the staff's maximum size, which caps the line space
    int maxHeight = 695;
    std::vector<int> tracks;  // shown tracks by index; empty: the default tracks
};

struct DrawnPage {
    std::vector<NoteItem> items;
    int width = 0;
    int height = 0;
    int time = -1;  // screen: the time the page was drawn at
};

// The notation font file and its glyph tables; false with a message when they cannot be read.
bool LoadNotationFont(std::string* fontPath, std::string* error);

// Loads, lays out and draws the page with the measurer that is registered; false with a
// message for a file that does not load or a page that does not exist.
bool DrawSongPage(const PageRequest& request, DrawnPage* out, std::string* error);

}  // namespace nxrender

#endif
