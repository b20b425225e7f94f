// Measures texts and notation glyphs with Qt for the engine, as the program's score view does.
#ifndef TOOLS_NXRENDER_QT_MEASURER_H
#define TOOLS_NXRENDER_QT_MEASURER_H

#include <string>

namespace nxrender {

// Width: the ink box of the text at its size (notation: the glyph pixel size). Height: size
// for text fonts, the ink height for the notation font. Always 1.
int MeasureWithQt(const char16_t* text, int size, int fontId, int style, int* width, int* height);

// Registers the notation font file with Qt (the face table's font id 0); false when Qt cannot
// read the file.
bool RegisterNotationFont(const std::string& path, std::string* error);

}  // namespace nxrender

#endif
