// Self-registration: the class under HKCR\CLSID and the driver under HKLM\SOFTWARE\ASIO.
#ifndef FERROLIN_REGISTRATION_H
#define FERROLIN_REGISTRATION_H

#include <string>

#include "platform/win/win_types.h"

namespace ferrolin {

// 0, or -1 after an error message.
win::HRESULT RegisterServer();
win::HRESULT UnregisterServer();

// A message box without owner, captioned with the driver name, with an OK button.
void ShowDriverMessage(const std::string& text);

}  // namespace ferrolin

#endif
