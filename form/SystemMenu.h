// A form's system menu, as a dialog's.
#pragma once

#include <windows.h>

namespace pellwick
{

// Commands that a fixed-size window without minimise or maximise box cannot carry out leave
// its system menu, as they do in a dialog's.
void trimSystemMenu(HWND window, DWORD style) noexcept;

} // namespace pellwick
