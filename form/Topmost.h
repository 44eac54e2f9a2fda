// Topmost windows: an unowned window that is not topmost can never come above one, so what the
// plug-in shows over a topmost host (a kiosk or full-screen window) is made topmost too.
#pragma once

#include <windows.h>

namespace pellwick
{

inline bool isTopmost(HWND window) noexcept
{
    return window != nullptr && (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

} // namespace pellwick
