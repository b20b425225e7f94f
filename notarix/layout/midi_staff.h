// The score: song data, the notated tracks and the display settings they read.
#ifndef NOTARIX_LAYOUT_MIDI_STAFF_H
#define NOTARIX_LAYOUT_MIDI_STAFF_H

#include <cstdint>
#include <vector>

#include "layout/staff_layout.h"

class CKScoreTrack;
class ScoreData;

class CKMidiStaff {
public:
    CKMidiStaff() = default;
    virtual ~CKMidiStaff() = default;

    bool IsHymnLayout() const { return hymnOn != 0 && (hymnKind == 1 || hymnKind == 2); }

    ScoreData* scoreData = nullptr;
    std::vector<CKScoreTrack*> tracks;
    std::vector<int> auxList;

    int32_t octaveRangeMode = 1;
    int32_t octaveRangeTop = 20;
    int32_t octaveRangeBottom = -10;
    StaffLayout layout;
    int32_t show8va = 1;
    int32_t hymnOn = 0;
    int32_t hymnVoice = 0;
    int32_t hymnKind = 0;
    int32_t baseDenominator = 0;
    int32_t guitarTabFret = 0;
    int32_t ukuleleTabFret = 0;
};

#endif
