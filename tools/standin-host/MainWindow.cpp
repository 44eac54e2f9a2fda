#include "tools/standin-host/MainWindow.h"

#include "testing/ClipboardAccess.h"
#include "tools/standin-host/Console.h"
#include "win/Error.h"
#include "win/Text.h"

namespace pellwick::standin
{

namespace
{

constexpr wchar_t kWindowClass[] = L"KelvadonStandinMain";

// For display: every line break, the post's lone CRs included, as CR LF.
std::wstring displayText(const std::string& post)
{
    std::wstring shown;
    const std::wstring wide = toWide(post);
    for (std::size_t i = 0; i < wide.size(); ++i)
    {
        if (wide[i] == L'\r')
        {
            shown += L"\r\n";
            if (i + 1 < wide.size() && wide[i + 1] == L'\n')
            {
                ++i;
            }
        }
        else if (wide[i] == L'\n')
        {
            shown += L"\r\n";
        }
        else
        {
            shown += wide[i];
        }
    }
    return shown;
}

void registerClass(WNDPROC windowProc)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kWindowClass, &windowClass))
    {
        return;
    }
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0)
    {
        throwLastError();
    }
}

} // namespace

void showAboutBox()
{
    MessageBoxW(
        GetActiveWindow(),
        L"Kelvadon stand-in host\n\nLoads the plug-ins of the category \"Quorbeck Software's Kelvadon "
        L"Plugins\" and serves them a collection of discs read from a JSON file.",
        L"About Kelvadon", MB_OK | MB_ICONINFORMATION);
}

MainWindow::MainWindow(PluginHost& host, HostMenu& menu, std::wstring output)
    : host_(host), menu_(menu), output_(std::move(output))
{
    registerClass(&MainWindow::windowProc);
    // windowProc keeps the window in window_ from WM_NCCREATE on.
    if (CreateWindowExW(0, kWindowClass, L"Kelvadon (stand-in host)", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 760, 520, nullptr, menu_.handle(), GetModuleHandleW(nullptr),
                        this) == nullptr)
    {
        throwLastError();
    }
    menu_.attachedToWindow();
    text_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                            0, 0, 0, 0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (text_ == nullptr)
    {
        throwLastError();
    }
    SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // Posts are appended as if typed, and typing stops at the default limit of 30,000
    // characters; 0 lifts it to the largest a multi-line edit control holds.
    SendMessageW(text_, EM_SETLIMITTEXT, 0, 0);
    RECT client{};
    GetClientRect(window_, &client);
    MoveWindow(text_, 0, 0, client.right, client.bottom, FALSE);
}

MainWindow::~MainWindow()
{
    if (window_ != nullptr)
    {
        DestroyWindow(window_);
    }
}

void MainWindow::run(const std::wstring& text)
{
    SetWindowTextW(text_, text.c_str());
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE)
    {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
    {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    try
    {
        return self->handle(window, message, wParam, lParam);
    }
    catch (const Error& e)
    {
        self->report(e.message());
    }
    catch (...)
    {
        self->report("Unexpected failure");
    }
    return 0;
}

LRESULT MainWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_SIZE:
        MoveWindow(text_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_COMMAND:
        if (lParam == 0)
        {
            runCommand(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        text_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void MainWindow::runCommand(UINT command)
{
    if (const PluginMenuItem* item = menu_.pluginItem(command))
    {
        runPluginItem(*item);
    }
    else if (command == kCommandAbout)
    {
        showAboutBox();
    }
    else if (command == kCommandExit && window_ != nullptr)
    {
        DestroyWindow(window_);
    }
}

void MainWindow::runPluginItem(const PluginMenuItem& item)
{
    const DWORD before = GetClipboardSequenceNumber();
    try
    {
        host_.chooseMenuItem(item.plugin, item.itemId);
    }
    catch (const Error& e)
    {
        report(e.message());
        return;
    }
    const std::optional<std::string> post =
        GetClipboardSequenceNumber() == before ? std::nullopt : test_support::readClipboardText();
    if (!post)
    {
        append(L"Nothing was copied to the clipboard.");
        return;
    }
    append(L"Copied to the clipboard (" + std::to_wstring(post->size()) + L" bytes):\r\n\r\n" +
           displayText(*post));
    try
    {
        writeBytes(*post, output_);
    }
    catch (const Error& e)
    {
        report(e.message());
    }
}

void MainWindow::append(const std::wstring& text)
{
    const std::wstring separator = L"\r\n\r\n----------------------------------------\r\n";
    const auto length = static_cast<WPARAM>(GetWindowTextLengthW(text_));
    SendMessageW(text_, EM_SETSEL, length, static_cast<LPARAM>(length));
    SendMessageW(text_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>((separator + text).c_str()));
}

void MainWindow::report(const std::string& failure)
{
    failures_.push_back(failure);
    sayAnsi(failure);
    MessageBoxW(window_, toWide(failure).c_str(), L"Kelvadon", MB_OK | MB_ICONSTOP);
}

} // namespace pellwick::standin
