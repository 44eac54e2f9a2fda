#include "testing/PostingDialogDriver.h"

#include "form/Form.h"
#include "posting/MainFormLayout.h"
#include "win/Error.h"

#include <algorithm>

namespace pellwick::test_support
{

namespace
{

constexpr UINT kTickMilliseconds = 50;
constexpr ULONGLONG kTimeoutMilliseconds = 30000;
constexpr int kMessageBoxTextId = 0xFFFF;

// The driver the thread timer runs; one at a time.
PostingDialogDriver* g_active = nullptr;

std::wstring classOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

std::wstring textOf(HWND window)
{
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

bool isClass(HWND window, const wchar_t* name)
{
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, classOf(window).c_str(), -1, name, -1) ==
           CSTR_EQUAL;
}

// Direct children in z-order, which is the tab order of a dialog's controls.
std::vector<HWND> childrenOf(HWND parent, const wchar_t* className)
{
    std::vector<HWND> found;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    {
        if (isClass(child, className))
        {
            found.push_back(child);
        }
    }
    return found;
}

BOOL CALLBACK collectVisible(HWND window, LPARAM found) noexcept
{
    if (IsWindowVisible(window))
    {
        try
        {
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        }
        catch (...)
        {
            return FALSE;
        }
    }
    return TRUE;
}

std::vector<HWND> visibleThreadWindows()
{
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), collectVisible, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool isMessageBox(HWND window)
{
    return isClass(window, L"#32770") && childrenOf(window, L"Edit").empty();
}

} // namespace

bool isPostingDialog(HWND window) noexcept
{
    wchar_t name[64] = {};
    return GetClassNameW(window, name, static_cast<int>(std::size(name))) > 0 &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, -1, kPostingDialogClass, -1) == CSTR_EQUAL;
}

HWND copyButtonOf(HWND dialog) noexcept
{
    return FindWindowExW(dialog, nullptr, L"Button", L"Copy to Clipboard");
}

PostingDialogDriver::PostingDialogDriver(DialogScript script)
    : script_(std::move(script)), start_(GetTickCount64())
{
    timer_ = SetTimer(nullptr, 0, kTickMilliseconds, &PostingDialogDriver::onTimer);
    if (timer_ == 0)
    {
        throwLastError();
    }
    g_active = this;
}

PostingDialogDriver::~PostingDialogDriver()
{
    KillTimer(nullptr, timer_);
    g_active = nullptr;
}

void CALLBACK PostingDialogDriver::onTimer(HWND, UINT, UINT_PTR timer, DWORD) noexcept
{
    if (g_active == nullptr || g_active->timer_ != timer || g_active->busy_)
    {
        return;
    }
    g_active->busy_ = true;
    try
    {
        g_active->tick();
    }
    catch (const Error& e)
    {
        g_active->fail(e.message());
    }
    catch (...)
    {
        g_active->fail("Unexpected failure while driving the dialog");
    }
    g_active->busy_ = false;
}

void PostingDialogDriver::fail(std::string text)
{
    if (report_.failure.empty())
    {
        report_.failure = std::move(text);
    }
    closing_ = true;
}

void PostingDialogDriver::tick()
{
    if (!closing_ && GetTickCount64() - start_ > kTimeoutMilliseconds)
    {
        fail(report_.dialogSeen ? "The Pellwick dialog did not close after \"Copy to Clipboard\""
                                : "No Pellwick dialog appeared");
    }
    HWND dialog = nullptr;
    for (HWND window : visibleThreadWindows())
    {
        if (isMessageBox(window))
        {
            // A message instead of, or over, the dialog: the run cannot go on as planned.
            if (std::find(closedBoxes_.begin(), closedBoxes_.end(), window) == closedBoxes_.end())
            {
                closedBoxes_.push_back(window);
                wchar_t text[1024] = {};
                GetDlgItemTextW(window, kMessageBoxTextId, text, static_cast<int>(std::size(text)));
                report_.messages.push_back(text);
                closing_ = true;
                PostMessageW(window, WM_COMMAND, IDOK, 0);
            }
        }
        else if (isPostingDialog(window))
        {
            dialog = window;
        }
    }
    if (dialog == nullptr)
    {
        return;
    }
    if (closing_)
    {
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    }
    else if (!report_.copyPressed && IsWindowEnabled(dialog))
    {
        useDialog(dialog);
    }
}

void PostingDialogDriver::useDialog(HWND dialog)
{
    report_.dialogSeen = true;
    const HWND header = Form::controlOf(dialog, frmMain(), frmMainControls::mmoHeader);
    const HWND footer = Form::controlOf(dialog, frmMain(), frmMainControls::mmoFooter);
    const HWND copy = copyButtonOf(dialog);
    if (header == nullptr || footer == nullptr || copy == nullptr)
    {
        fail(
            "The Pellwick dialog does not hold the boxes mmoHeader and mmoFooter and a \"Copy to Clipboard\" "
            "button");
        return;
    }
    report_.headerBefore = textOf(header);
    report_.footerBefore = textOf(footer);
    if (script_.header)
    {
        SendMessageW(header, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(script_.header->c_str()));
    }
    if (script_.footer)
    {
        SendMessageW(footer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(script_.footer->c_str()));
    }
    // A button in an inactive dialog may ignore BM_CLICK.
    SetActiveWindow(dialog);
    report_.copyPressed = true;
    PostMessageW(copy, BM_CLICK, 0, 0);
}

} // namespace pellwick::test_support
