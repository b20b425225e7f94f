// The window, message, timer, tray, dialog and message-box layer of libwinplat.so.
#ifndef PLATFORM_WIN_UI_UI_H
#define PLATFORM_WIN_UI_UI_H

#include "platform/win/ui/dialog_box.h"
#include "platform/win/ui/dialog_controller.h"
#include "platform/win/ui/dialog_model.h"
#include "platform/win/ui/messages.h"
#include "platform/win/ui/records.h"
#include "platform/win/ui/tray.h"

#endif
