// The wave format records that kernel-streaming pins and core-audio streams share.
#ifndef PLATFORM_WIN_WAVE_FORMAT_H
#define PLATFORM_WIN_WAVE_FORMAT_H

#include "platform/win/guid.h"
#include "platform/win/win_types.h"

namespace win {

#pragma pack(push, 1)
// Packing keeps this at 18 bytes; natural alignment would pad it to 20 and shift what follows.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
// 18 + 2 + 4 + 16 = 40 bytes, with the channel mask at offset 20 and SubFormat at 24.
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    WORD wValidBitsPerSample;
    DWORD dwChannelMask;
    GUID SubFormat;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX keeps its size");
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40, "WAVEFORMATEXTENSIBLE keeps its size");

}  // namespace win

#endif
