#include "form/MessageBox.h"

#include "form/DisabledThreadWindows.h"
#include "form/ScopedActivation.h"
#include "form/Topmost.h"

namespace pellwick
{

int showModalMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    const ScopedActivation activation;
    const DisabledThreadWindows disabled(owner);
    if (activation.previousTopmost() || disabled.anyTopmost() || isTopmost(owner))
    {
        // The system-modal mode is the application-modal one with the topmost style, and the
        // form in which some systems (Wine) honour it; the modality stays ours, as above.
        type = (type & ~static_cast<UINT>(MB_MODEMASK)) | MB_TOPMOST | MB_SYSTEMMODAL;
    }
    return MessageBoxW(owner, text, caption, type);
}

} // namespace pellwick
