// The score: song data, the notated tracks and the display settings they read.
#ifndef NOTARIX_LAYOUT_MIDI_STAFF_H
#define NOTARIX_LAYOUT_MIDI_STAFF_H

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/staff_layout.h"
#include "score/base_track.h"
#include "midi/midi_core.h"

class CMidiStream;
class CKScoreTrack;

// A song whose meter map holds more measures than this fails to load, and so does one whose
// tracks would hold more measures together than kMaxSongParts.
constexpr int32_t kMaxSongMeasures = 10000;
constexpr int64_t kMaxSongParts = 200000;

class CKMidiStaff : public CKMidiCore {
public:
    CKMidiStaff();
    ~CKMidiStaff() override;
    CKMidiStaff(const CKMidiStaff&) = delete;
    CKMidiStaff& operator=(const CKMidiStaff&) = delete;

    bool IsHymnLayout() const { return hymnOn != 0 && (hymnKind == 1 || hymnKind == 2); }

    // Loading: 1 on success; a failed load leaves no song data and no tracks.
    int LoadMidiStream(const CMidiStream* stream);
    int Unload();
    int DeleteTracks();
    // Build passes over every track after a read; 0 when the song is too large to notate.
    int BuildScore();
    bool MarkDrumTracks(bool mark);
    bool MarkLowBassTracks(bool mark);
    bool PairDrumTracks();
    void DeriveTrackCopies(uint32_t voiceMask);
    bool HasRap2Source() const;
    CKScoreTrack* TrackAt(int i) const;
    CKScoreTrack* FirstRapTrack() const;

    int32_t buildMode = 0;
    // When set, the load records every track's pipeline stage calls here, by track index.
    std::vector<std::vector<CKBaseTrack::StageCall>>* stageLogs = nullptr;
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
