/*
 * Keeps the last error code per thread, starting at 0.
 */
#include "platform/win/last_error.h"

namespace win {
namespace {

thread_local DWORD lastError = 0;

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

}  // namespace win
