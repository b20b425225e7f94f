// Where the printer finds the engine's notation font.
#ifndef QUILLON_NOTATION_FONT_H
#define QUILLON_NOTATION_FONT_H

#include <string>

namespace quillon {

// Path of the notation font (UTF-8, '/' separators): the set font folder, else "ttf" beside
// the engine library. False when the font file cannot be opened.
bool FindNotationFontPath(std::string* path);

}  // namespace quillon

#endif
