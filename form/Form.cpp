#include "form/Form.h"

#include "form/DisabledThreadWindows.h"
#include "form/ErrorDisplay.h"
#include "form/FormLayout.h"
#include "form/FormWindowClass.h"
#include "form/MemoEditing.h"
#include "form/ScopedActivation.h"
#include "form/SystemMenu.h"
#include "form/Topmost.h"
#include "win/Error.h"
#include "win/ModuleState.h"
#include "win/ScopeExit.h"
#include "win/ScopedFloatingPointDefaults.h"
#include "win/Text.h"

#include <utility>

namespace pellwick
{

namespace
{

// Control identifiers start above IDOK and IDCANCEL, so that the Enter and Escape that the
// dialog manager turns into those commands find no control.
constexpr int kFirstControlId = 100;

} // namespace

Form::Form() noexcept = default;

Form::~Form()
{
    destroyWindow();
    if (windowClass_ != nullptr)
    {
        releaseFormClass(windowClass_);
    }
}

HWND Form::handle() const noexcept
{
    return window_;
}

FormScale Form::scaleFor(const FormDefinition& definition)
{
    return formScaleFor(definition);
}

void Form::create(const FormDefinition& definition)
{
    const FormScale scale = scaleFor(definition);
    font_ = UniqueHfont(createFormFont(definition.fontName, scale.fontHeight));
    acquireFormClass(definition.windowClass, windowProc);
    windowClass_ = definition.windowClass;

    RECT frame{0, 0, scale.apply(definition.clientWidth), scale.apply(definition.clientHeight)};
    AdjustWindowRectEx(&frame, definition.style, FALSE, definition.exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const POINT place = placeInWorkArea(definition.left, definition.top, width, height);
    // WM_NCCREATE stores the window in window_.
    if (CreateWindowExW(definition.exStyle, definition.windowClass, definition.caption, definition.style,
                        place.x, place.y, width, height, nullptr, nullptr, thisModule(), this) == nullptr)
    {
        const DWORD error = GetLastError(); // before the text is built
        throwWin32Error(error, "Cannot create the window " + toAnsi(definition.caption));
    }
    trimSystemMenu(window_, definition.style);
    createControls(definition, scale);
}

void Form::createControls(const FormDefinition& definition, const FormScale& scale)
{
    const std::vector<int> widths = controlWidths(definition, scale, font_.get());
    std::vector<int> tabOrders;
    tabOrders.reserve(definition.controls.size());
    int id = kFirstControlId;
    for (std::size_t index = 0; index < definition.controls.size(); ++index)
    {
        const ControlDefinition& control = definition.controls[index];
        HWND window = CreateWindowExW(
            control.exStyle, control.className, control.caption, WS_CHILD | WS_VISIBLE | control.style,
            scale.apply(control.left), scale.apply(control.top), widths[index], scale.apply(control.height),
            window_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id++)), thisModule(), nullptr);
        if (window == nullptr)
        {
            const DWORD error = GetLastError();
            throwWin32Error(error, "Cannot create the control " + std::string(control.name));
        }
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        if (isMemo(control))
        {
            makeMemoEditing(window);
        }
        controls_.emplace_back(control.name, window);
        tabOrders.push_back(control.tabOrder);
    }
    // The dialog manager tabs in z-order; screen readers name a box by the label before it.
    // Each new control goes to the bottom, so the order is often right already: the moves are
    // made only when it is not.
    const std::vector<std::size_t> order = zOrderFromTabOrder(tabOrders);
    HWND child = GetWindow(window_, GW_CHILD);
    std::size_t inPlace = 0;
    while (inPlace < order.size() && child == controls_[order[inPlace]].second)
    {
        child = GetWindow(child, GW_HWNDNEXT);
        ++inPlace;
    }
    if (inPlace == order.size() && child == nullptr)
    {
        return;
    }
    for (const std::size_t index : order)
    {
        SetWindowPos(controls_[index].second, HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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

HWND Form::controlOf(HWND window, const FormDefinition& definition, std::string_view name) noexcept
{
    int id = kFirstControlId;
    for (const ControlDefinition& control : definition.controls)
    {
        if (control.name == name)
        {
            return GetDlgItem(window, id);
        }
        ++id;
    }
    return nullptr;
}

void Form::destroyWindow() noexcept
{
    if (window_ == nullptr)
    {
        return;
    }
    // From here the window no longer reaches this object, which is going away.
    HWND window = std::exchange(window_, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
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
    const auto modalEnd = scopeExit([this]() noexcept { modal_ = false; });
    {
        DisabledThreadWindows disabled(window_);
        // Unowned, it would open behind a topmost host, out of reach.
        if (activation.previousTopmost() || disabled.anyTopmost())
        {
            SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        ShowWindow(window_, SW_SHOWNORMAL);
        // The wide loop: on the ANSI path a typed double-byte character is handed over as two
        // bytes, which some systems convert one at a time.
        MSG message;
        while (modalResult_ == 0)
        {
            const BOOL got = window_ != nullptr ? GetMessageW(&message, nullptr, 0, 0) : -1;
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
            else if (!IsDialogMessageW(window_, &message))
            {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // No loop waits for a wake-up any more.
        modal_ = false;
        // The other windows are enabled before this one hides, so that activation can go back
        // to them.
    }
    if (window_ != nullptr)
    {
        if (activation.reactivates())
        {
            // Hidden as the system's dialogs end, without handing activation on: the activation
            // scope gives it back to the window that had it when this function returns.
            // ShowWindow would first pick a window of its own, which under Wine took 0.1 ms
            // more of the click's wait.
            SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        }
        else
        {
            // The window that was active is gone, hidden, disabled or another thread's: the
            // system hands activation on, so that no hidden window keeps it.
            ShowWindow(window_, SW_HIDE);
        }
    }
    return modalResult_;
}

void Form::close(int modalResult) noexcept
{
    if (modal_)
    {
        modalResult_ = modalResult != 0 ? modalResult : IDCANCEL;
        // Wakes the loop when closing from outside a message it dispatched.
        PostMessageW(window_, WM_NULL, 0, 0);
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
        // Commands without a control (IDOK and IDCANCEL from the dialog manager) do nothing.
        if (lParam != 0)
        {
            onCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        }
        return 0;
    case DM_GETDEFID:
        return defaultButtonOf(window_);
    case WM_NEXTDLGCTL:
        return moveToNextControl(window_, wParam, lParam);
    case WM_ACTIVATE:
        focus_.onActivate(window_, wParam);
        return 0;
    default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void Form::onCommand(HWND, UINT)
{
}

LRESULT CALLBACK Form::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    const ScopedFloatingPointDefaults floatingPoint;
    Form* form;
    if (message == WM_NCCREATE)
    {
        form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    else
    {
        form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (form == nullptr)
    {
        return DefWindowProcW(window, message, wParam, lParam);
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
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
    }
    // A modal loop that ended (closed, or its window destroyed) inside a message sent to the
    // window is inside GetMessage, which returns only for something posted; a message posted
    // earlier may have gone to a nested loop meanwhile (an error box's).
    if (form->modal_ && (form->window_ == nullptr || form->modalResult_ != 0))
    {
        PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    }
    return result;
}

} // namespace pellwick
