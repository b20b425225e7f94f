// Where the simulated Windows keeps its state: $WINPLAT_ROOT, else $XDG_DATA_HOME/winplat,
// else ~/.local/share/winplat.
#ifndef PLATFORM_WIN_STATE_ROOT_H
#define PLATFORM_WIN_STATE_ROOT_H

#include <string>

namespace winplat {

// Read from the environment at each call, so a test can point a process elsewhere.
std::string StateRoot();

}  // namespace winplat

#endif
