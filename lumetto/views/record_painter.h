// Paints one drawing record of the engine with QPainter, with the staff settings' sizes and
// colours applied when they are given.
#ifndef LUMETTO_VIEWS_RECORD_PAINTER_H
#define LUMETTO_VIEWS_RECORD_PAINTER_H

#include <QPainter>

#include "notarix.h"

class StaffSetting;

// Kinds 0..6; kinds above draw nothing, as do a null painter or record. The painter's pen,
// brush, font and hints are left as the record needed them.
void paintDrawRecord(QPainter* painter, const NoteItem* record, const StaffSetting* settings);

// Pixel size of the notation font for a record or measuring size.
int notationPixelSize(int size);

#endif
