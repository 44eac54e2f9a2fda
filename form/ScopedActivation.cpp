#include "form/ScopedActivation.h"

#include "form/Topmost.h"

namespace pellwick
{

ScopedActivation::ScopedActivation() noexcept
{
    previous_ = GetActiveWindow();
    if (previous_ == nullptr)
    {
        previous_ = GetForegroundWindow();
    }
}

bool ScopedActivation::previousTopmost() const noexcept
{
    return isTopmost(previous_);
}

namespace
{

bool canActivate(HWND window) noexcept
{
    return window != nullptr && IsWindow(window) && IsWindowVisible(window) && IsWindowEnabled(window);
}

} // namespace

bool ScopedActivation::reactivates() const noexcept
{
    return canActivate(previous_) && GetWindowThreadProcessId(previous_, nullptr) == GetCurrentThreadId();
}

ScopedActivation::~ScopedActivation()
{
    HWND window = previous_;
    if (!canActivate(window))
    {
        return;
    }
    // The modal window was in the foreground until a moment ago, so this process may set it;
    // activating alone does not bring the thread back to the foreground.
    if (GetForegroundWindow() != window)
    {
        SetForegroundWindow(window);
    }
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() && GetActiveWindow() != window)
    {
        SetActiveWindow(window);
    }
}

} // namespace pellwick
