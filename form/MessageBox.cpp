#include "form/MessageBox.h"

#include "form/DisabledThreadWindows.h"
#include "form/ScopedActivation.h"

namespace pellwick
{

int showModalMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    const ScopedActivation activation;
    const DisabledThreadWindows disabled(owner);
    return MessageBoxW(owner, text, caption, type);
}

} // namespace pellwick
