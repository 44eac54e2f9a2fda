// Modality: the other top-level windows of the thread are disabled while a modal window or a
// message box is up.
#pragma once

#include <windows.h>

#include <vector>

namespace pellwick
{

// Disables every visible, enabled top-level window of the calling thread except `except`, and
// enables exactly those again on destruction (those that still exist). Windows that were
// hidden or already disabled are left alone both times.
class DisabledThreadWindows
{
  public:
    explicit DisabledThreadWindows(HWND except);
    DisabledThreadWindows(const DisabledThreadWindows&) = delete;
    DisabledThreadWindows& operator=(const DisabledThreadWindows&) = delete;
    ~DisabledThreadWindows();

    // Whether one of the disabled windows is topmost.
    bool anyTopmost() const noexcept;

  private:
    std::vector<HWND> windows_;
};

} // namespace pellwick
