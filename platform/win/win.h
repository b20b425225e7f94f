// The Windows names our drivers, installer and tools call, in namespace win (libwinplat.so).
#ifndef PLATFORM_WIN_WIN_H
#define PLATFORM_WIN_WIN_H

#include "platform/win/com_memory.h"
#include "platform/win/debug_output.h"
#include "platform/win/file_system.h"
#include "platform/win/file_version.h"
#include "platform/win/guid.h"
#include "platform/win/last_error.h"
#include "platform/win/modules.h"
#include "platform/win/os_version.h"
#include "platform/win/pseudo_modules.h"
#include "platform/win/resources.h"
#include "platform/win/sync_objects.h"
#include "platform/win/system_time.h"
#include "platform/win/virtual_memory.h"
#include "platform/win/win_types.h"

#endif
