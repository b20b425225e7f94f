// The staff view modes: which tracks a mode shows, from the channel roles of the song.
#ifndef NOTARIX_ENGINE_VIEW_MODES_H
#define NOTARIX_ENGINE_VIEW_MODES_H

#include <vector>

struct ChannelRecord;
struct SongInfoRecord;

namespace notarix {

struct ViewModeInput {
    const SongInfoRecord* info = nullptr;
    const std::vector<ChannelRecord>* channels = nullptr;  // reference copy, port * 16 + channel
    bool hasVisibleTracks = false;
    bool hasSecondCopy = false;  // a track with voice flag 0x100000
    bool hasDrumTrack = false;   // track flag 0x100
    bool hasAltTrack = false;    // track flag 0x400
};

struct ViewModeChoice {
    std::vector<int> tracks;
    int appliedMode = 0;
    bool allTracks = false;   // mode 19
    bool keepTracks = false;  // modes outside 0..19, and mode 3 with nothing to show
    int result = 1;
};

ViewModeChoice ChooseViewTracks(int mode, const ViewModeInput& input);

}  // namespace notarix

#endif
