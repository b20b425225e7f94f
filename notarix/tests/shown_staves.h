// The shown staves as a host reads them: each staff's name and clef, top to bottom.
#ifndef NOTARIX_TESTS_SHOWN_STAVES_H
#define NOTARIX_TESTS_SHOWN_STAVES_H

#include <string>
#include <utility>
#include <vector>

#include "notarix.h"

using Staves = std::vector<std::pair<std::string, int>>;

inline Staves ShownStaves() {
    Staves staves;
    for (int i = 0; i < NX_GetVisibleTrackCnt(); ++i) {
        char name[64];
        const int clef = NX_GetShownStaff(i, name, sizeof name);
        staves.emplace_back(name, clef);
    }
    return staves;
}

#endif
