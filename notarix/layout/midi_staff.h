// The score: song data, the notated tracks and the display settings they read.
#ifndef NOTARIX_LAYOUT_MIDI_STAFF_H
#define NOTARIX_LAYOUT_MIDI_STAFF_H

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/staff_layout.h"
#include "midi/midi_core.h"

class CKScoreTrack;

class CKMidiStaff : public CKMidiCore {
public:
    CKMidiStaff();
    ~CKMidiStaff() override;
    CKMidiStaff(const CKMidiStaff&) = delete;
    CKMidiStaff& operator=(const CKMidiStaff&) = delete;

    bool IsHymnLayout() const { return hymnOn != 0 && (hymnKind == 1 || hymnKind == 2); }

    std::vector<std::unique_ptr<CKScoreTrack>> tracks;  // in creation order
    std::vector<int> auxList;                           // indices of the shown tracks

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
