#include "form/DialogKeys.h"

namespace pellwick
{

LRESULT moveToNextControl(HWND form, WPARAM wParam, LPARAM lParam) noexcept
{
    HWND target;
    if (LOWORD(lParam) != 0)
    {
        target = reinterpret_cast<HWND>(wParam);
    }
    else
    {
        HWND focus = GetFocus();
        target =
            GetNextDlgTabItem(form, focus != nullptr && IsChild(form, focus) ? focus : nullptr, wParam != 0);
    }
    if (target != nullptr)
    {
        if ((SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0)
        {
            SendMessageW(target, EM_SETSEL, 0, -1);
        }
        SetFocus(target);
    }
    return 0;
}

LRESULT defaultButtonOf(HWND form) noexcept
{
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(form, focus) &&
        (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) != 0)
    {
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
    }
    return 0;
}

void FocusMemory::onActivate(HWND form, WPARAM wParam) noexcept
{
    if (LOWORD(wParam) == WA_INACTIVE)
    {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(form, focus))
        {
            saved_ = focus;
        }
    }
    else if (HIWORD(wParam) == 0) // not minimised
    {
        HWND focus =
            saved_ != nullptr && IsChild(form, saved_) ? saved_ : GetNextDlgTabItem(form, nullptr, FALSE);
        if (focus != nullptr)
        {
            SetFocus(focus);
        }
    }
}

} // namespace pellwick
