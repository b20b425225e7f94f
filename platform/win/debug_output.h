// Text for a debugger: it goes to the debug sink (silent unless NOTARIX_DEBUG is set).
#ifndef PLATFORM_WIN_DEBUG_OUTPUT_H
#define PLATFORM_WIN_DEBUG_OUTPUT_H

#include <string>

namespace win {

void OutputDebugStringA(const char* text);
void OutputDebugStringW(const char16_t* text);

}  // namespace win

namespace winplat {

// A line of the simulator's own about outside input it could not use.
void ReportDebugLine(const std::string& line);

}  // namespace winplat

#endif
