// What the engine last reported of each song channel (name, volume, reverb) and which ports
// the loaded song uses. Process-wide; changed on the GUI thread only.
#ifndef LUMETTO_AUDIO_CHANNEL_TABLE_H
#define LUMETTO_AUDIO_CHANNEL_TABLE_H

#include <QString>

#include <array>
#include <vector>

constexpr int kTablePorts = 128;
constexpr int kChannels = 16;
constexpr int kSongPorts = 192;

struct ChannelProgramCell {
    QString name;
    int volume = 0;
    int reverb = 40;
};

using ChannelTable = std::array<std::array<ChannelProgramCell, kChannels>, kTablePorts>;
extern ChannelTable channelTable;

// Back to empty names, volume 0 and reverb 40.
void resetChannelTable();

struct ChannelInfo {
    int channel = 0;
};
// One entry per channel of each port the loaded song uses, by port number.
extern std::array<std::vector<ChannelInfo>, kSongPorts> channelInfoLists;

void clearChannelInfo();
// Rebuilds channelInfoLists from SQ_GetMidInfo and unmutes channels 0..15 of port 0 once per
// port (one pass with port 0 when the song reports no ports).
void reloadChannelInfo();

#endif
