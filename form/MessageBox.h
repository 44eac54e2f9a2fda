// A message box that is modal to the thread, as the forms are.
#pragma once

#include <windows.h>

namespace pellwick
{

// A message box owned by `owner` (may be null) while every other visible, enabled top-level
// window of the thread is disabled, and with the activation given back afterwards. Topmost when
// the owner, the window active before or one of those disabled is. Returns
// MessageBox's answer. Throws std::bad_alloc when the windows cannot be listed.
int showModalMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

} // namespace pellwick
