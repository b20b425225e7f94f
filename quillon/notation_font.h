// Where the printer finds the engine's notation font.
#ifndef QUILLON_NOTATION_FONT_H
#define QUILLON_NOTATION_FONT_H

#include <string>

namespace quillon {

// Path of the notation font (UTF-8, '/' separators) as the engine's glyph-index loader finds
// it: the set font folder, else "ttf" beside the engine library. False when it fails.
bool FindNotationFontPath(std::string* path);

}  // namespace quillon

#endif
