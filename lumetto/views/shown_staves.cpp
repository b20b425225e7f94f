/*
 * Asks the engine which staves it shows and where its measures lie, and turns the answers into
 * names and counts for a state report.
 */
#include "views/shown_staves.h"

#include <QVariantMap>

#include "notarix.h"

QString clefName(int clef) {
    switch (clef) {
        case 1: return "treble";
        case 4: return "bass";
        case 5: return "low bass";
        case NX_STAFF_PERCUSSION: return "percussion";
        case NX_STAFF_TAB: return "tab";
        default: return QString("clef %1").arg(clef);
    }
}

QVariantList shownStaves() {
    QVariantList staves;
    const int shown = NX_GetVisibleTrackCnt();
    for (int i = 0; i < shown; ++i) {
        char name[256];
        const int clef = NX_GetShownStaff(i, name, sizeof name);
        // A negative clef drops the entry, so the list can be shorter than the engine's count.
        if (clef < 0) continue;
        staves.append(QVariantMap{{"name", QString::fromUtf8(name)}, {"clef", clefName(clef)}});
    }
    return staves;
}

int firstLineMeasureCount() {
    int count = 0;
    const ScorePartInfo* measures = NX_GetScorePartInfos(&count);
    if (measures == nullptr || count <= 0) return 0;
    int x = 0;
    int firstY = 0;
    NX_TimeToPos(measures[0].startTime, &x, &firstY);
    // Measure 0 counts from the outset: with y positions 40, 40, 160 the loop stops at index 2 and
    // returns 2.
    int onLine = 1;
    for (; onLine < count; ++onLine) {
        int y = 0;
        NX_TimeToPos(measures[onLine].startTime, &x, &y);
        if (y != firstY) break;
    }
    return onLine;
}
