#include "form/MemoEditing.h"

#include "win/Error.h"
#include "win/ScopedFloatingPointDefaults.h"

namespace pellwick
{

namespace
{

// The memo's own window procedure, kept with the window while ours stands in for it.
constexpr wchar_t kMemoProcProperty[] = L"Pellwick.MemoProc";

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
    const auto original = reinterpret_cast<WNDPROC>(GetPropW(memo, kMemoProcProperty));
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
        RemovePropW(memo, kMemoProcProperty);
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
    if (original == 0 || !SetPropW(memo, kMemoProcProperty, reinterpret_cast<HANDLE>(original)))
    {
        throwLastError();
    }
    SetWindowLongPtrW(memo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(memoProc));
}

} // namespace pellwick
