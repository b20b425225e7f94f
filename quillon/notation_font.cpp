#include "quillon/notation_font.h"

#include "layout/glyph_index.h"

namespace quillon {

bool FindNotationFontPath(std::string* path) {
    MusicFontNames names;
    if (!LoadGlyphIndex(&names)) return false;
    *path = names.musicFontPath;
    return true;
}

}  // namespace quillon
