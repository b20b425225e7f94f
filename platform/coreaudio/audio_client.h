// The audio client of one endpoint.
#ifndef PLATFORM_COREAUDIO_AUDIO_CLIENT_H
#define PLATFORM_COREAUDIO_AUDIO_CLIENT_H

#include <string>

#include "platform/com/ref_counted.h"
#include "platform/coreaudio/coreaudio.h"

namespace winplat {

// A new audio client with one reference, or null.
win::IAudioClient* MakeAudioClient(const std::u16string& endpointId, int flow);

}  // namespace winplat

#endif
