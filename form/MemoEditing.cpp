#include "form/MemoEditing.h"

#include "win/Error.h"
#include "win/ScopedFloatingPointDefaults.h"

namespace pellwick
{

namespace
{

// A multi-line edit that the dialog manager drives posts WM_CLOSE to its parent on Escape, as
// a dialog's cancel would. Our forms have no cancel: the memo declines Escape, so the dialog
// manager sends IDCANCEL, which finds no control. Ctrl+A selects the whole text, as in any
// Windows edit box. The window procedure is swapped rather than subclassed through comctl32,
// whose subclassing a host without a common-controls manifest may not offer. Swapped through
// the wide API: on the ANSI path the system hands a typed double-byte character over as two
// bytes, which some systems convert one at a time.
LRESULT CALLBACK memoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    const ScopedFloatingPointDefaults floatingPoint;
    // The memo's own window procedure, kept in the window's user data while ours stands in for
    // it: read in the process, where a window property takes a trip to the window server on
    // every message.
    const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(memo, GWLP_USERDATA));
    if (original == nullptr)
    {
        return DefWindowProcW(memo, message, wParam, lParam);
    }
    switch (message)
    {
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProcW(original, memo, message, wParam, lParam);
        const auto* keyMessage = reinterpret_cast<const MSG*>(lParam);
        if (keyMessage != nullptr && keyMessage->message == WM_KEYDOWN && keyMessage->wParam == VK_ESCAPE)
        {
            code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
        }
        return code;
    }
    case WM_CHAR:
        if (wParam == 1) // Ctrl+A
        {
            CallWindowProcW(original, memo, EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrW(memo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        SetWindowLongPtrW(memo, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return CallWindowProcW(original, memo, message, wParam, lParam);
}

} // namespace

bool isMemo(const ControlDefinition& control) noexcept
{
    return lstrcmpiW(control.className, L"EDIT") == 0 && (control.style & ES_MULTILINE) != 0;
}

void makeMemoEditing(HWND memo)
{
    // No length limit but the system's (the default stops typing at 30000 characters).
    SendMessageW(memo, EM_SETLIMITTEXT, 0, 0);
    const LONG_PTR original = GetWindowLongPtrW(memo, GWLP_WNDPROC);
    if (original == 0)
    {
        throwLastError();
    }
    // SetWindowLongPtr returns the previous value, zero here, so its failure shows only in the
    // error code.
    SetLastError(ERROR_SUCCESS);
    if (SetWindowLongPtrW(memo, GWLP_USERDATA, original) == 0 && GetLastError() != ERROR_SUCCESS)
    {
        throwLastError();
    }
    SetWindowLongPtrW(memo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(memoProc));
}

} // namespace pellwick
