// The calling thread's last system error code.
#ifndef PLATFORM_WIN_LAST_ERROR_H
#define PLATFORM_WIN_LAST_ERROR_H

#include "platform/win/win_types.h"

namespace win {

DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace win

#endif
