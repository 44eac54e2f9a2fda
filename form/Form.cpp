#include "form/Form.h"

#include "com/ComErrorEdge.h"
#include "com/ComServer.h"
#include "form/DisabledThreadWindows.h"
#include "win/Error.h"
#include "form/ErrorDisplay.h"
#include "form/ScopedActivation.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace pellwick
{

namespace
{

// Control identifiers start above IDOK and IDCANCEL, so that the Enter and Escape that the
// dialog manager turns into those commands find no control.
constexpr int kFirstControlId = 100;

// Window classes belong to the module that holds this code, not to the host's executable. A
// class registered by a DLL outlives the DLL's unloading, so each is unregistered when its
// last window is gone. Forms live on the thread that shows them; no lock.
struct ClassUse
{
    std::string name;
    int forms;
};

// At namespace scope, not a function-local static: that would take a lock of the runtime's
// that outlives the module.
std::vector<ClassUse> registeredClasses;

std::vector<ClassUse>& classUses()
{
    return registeredClasses;
}

void acquireClass(const char* name, WNDPROC windowProc)
{
    auto& uses = classUses();
    auto use = std::find_if(uses.begin(), uses.end(), [name](const ClassUse& u) { return u.name == name; });
    if (use != uses.end())
    {
        ++use->forms;
        return;
    }
    // Whatever can fail for lack of memory comes before the class is registered: a class left
    // behind would outlive this module and point into unloaded code.
    ClassUse added{name, 1};
    uses.reserve(uses.size() + 1);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = thisModule();
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    if (RegisterClassExA(&windowClass) == 0)
    {
        const DWORD error = GetLastError(); // before the text is built
        if (error != ERROR_CLASS_ALREADY_EXISTS)
        {
            throwWin32Error(error, std::string("Cannot register the window class ") + name);
        }
    }
    uses.push_back(std::move(added)); // room was made: no allocation
}

void releaseClass(const char* name) noexcept
{
    auto& uses = classUses();
    auto use = std::find_if(uses.begin(), uses.end(), [name](const ClassUse& u) { return u.name == name; });
    if (use != uses.end() && --use->forms == 0)
    {
        UnregisterClassA(name, thisModule());
        uses.erase(use);
    }
}

HFONT createFont(const char* name, int height)
{
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, name);
    if (font == nullptr)
    {
        throw Error(std::string("Cannot create the font ") + name);
    }
    return font;
}

class ScreenDc
{
  public:
    ScreenDc() : dc_(GetDC(nullptr))
    {
        if (dc_ == nullptr)
        {
            throw Error("Cannot reach the screen");
        }
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc()
    {
        ReleaseDC(nullptr, dc_);
    }
    HDC get() const noexcept
    {
        return dc_;
    }

  private:
    HDC dc_;
};

// The memo's own window procedure, kept with the window while ours stands in for it.
constexpr char kMemoProcProperty[] = "Pellwick.MemoProc";

// A multi-line edit that the dialog manager drives posts WM_CLOSE to its parent on Escape, as
// a dialog's cancel would. Our forms have no cancel: the memo declines Escape, so the dialog
// manager sends IDCANCEL, which finds no control. Ctrl+A selects the whole text, as in any
// Windows edit box. The window procedure is swapped rather than subclassed through comctl32,
// whose subclassing a host without a common-controls manifest may not offer.
LRESULT CALLBACK memoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    const auto original = reinterpret_cast<WNDPROC>(GetPropA(memo, kMemoProcProperty));
    if (original == nullptr)
    {
        return DefWindowProcA(memo, message, wParam, lParam);
    }
    switch (message)
    {
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProcA(original, memo, message, wParam, lParam);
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
            CallWindowProcA(original, memo, EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrA(memo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropA(memo, kMemoProcProperty);
        break;
    default:
        break;
    }
    return CallWindowProcA(original, memo, message, wParam, lParam);
}

void subclassMemo(HWND memo)
{
    const LONG_PTR original = GetWindowLongPtrA(memo, GWLP_WNDPROC);
    if (original == 0 || !SetPropA(memo, kMemoProcProperty, reinterpret_cast<HANDLE>(original)))
    {
        throwLastError();
    }
    SetWindowLongPtrA(memo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(memoProc));
}

bool isMultiLineEdit(const ControlDefinition& control) noexcept
{
    return lstrcmpiA(control.className, "EDIT") == 0 && (control.style & ES_MULTILINE) != 0;
}

// Commands that a fixed-size window without minimise or maximise box cannot carry out leave
// its system menu, as they do in a dialog's.
void trimSystemMenu(HWND window, DWORD style) noexcept
{
    HMENU menu = GetSystemMenu(window, FALSE);
    if (menu == nullptr)
    {
        return;
    }
    if ((style & WS_THICKFRAME) == 0)
    {
        DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    }
    if ((style & WS_MINIMIZEBOX) == 0)
    {
        DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
    }
    if ((style & WS_MAXIMIZEBOX) == 0)
    {
        DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    }
    if ((style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) == 0)
    {
        DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
    }
}

// The width of a label's caption as the label draws it, in `font`.
int captionWidth(HDC dc, HFONT font, const ControlDefinition& control) noexcept
{
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT rect{};
    const UINT prefix = (control.style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
    DrawTextA(dc, control.caption, -1, &rect, DT_CALCRECT | DT_SINGLELINE | DT_LEFT | prefix);
    SelectObject(dc, previous);
    return rect.right - rect.left;
}

// The designed place when the window fits the work area of the monitor it would be on;
// otherwise the place nearest to it that is inside. A window larger than the work area keeps
// its top and right edges on it, where the title bar and the close box are.
POINT placeInWorkArea(int left, int top, int width, int height) noexcept
{
    RECT wanted{left, top, left + width, top + height};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &monitor))
    {
        return {left, top};
    }
    const RECT& work = monitor.rcWork;
    const LONG x = std::min(std::max(static_cast<LONG>(left), work.left), work.right - width);
    const LONG y = std::max(std::min(static_cast<LONG>(top), work.bottom - height), work.top);
    return {x, y};
}

} // namespace

Form::Form() noexcept = default;

Form::~Form()
{
    destroyWindow();
    if (windowClass_ != nullptr)
    {
        releaseClass(windowClass_);
    }
}

HWND Form::handle() const noexcept
{
    return window_;
}

FormScale Form::scaleFor(const FormDefinition& definition)
{
    FormScale scale{definition.fontHeight, 1, 1};
    ScreenDc screen;
    const int pixelsPerInch = GetDeviceCaps(screen.get(), LOGPIXELSY);
    if (pixelsPerInch <= 0 || pixelsPerInch == definition.pixelsPerInch)
    {
        return scale;
    }
    scale.fontHeight = MulDiv(definition.fontHeight, pixelsPerInch, definition.pixelsPerInch);
    UniqueHfont font(createFont(definition.fontName, scale.fontHeight));
    const HGDIOBJ previous = SelectObject(screen.get(), font.get());
    SIZE size{};
    const BOOL measured = GetTextExtentPoint32A(screen.get(), "0", 1, &size);
    SelectObject(screen.get(), previous);
    if (measured && size.cy > 0)
    {
        scale.multiplier = size.cy;
        scale.divisor = definition.textHeight;
    }
    return scale;
}

void Form::create(const FormDefinition& definition)
{
    const FormScale scale = scaleFor(definition);
    font_ = UniqueHfont(createFont(definition.fontName, scale.fontHeight));
    acquireClass(definition.windowClass, windowProc);
    windowClass_ = definition.windowClass;

    RECT frame{0, 0, scale.apply(definition.clientWidth), scale.apply(definition.clientHeight)};
    AdjustWindowRectEx(&frame, definition.style, FALSE, definition.exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const POINT place = placeInWorkArea(definition.left, definition.top, width, height);
    // WM_NCCREATE stores the window in window_.
    if (CreateWindowExA(definition.exStyle, definition.windowClass, definition.caption, definition.style,
                        place.x, place.y, width, height, nullptr, nullptr, thisModule(), this) == nullptr)
    {
        const DWORD error = GetLastError(); // before the text is built
        throwWin32Error(error, "Cannot create the window " + std::string(definition.caption));
    }
    trimSystemMenu(window_, definition.style);
    createControls(definition, scale);
}

void Form::createControls(const FormDefinition& definition, const FormScale& scale)
{
    ScreenDc screen;
    // Each control with its tab order (-1 for none) in definition order.
    std::vector<std::pair<int, HWND>> zOrder;
    int id = kFirstControlId;
    for (const ControlDefinition& control : definition.controls)
    {
        int width = scale.apply(control.width);
        if (control.autoSize)
        {
            width = std::max(width, captionWidth(screen.get(), font_.get(), control));
        }
        HWND window = CreateWindowExA(
            control.exStyle, control.className, control.caption, WS_CHILD | WS_VISIBLE | control.style,
            scale.apply(control.left), scale.apply(control.top), width, scale.apply(control.height), window_,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id++)), thisModule(), nullptr);
        if (window == nullptr)
        {
            const DWORD error = GetLastError();
            throwWin32Error(error, "Cannot create the control " + std::string(control.name));
        }
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        if (isMultiLineEdit(control))
        {
            // No length limit but the system's (the default stops typing at 30000 characters).
            SendMessageA(window, EM_SETLIMITTEXT, 0, 0);
            subclassMemo(window);
        }
        controls_.emplace_back(control.name, window);
        zOrder.emplace_back(control.tabOrder, window);
    }
    // A control that is no tab stop sorts with the first tab stop after it in the definition,
    // so that a label stays just before the box it names.
    int following = INT_MAX;
    for (auto entry = zOrder.rbegin(); entry != zOrder.rend(); ++entry)
    {
        if (entry->first < 0)
        {
            entry->first = following;
        }
        else
        {
            following = entry->first;
        }
    }
    // The dialog manager tabs in z-order; screen readers name a box by the label before it.
    std::stable_sort(zOrder.begin(), zOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, window] : zOrder)
    {
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

HWND Form::control(std::string_view name) const
{
    for (const auto& [controlName, window] : controls_)
    {
        if (controlName == name)
        {
            return window;
        }
    }
    throw Error("The form has no control " + std::string(name));
}

void Form::destroyWindow() noexcept
{
    if (window_ == nullptr)
    {
        return;
    }
    // From here the window no longer reaches this object, which is going away.
    HWND window = std::exchange(window_, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

int Form::showModal()
{
    if (window_ == nullptr || modal_ || IsWindowVisible(window_))
    {
        throw Error("Cannot make a visible window modal");
    }
    // Destroyed last: after the others are enabled again and this window hides.
    const ScopedActivation activation;
    modalResult_ = 0;
    modal_ = true;
    struct ModalEnd
    {
        Form& form;
        ~ModalEnd()
        {
            form.modal_ = false;
        }
    } modalEnd{*this};
    {
        DisabledThreadWindows disabled(window_);
        ShowWindow(window_, SW_SHOWNORMAL);
        MSG message;
        while (modalResult_ == 0)
        {
            const BOOL got = window_ != nullptr ? GetMessageA(&message, nullptr, 0, 0) : -1;
            if (got == -1)
            {
                modalResult_ = IDCANCEL;
            }
            else if (got == 0)
            {
                // WM_QUIT belongs to the outer loop.
                PostQuitMessage(static_cast<int>(message.wParam));
                modalResult_ = IDCANCEL;
            }
            else if (!IsDialogMessageA(window_, &message))
            {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        // The other windows are enabled before this one hides, so that activation goes back
        // to them.
    }
    if (window_ != nullptr)
    {
        ShowWindow(window_, SW_HIDE);
    }
    return modalResult_;
}

void Form::close(int modalResult) noexcept
{
    if (modal_)
    {
        modalResult_ = modalResult != 0 ? modalResult : IDCANCEL;
        // Wakes the loop when closing from outside a message it dispatched.
        PostMessageA(window_, WM_NULL, 0, 0);
    }
    else if (window_ != nullptr)
    {
        ShowWindow(window_, SW_HIDE);
    }
}

LRESULT Form::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CLOSE:
        // The close box, Alt+F4 or another program: a cancel, never a destruction, since this
        // object owns the window.
        close(IDCANCEL);
        return 0;
    case WM_COMMAND:
        // Commands without a control (IDOK and IDCANCEL from the dialog manager) do nothing. A
        // click starts a handler: error information that an earlier failure left is no reason
        // of the handler's failures.
        if (lParam != 0)
        {
            if (HIWORD(wParam) == BN_CLICKED)
            {
                clearErrorInfo();
            }
            onCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        }
        return 0;
    case DM_GETDEFID:
        return defaultButton();
    case WM_NEXTDLGCTL:
        return nextControl(wParam, lParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
        {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(window_, focus))
            {
                savedFocus_ = focus;
            }
        }
        else if (HIWORD(wParam) == 0)
        {
            HWND focus = savedFocus_ != nullptr && IsChild(window_, savedFocus_)
                             ? savedFocus_
                             : GetNextDlgTabItem(window_, nullptr, FALSE);
            if (focus != nullptr)
            {
                SetFocus(focus);
            }
        }
        return 0;
    default:
        return DefWindowProcA(window_, message, wParam, lParam);
    }
}

void Form::onCommand(HWND, UINT)
{
}

// The dialog manager's Tab and Shift+Tab, and a multi-line edit's, arrive here: a window that
// is not a dialog moves the focus itself.
LRESULT Form::nextControl(WPARAM wParam, LPARAM lParam)
{
    HWND target;
    if (LOWORD(lParam) != 0)
    {
        target = reinterpret_cast<HWND>(wParam);
    }
    else
    {
        HWND focus = GetFocus();
        target = GetNextDlgTabItem(window_, focus != nullptr && IsChild(window_, focus) ? focus : nullptr,
                                   wParam != 0);
    }
    if (target != nullptr)
    {
        // As in a dialog: an edit box tabbed into has its whole text selected.
        if ((SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0)
        {
            SendMessageA(target, EM_SETSEL, 0, -1);
        }
        SetFocus(target);
    }
    return 0;
}

// Enter presses the focused push button, as in a dialog; elsewhere there is no default.
LRESULT Form::defaultButton() const
{
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window_, focus) &&
        (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) != 0)
    {
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
    }
    return 0;
}

LRESULT CALLBACK Form::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    Form* form;
    if (message == WM_NCCREATE)
    {
        form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    else
    {
        form = reinterpret_cast<Form*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    }
    if (form == nullptr)
    {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    try
    {
        result = form->handleMessage(message, wParam, lParam);
    }
    catch (...)
    {
        showCurrentException();
    }
    if (message == WM_NCDESTROY)
    {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
        if (form->modal_)
        {
            // Destroyed inside a sent message, the modal loop's GetMessage would not return
            // before something else is posted.
            PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
        }
    }
    return result;
}

} // namespace pellwick
