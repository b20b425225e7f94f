// Paints drawing records with QPainter: kinds 0 to 6, without the staff-setting overrides.
#ifndef TOOLS_NXRENDER_RECORD_PAINTER_H
#define TOOLS_NXRENDER_RECORD_PAINTER_H

#include <QColor>
#include <QPainter>
#include <QString>

#include <cstdint>

#include "notarix.h"

namespace nxrender {

// 0..0xFFFFFF is 0x00BBGGRR, opaque; anything else 0xAARRGGBB.
QColor ColourFromColourRef(uint32_t value);
// Above 0xFFFFFF 0xAARRGGBB; up to it opaque 0x00RRGGBB.
QColor ColourFromArgb(uint32_t value);
// 0x??RRGGBB, always opaque.
QColor ColourFromPlainRgb(uint32_t value);

// Pixel size of the notation font for a record or measuring size.
int NotationPixelSize(int size);

// The family of a record's font id (0..9; others clamp).
QString FontFamily(int fontId);
// Sets the family of font id 0, the registered notation font.
void SetNotationFamily(const QString& family);

// Draws one record; kinds above 6 draw nothing.
void PaintNoteItem(QPainter& painter, const NoteItem& item);

}  // namespace nxrender

#endif
