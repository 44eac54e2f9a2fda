#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pellwick::tests
{

void DialogTest::SetUp()
{
    deleteSettings();
    host = test_support::HostDouble::create();
}

void DialogTest::TearDown()
{
    deleteSettings();
}

void deleteSettings()
{
    const LONG result = RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << result;
}

void writeSettingsValue(const char* name, DWORD type, const std::string& bytes)
{
    UniqueHkey key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())));
}

std::optional<StoredValue> readSettingsValue(const char* name)
{
    UniqueHkey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
        ERROR_SUCCESS)
    {
        return std::nullopt;
    }
    bytes.resize(size);
    return StoredValue{type, bytes};
}

std::optional<std::wstring> readWideSettingsValue(const wchar_t* name)
{
    UniqueHkey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    {
        return std::nullopt;
    }
    std::wstring bytes(size / sizeof(wchar_t), L'\0');
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
        ERROR_SUCCESS)
    {
        return std::nullopt;
    }
    bytes.resize(size / sizeof(wchar_t));
    return bytes;
}

std::string sz(const std::string& text)
{
    return text + std::string(1, '\0');
}

namespace
{

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

} // namespace

ClipboardContents readClipboardFromOtherProcess()
{
    const ProcessResult result = runHelper("clipboard_helper.exe", "read");
    EXPECT_EQ(0u, result.exitCode) << result.output;
    ClipboardContents contents;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line.rfind("formats:", 0) == 0)
        {
            std::istringstream numbers(line.substr(8));
            UINT format;
            while (numbers >> format)
            {
                contents.formats.push_back(format);
            }
        }
        else if (line.rfind("text:", 0) == 0)
        {
            contents.text = fromHex(line.substr(line.find_first_not_of(" ", 5)));
        }
        else if (line == "terminated")
        {
            contents.terminated = true;
        }
        else if (line.rfind("size:", 0) == 0)
        {
            contents.blockSize = std::stoul(line.substr(5));
        }
    }
    return contents;
}

ClipboardHolder::ClipboardHolder()
{
    const std::string suffix = std::to_string(GetCurrentProcessId());
    const std::string readyName = "PellwickTest.ClipboardHeld." + suffix;
    const std::string releaseName = "PellwickTest.ClipboardRelease." + suffix;
    const UniqueKernelHandle ready(CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
    release_.reset(CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str()));
    std::string commandLine =
        "\"" + helperPath("clipboard_helper.exe") + "\" hold " + readyName + " " + releaseName;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    {
        throw std::runtime_error("cannot start clipboard_helper.exe");
    }
    const UniqueKernelHandle thread(process.hThread);
    process_.reset(process.hProcess);
    const DWORD waited = WaitForSingleObject(ready.get(), 10000);
    if (waited != WAIT_OBJECT_0)
    {
        throw std::runtime_error("clipboard_helper.exe did not open the clipboard");
    }
}

ClipboardHolder::~ClipboardHolder()
{
    SetEvent(release_.get());
    WaitForSingleObject(process_.get(), 10000);
}

bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition())
    {
        if (GetTickCount64() > end)
        {
            return false;
        }
        Sleep(10);
    }
    return true;
}

std::string windowText(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), length + 1)));
    return text;
}

std::wstring wideWindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

namespace
{

struct BoxSearch
{
    HWND found;
};

BOOL CALLBACK findBox(HWND window, LPARAM parameter) noexcept
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::strcmp(className, "#32770") == 0 && IsWindowVisible(window))
    {
        reinterpret_cast<BoxSearch*>(parameter)->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK findStopIcon(HWND child, LPARAM parameter) noexcept
{
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)) == LoadIcon(nullptr, IDI_HAND))
    {
        *reinterpret_cast<bool*>(parameter) = true;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND findMessageBox(DWORD threadId)
{
    BoxSearch search{nullptr};
    EnumThreadWindows(threadId, findBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

MessageBoxWatcher::MessageBoxWatcher(DWORD threadId) : threadId_(threadId), thread_([this] { watch(); })
{
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    stop_ = true;
    thread_.join();
}

void MessageBoxWatcher::watch()
{
    while (!stop_)
    {
        HWND box = paused_ ? nullptr : findMessageBox(threadId_);
        if (box == nullptr)
        {
            Sleep(10);
            continue;
        }
        MessageBoxSeen seen;
        seen.caption = windowText(box);
        seen.text = windowText(GetDlgItem(box, 0xFFFF));
        EnumChildWindows(box, findStopIcon, reinterpret_cast<LPARAM>(&seen.stopIcon));
        seen.owner = GetWindow(box, GW_OWNER);
        {
            std::lock_guard lock(mutex_);
            boxes_.push_back(seen);
        }
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        waitUntil([box] { return !IsWindow(box) || !IsWindowVisible(box); });
    }
}

std::vector<MessageBoxSeen> MessageBoxWatcher::boxes() const
{
    std::lock_guard lock(mutex_);
    return boxes_;
}

bool MessageBoxWatcher::waitForBoxes(size_t count, DWORD timeoutMs) const
{
    return waitUntil([&] { return boxes().size() >= count; }, timeoutMs);
}

void MessageBoxWatcher::setPaused(bool paused) noexcept
{
    paused_ = paused;
}

int showModalDriven(TfrmMain& form, const std::function<void()>& steps)
{
    HWND window = form.handle();
    pellwick::tests::ScopedThread driver([&] {
        if (!waitUntil([window] { return IsWindowVisible(window) != FALSE; }))
        {
            ADD_FAILURE() << "the dialog was not shown";
        }
        else
        {
            steps();
        }
        // Ends the modal loop whatever the steps did.
        if (IsWindowVisible(window))
        {
            PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    });
    const int result = form.showModal();
    driver.join();
    return result;
}

void postClick(HWND button)
{
    PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void sendClick(HWND button)
{
    SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

HWND focusOf(DWORD threadId)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

namespace
{

void sendKey(WORD virtualKey, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

// X's name of a key, for xdotool.
std::string xKeyName(WORD virtualKey)
{
    switch (virtualKey)
    {
    case VK_TAB:
        return "Tab";
    case VK_RETURN:
        return "Return";
    case VK_ESCAPE:
        return "Escape";
    case VK_SHIFT:
        return "shift";
    default:
        break;
    }
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
    {
        return std::string(1, static_cast<char>(virtualKey >= 'A' ? virtualKey - 'A' + 'a' : virtualKey));
    }
    ADD_FAILURE() << "no X name for the key " << virtualKey;
    return {};
}

// Leaves the key for tests/dialog/KeysFromX.sh in `file` and waits until it has typed it. With
// the key goes the X window that Wine keeps for the foreground window: the X server delivers
// the key to its own input focus, which Wine moves there only after the Win32 focus has moved,
// so the script waits for the X focus to be on that window before it types.
void pressXKey(const std::string& file, const std::string& keys)
{
    const HWND foreground = GetForegroundWindow();
    ASSERT_NE(nullptr, foreground) << "no foreground window to type " << keys << " into";
    const auto xWindow = reinterpret_cast<std::uintptr_t>(GetPropA(foreground, "__wine_x11_whole_window"));
    ASSERT_NE(0u, xWindow) << "the foreground window \"" << windowText(foreground) << "\" has no X window";
    const std::string next = file + ".next";
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out << xWindow << ' ' << keys;
        ASSERT_TRUE(out.good()) << next;
    }
    ASSERT_TRUE(MoveFileExA(next.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(waitUntil([&] { return GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES; }, 15000))
        << "KeysFromX.sh did not type " << keys;
}

} // namespace

void pressKey(WORD virtualKey, bool shift, bool control)
{
    if (const auto file = environmentVariable("PELLWICK_X_KEYS"))
    {
        pressXKey(*file,
                  std::string(control ? "ctrl+" : "") + (shift ? "shift+" : "") + xKeyName(virtualKey));
        return;
    }
    for (const auto& [modifier, down] : {std::pair{VK_CONTROL, control}, std::pair{VK_SHIFT, shift}})
    {
        if (down)
        {
            sendKey(static_cast<WORD>(modifier), false);
        }
    }
    sendKey(virtualKey, false);
    sendKey(virtualKey, true);
    for (const auto& [modifier, down] : {std::pair{VK_SHIFT, shift}, std::pair{VK_CONTROL, control}})
    {
        if (down)
        {
            sendKey(static_cast<WORD>(modifier), true);
        }
    }
}

void typeText(const std::string& text)
{
    for (char c : text)
    {
        const SHORT key = VkKeyScanA(c);
        pressKey(static_cast<WORD>(LOBYTE(key)), (HIBYTE(key) & 1) != 0);
    }
}

void pressCharacter(wchar_t character)
{
    if (const auto file = environmentVariable("PELLWICK_X_KEYS"))
    {
        char keysym[16];
        std::snprintf(keysym, sizeof keysym, "U%04X", static_cast<unsigned>(character));
        pressXKey(*file, keysym);
        return;
    }
    INPUT inputs[2] = {};
    for (INPUT& input : inputs)
    {
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = character;
        input.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof inputs[0]);
}

HWND createTopLevelWindow(const char* caption, bool visible, bool enabled)
{
    HWND window = CreateWindowExA(0, "STATIC", caption, WS_OVERLAPPEDWINDOW | (enabled ? 0 : WS_DISABLED), 10,
                                  10, 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (visible)
    {
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    return window;
}

std::string helperPath(const std::string& program)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory(path, length);
    directory.resize(directory.find_last_of("\\/") + 1);
    return directory + program;
}

ProcessResult runHelper(const std::string& program, const std::string& arguments)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueKernelHandle readEnd;
    UniqueKernelHandle writeEnd;
    if (!CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0))
    {
        throw std::runtime_error("CreatePipe failed");
    }
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    std::string commandLine = "\"" + helperPath(program) + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    // Only the helper writes from now on: its exit ends the reads below.
    writeEnd.reset();
    if (!started)
    {
        throw std::runtime_error("cannot start " + program);
    }
    const UniqueKernelHandle thread(process.hThread);
    const UniqueKernelHandle child(process.hProcess);
    ProcessResult result{1, {}};
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
    {
        result.output.append(buffer, read);
    }
    readEnd.reset();
    WaitForSingleObject(child.get(), 10000);
    GetExitCodeProcess(child.get(), &result.exitCode);
    return result;
}

std::optional<std::string> environmentVariable(const char* name)
{
    // Through Win32 rather than std::getenv, which MSVC deprecates.
    std::string value(64, '\0');
    for (;;)
    {
        SetLastError(ERROR_SUCCESS); // an empty value also gives 0, without an error
        const DWORD length = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0)
        {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < value.size())
        {
            value.resize(length);
            return value;
        }
        value.resize(length); // the size needed, its terminating null included
    }
}

} // namespace pellwick::tests
