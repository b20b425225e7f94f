// Score model: what the tracks read of their staff: song data, shown tracks, hymn and tab options, page layout.
#ifndef NOTARIX_SCORE_STAFF_MODEL_H
#define NOTARIX_SCORE_STAFF_MODEL_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/midi_core.h"
#include "score/staff_layout.h"
#include "score/view_settings.h"

class CKScoreTrack;
class TickSpacing;

// The staff as its tracks see it; the layout's staff object derives from it.
class CKStaffModel : public CKMidiCore {
public:
    ~CKStaffModel() override;

    // Number of shown tracks; half of them with pairedHalf while overwrite play is on.
    virtual int VisibleTrackCount(bool pairedHalf) const = 0;
    // The i-th shown track, null out of range.
    virtual CKScoreTrack* VisibleTrack(int i) const = 0;
    // The measure spacing of the layout; null without one.
    virtual const TickSpacing* Spacing() const = 0;

    // The first (0) or second (1) shown track of the last VisibleTrack lookup; null for other slots.
    CKScoreTrack* CurrentTrack(int slot) const { return slot == 0 || slot == 1 ? currentTracks[slot] : nullptr; }
    void ResetCurrentTracks() { currentTracks[0] = currentTracks[1] = nullptr; }

    // Display settings the engine hands down (not owned); the defaults when unset.
    const notarix::ViewSettings* viewSettings = nullptr;
    const notarix::ViewSettings& View() const {
        return viewSettings ? *viewSettings : notarix::DefaultViewSettings();
    }

    bool IsHymnLayout() const { return hymnOn != 0 && (hymnKind == 1 || hymnKind == 2); }

    // KEY marker: the first chord event's text when it starts with "KEY", and the keys it names.
    bool FindKeyMarker(std::string* out) const;
    bool ParseKeyMarker(bool* outMinor, int32_t* outOriginal, int32_t* outMale, int32_t* outFemale) const;

    // First, so that the tracks outlive every other member of the staff.
    std::vector<std::unique_ptr<CKScoreTrack>> tracks;  // in creation order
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

protected:
    mutable CKScoreTrack* currentTracks[2] = {nullptr, nullptr};
};

#endif
