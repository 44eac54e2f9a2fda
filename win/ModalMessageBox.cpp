#include "win/ModalMessageBox.h"

#include "win/DisabledThreadWindows.h"

namespace pellwick
{

namespace
{

HWND activeOrForeground() noexcept
{
    HWND active = GetActiveWindow();
    return active != nullptr ? active : GetForegroundWindow();
}

void activateAgain(HWND window) noexcept
{
    if (window == nullptr || !IsWindow(window) || !IsWindowVisible(window) || !IsWindowEnabled(window))
    {
        return;
    }
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
    {
        if (GetActiveWindow() != window)
        {
            SetActiveWindow(window);
        }
    }
    else if (GetForegroundWindow() != window)
    {
        SetForegroundWindow(window);
    }
}

} // namespace

int showModalMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    const HWND previous = activeOrForeground();
    int answer;
    {
        const DisabledThreadWindows disabled(owner);
        answer = MessageBoxA(owner, text, caption, type);
    }
    activateAgain(previous);
    return answer;
}

} // namespace pellwick
