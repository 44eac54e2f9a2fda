#include "UiDriver.h"

#include <cstdlib>

namespace pellwick::tests
{

namespace
{

UiDriver* active = nullptr;
UiSeen seenNow;
bool copyInDialog = true;

int countButtons(HWND parent)
{
    int count = 0;
    for (HWND child = FindWindowExA(parent, nullptr, "Button", nullptr); child != nullptr;
         child = FindWindowExA(parent, child, "Button", nullptr))
    {
        ++count;
    }
    return count;
}

} // namespace

UiDriver::UiDriver(bool copy)
{
    seenNow = UiSeen{};
    copyInDialog = copy;
    active = this;
    // One window for the whole process: without a window manager Wine takes two seconds to
    // destroy a visible top-level window.
    static const HWND host =
        CreateWindowExA(0, "STATIC", "Stand-in host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                        nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    host_ = host;
    static const HWND hidden =
        CreateWindowExA(0, "STATIC", "Hidden host window", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                        nullptr, GetModuleHandleA(nullptr), nullptr);
    hidden_ = hidden;
    timer_ = SetTimer(nullptr, 0, 30, &UiDriver::tick);
}

UiDriver::~UiDriver()
{
    KillTimer(nullptr, timer_);
    active = nullptr;
}

const UiSeen& UiDriver::seen() const noexcept
{
    return seenNow;
}

HWND UiDriver::hostWindow() const noexcept
{
    return host_;
}

void CALLBACK UiDriver::tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (active == nullptr)
    {
        return;
    }
    HWND box = FindWindowA("#32770", "Error");
    if (box != nullptr && IsWindowVisible(box))
    {
        ++seenNow.errorBoxes;
        char text[512] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        seenNow.errorBoxText = text;
        seenNow.errorBoxButtons = countButtons(box);
        RECT rect;
        GetWindowRect(box, &rect);
        const int dx = (rect.left + rect.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2;
        const int dy = (rect.top + rect.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2;
        seenNow.errorBoxCentred = std::abs(dx) <= 2 && std::abs(dy) <= 2;
        seenNow.hostDisabledByBox = !IsWindowEnabled(active->host_);
        seenNow.hiddenDisabledByBox = !IsWindowEnabled(active->hidden_);
        seenNow.errorBoxTopmost = (GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        SendMessageA(box, WM_COMMAND, IDOK, 0);
        return;
    }
    HWND dialogBox = FindWindowA("#32770", "Pellwick");
    if (dialogBox != nullptr && IsWindowVisible(dialogBox))
    {
        ++seenNow.dialogErrorBoxes;
        seenNow.dialogErrorBoxTopmost = (GetWindowLongA(dialogBox, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        SendMessageA(dialogBox, WM_COMMAND, IDOK, 0);
        return;
    }
    HWND dialog = FindWindowA(nullptr, "Pellwick");
    if (dialog != nullptr && IsWindowVisible(dialog) && IsWindowEnabled(dialog))
    {
        ++seenNow.dialogs;
        seenNow.hostDisabledByDialog = !IsWindowEnabled(active->host_);
        seenNow.dialogTopmost = (GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        seenNow.dialogOwned = GetWindow(dialog, GW_OWNER) != nullptr;
        HWND copy = FindWindowExA(dialog, nullptr, "Button", "Copy to Clipboard");
        if (copyInDialog && copy != nullptr)
        {
            SendMessageA(copy, BM_CLICK, 0, 0);
        }
        else
        {
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }
}

} // namespace pellwick::tests
