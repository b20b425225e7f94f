// Where the printer finds the engine's notation font.
#ifndef QUILLON_NOTATION_FONT_H
#define QUILLON_NOTATION_FONT_H

#include <string>

namespace quillon {

// Path of the notation font (UTF-8, '/' separators) as the running engine reports it.
// False without an engine or when the engine has no font file.
bool FindNotationFontPath(std::string* path);

}  // namespace quillon

#endif
