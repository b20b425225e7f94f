// The operating-system label of the console header, e.g. "Win7_64bit".
#ifndef BRANNICK_OS_LABEL_H
#define BRANNICK_OS_LABEL_H

#include <string>

namespace brannick {

// Index into the name table (0 "Unknown" ... 14 "Win8") from the extended version record.
int GetOsIndex();
// True when the program runs under the 32-bit emulation of 64-bit Windows; false when the
// system lacks IsWow64Process.
bool IsWow64();
std::string GetOsBitnessName(bool wow64);

}  // namespace brannick

#endif
