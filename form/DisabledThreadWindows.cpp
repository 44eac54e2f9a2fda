#include "form/DisabledThreadWindows.h"

#include "form/Topmost.h"
#include "win/ScopedFloatingPointDefaults.h"

#include <new>

namespace pellwick
{

namespace
{

struct Enumeration
{
    HWND except;
    std::vector<HWND>* windows;
    bool outOfMemory;
};

// Called by user32: nothing may escape it.
BOOL CALLBACK collectWindow(HWND window, LPARAM parameter) noexcept
{
    const ScopedFloatingPointDefaults floatingPoint;
    auto& enumeration = *reinterpret_cast<Enumeration*>(parameter);
    if (window != enumeration.except && IsWindowVisible(window) && IsWindowEnabled(window))
    {
        try
        {
            enumeration.windows->push_back(window);
        }
        catch (...)
        {
            enumeration.outOfMemory = true;
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

DisabledThreadWindows::DisabledThreadWindows(HWND except)
{
    Enumeration enumeration{except, &windows_, false};
    EnumThreadWindows(GetCurrentThreadId(), collectWindow, reinterpret_cast<LPARAM>(&enumeration));
    if (enumeration.outOfMemory)
    {
        throw std::bad_alloc();
    }
    for (HWND window : windows_)
    {
        EnableWindow(window, FALSE);
    }
}

bool DisabledThreadWindows::anyTopmost() const noexcept
{
    for (HWND window : windows_)
    {
        if (isTopmost(window))
        {
            return true;
        }
    }
    return false;
}

DisabledThreadWindows::~DisabledThreadWindows()
{
    for (HWND window : windows_)
    {
        if (IsWindow(window))
        {
            EnableWindow(window, TRUE);
        }
    }
}

} // namespace pellwick
