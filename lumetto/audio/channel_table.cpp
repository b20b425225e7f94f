/*
 * Holds two process-wide tables: cells that go back to their defaults on reset, and channel lists
 * by port number that are rebuilt from the engine's song information.
 */
#include "audio/channel_table.h"

#include <algorithm>

#include "sonteq.h"

ChannelTable channelTable;
std::array<std::vector<ChannelInfo>, kSongPorts> channelInfoLists;

void resetChannelTable() {
    for (auto& port : channelTable) port.fill(ChannelProgramCell());
}

void clearChannelInfo() {
    for (auto& list : channelInfoLists) list.clear();
}

void reloadChannelInfo() {
    clearChannelInfo();
    const MidiFileInfo* info = SQ_GetMidInfo();
    if (info == nullptr || info->portCount < 0) return;
    const int count = std::min(info->portCount, static_cast<int>(SQ_MAX_PORTS));
    // A count of 0 still gives one pass, which lists port 0; a count of 2 with ports 0 and 3 fills
    // lists 0 and 3.
    const int passes = std::max(count, 1);
    for (int i = 0; i < passes; ++i) {
        const int port = count == 0 ? 0 : info->ports[i];
        if (port < 0 || port >= kSongPorts) continue;
        for (int channel = 0; channel < kChannels; ++channel) {
            SQ_SetChannelMute(0, channel, 0);
            channelInfoLists[static_cast<size_t>(port)].push_back({channel});
        }
    }
}
