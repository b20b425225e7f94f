// Score model: what the tracks read of their staff: song data, shown tracks, hymn and tab options, page layout.
#ifndef NOTARIX_SCORE_STAFF_MODEL_H
#define NOTARIX_SCORE_STAFF_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "midi/midi_core.h"
#include "score/staff_layout.h"

class CKScoreTrack;
class TickSpacing;

// The staff as its tracks see it; the layout's staff object derives from it.
class CKStaffModel : public CKMidiCore {
public:
    ~CKStaffModel() override = default;

    // Number of shown tracks; half of them with pairedHalf while overwrite play is on.
    virtual int VisibleTrackCount(bool pairedHalf) const = 0;
    // The i-th shown track, null out of range.
    virtual CKScoreTrack* VisibleTrack(int i) const = 0;
    // The measure spacing of the layout; null without one.
    virtual const TickSpacing* Spacing() const = 0;

    bool IsHymnLayout() const { return hymnOn != 0 && (hymnKind == 1 || hymnKind == 2); }

    // KEY marker: the first chord event's text when it starts with "KEY", and the keys it names.
    bool FindKeyMarker(std::string* out) const;
    bool ParseKeyMarker(bool* outMinor, int32_t* outOriginal, int32_t* outMale, int32_t* outFemale) const;

    StaffLayout layout;
    int32_t fontIncrease[3] = {0, 0, 0};
    int32_t show8va = 1;
    std::vector<int> courses;
    int32_t hymnOn = 0;
    int32_t hymnVoice = 0;
    int32_t hymnKind = 0;
    int32_t guitarTabFret = 0;
    int32_t ukuleleTabFret = 0;
    int32_t showSustainPedal = 1;
    uint32_t recordColours[3] = {0xFF0000, 0x64C864, 0xFA64FF};
    int32_t autoCourses = 0;

    // Reset by every full visible-part rebuild: the layout count to 0, the lyric row count to 1.
    int32_t layoutCount = 0;
    int32_t lyricRowCount = 1;
};

#endif
