// Activation across a modal window or message box: the window that was active before it is
// active again afterwards.
#pragma once

#include <windows.h>

namespace pellwick
{

// Remembers the thread's active window (with none, the foreground window) and activates it
// again on destruction, when it still exists and is visible and enabled. A modal window or box
// that closes while the others are disabled leaves no window to activate; declare this before
// the DisabledThreadWindows, so that the windows are enabled again first.
class ScopedActivation
{
  public:
    ScopedActivation() noexcept;
    ScopedActivation(const ScopedActivation&) = delete;
    ScopedActivation& operator=(const ScopedActivation&) = delete;
    ~ScopedActivation();

    // Whether the window remembered is topmost.
    bool previousTopmost() const noexcept;
    // Whether destruction will make a window of this thread active again: the one remembered,
    // still there, visible and enabled.
    bool reactivates() const noexcept;

  private:
    HWND previous_;
};

} // namespace pellwick
