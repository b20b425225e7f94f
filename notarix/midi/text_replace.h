// Replacing every occurrence of a text inside another.
#ifndef NOTARIX_MIDI_TEXT_REPLACE_H
#define NOTARIX_MIDI_TEXT_REPLACE_H

#include <string>

// A copy of text in which every occurrence of from is replaced by to, searching again from the
// start after each replacement ("&&&&" with "&&" -> "&" gives "&"). A replacement that is not
// shorter than from is done in one pass from left to right, so that the search always ends.
// An empty from leaves the text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

#endif
