// The window, message, timer, tray, dialog and message-box layer of libwinplat.so.
// A dialog procedure's messages become DialogController handlers: WM_INITDIALOG OnInitDialog,
// BN_CLICKED OnCommand, WM_HSCROLL OnHScroll, TVN_SELCHANGED OnTreeSelect, a click on a tree
// item's check box or icon OnTreeCheckClick / OnTreeIconClick, TVN_GETINFOTIP OnTreeInfoTip,
// LBN_SELCHANGE and CBN_SELCHANGE OnListSelect, EN_CHANGE OnEditChange, WM_CTLCOLOR...
// OnControlColours, WM_MOVE OnMove, WM_CLOSE OnClose, anything posted or sent OnMessage.
#ifndef PLATFORM_WIN_UI_UI_H
#define PLATFORM_WIN_UI_UI_H

#include "platform/win/ui/dialog_box.h"
#include "platform/win/ui/dialog_controller.h"
#include "platform/win/ui/dialog_model.h"
#include "platform/win/ui/messages.h"
#include "platform/win/ui/records.h"
#include "platform/win/ui/tray.h"

#endif
