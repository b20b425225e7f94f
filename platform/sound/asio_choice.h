// Which installed ASIO driver the engine opens.
#ifndef PLATFORM_SOUND_ASIO_CHOICE_H
#define PLATFORM_SOUND_ASIO_CHOICE_H

#include <string>
#include <vector>

namespace sonteq {

// Among the listed drivers: `wanted` when set (matched without case; none when it is not
// listed), otherwise "Dravik v1", else "Ferrolin", else the first. Empty when there is none.
std::string PickAsioDriver(const std::vector<std::string>& listed, const std::string& wanted);

}  // namespace sonteq

#endif
