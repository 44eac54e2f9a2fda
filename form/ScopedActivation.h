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

  private:
    HWND previous_;
};

// A message box modal to the thread, as the forms are: owned by `owner` (may be null) while
// every other visible, enabled top-level window of the thread is disabled, and with the
// activation given back afterwards. Returns MessageBox's answer. Throws std::bad_alloc when
// the windows cannot be listed.
int showModalMessageBox(HWND owner, const char* text, const char* caption, UINT type);

} // namespace pellwick
