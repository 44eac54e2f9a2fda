// A message box that is modal to the thread, as the forms are, and gives the activation back.
#pragma once

#include <windows.h>

namespace pellwick
{

// Shows a message box owned by `owner` (may be null) while every other visible, enabled
// top-level window of the thread is disabled. Afterwards the window that was active before is
// active again (with no active window of the thread, the window that was in the foreground),
// since the box, closing while the others are still disabled, leaves none to activate. Returns
// MessageBox's answer. Throws std::bad_alloc when the windows cannot be listed.
int showModalMessageBox(HWND owner, const char* text, const char* caption, UINT type);

} // namespace pellwick
