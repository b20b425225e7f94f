// printf-style lines to the debugger output (the debug sink), ending in "\r\n".
#ifndef BRANNICK_DEBUG_PRINT_H
#define BRANNICK_DEBUG_PRINT_H

namespace brannick {

// A message of 10240 characters or more becomes "Too long print.".
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace brannick

#endif
