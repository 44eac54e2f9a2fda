// The keyboard of a dialog for a form that is a window of its own class: IsDialogMessage turns
// Tab, Shift+Tab and Enter into messages that a dialog's own procedure would answer; these
// functions answer them for the form, and keep the focus across deactivation as a dialog does.
#pragma once

#include <windows.h>

namespace pellwick
{

// WM_NEXTDLGCTL: the dialog manager's Tab and Shift+Tab, and a multi-line edit's, move the
// focus to the next or previous tab stop of `form` (or to the control named by wParam when
// lParam's low word is set). An edit box tabbed into has its whole text selected.
LRESULT moveToNextControl(HWND form, WPARAM wParam, LPARAM lParam) noexcept;

// DM_GETDEFID: Enter presses the focused push button, as in a dialog; elsewhere there is no
// default.
LRESULT defaultButtonOf(HWND form) noexcept;

// The focus across WM_ACTIVATE: the control that had it when `form` went inactive has it again
// when the form is activated (the first tab stop when that control is gone).
class FocusMemory
{
  public:
    void onActivate(HWND form, WPARAM wParam) noexcept;

  private:
    HWND saved_ = nullptr;
};

} // namespace pellwick
