// The faces the score is drawn with: the engine's font index to a Qt family, the font files
// that ship with the program, and the installed families that stand in for Windows faces.
#ifndef LUMETTO_VIEWS_FONT_FACES_H
#define LUMETTO_VIEWS_FONT_FACES_H

#include <QString>

constexpr int kFontFaceCount = 10;

// Index 0 is the notation face; 1..9 the faces the engine names.
extern QString fontFaceTable[kFontFaceCount];

// The family of a font index; indexes outside 0..9 are clamped.
const QString& fontFaceName(int index);

// Registers "ttf/TAENMR.TTF" and "ttf/GLYVANTA.ttf" of the application folder with Qt and
// installs the face substitutions.
void registerScoreFonts();

// Maps the engine's Windows face names to families installed here; one table for every
// painter of records.
void installFaceSubstitutions();

// Fills the table from the engine (needs NX_Init). Returns 0.
int loadFontFaceTable();

#endif
