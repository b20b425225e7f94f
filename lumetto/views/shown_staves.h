// The staves the score shows, top to bottom, and its first line, as the drive script's state
// reports them.
#ifndef LUMETTO_VIEWS_SHOWN_STAVES_H
#define LUMETTO_VIEWS_SHOWN_STAVES_H

#include <QString>
#include <QVariantList>

// The name of a clef kind of NX_GetShownStaff: "treble", "bass", "low bass", "percussion", "tab".
QString clefName(int clef);

// One {"name", "clef"} map per shown staff.
QVariantList shownStaves();

// How many measures the score's first line holds; 0 without a song.
int firstLineMeasureCount();

#endif
