#include "form/MessageBox.h"

#include "form/DisabledThreadWindows.h"
#include "form/ScopedActivation.h"

namespace pellwick
{

int showModalMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    const ScopedActivation activation;
    const DisabledThreadWindows disabled(owner);
    return MessageBoxA(owner, text, caption, type);
}

} // namespace pellwick
