// Looks at and presses the buttons of a setup's window, as a user at the screen would, for the
// checks of the setup's pages.
//
//   setup-window wait TITLE TEXT   waits (60 s at most) until a shown window titled TITLE (NSIS
//                                  adds a page's subtitle to its title: TITLE begins it) shows
//                                  TEXT in one of its controls, then prints its rectangle
//                                  ("window: LEFT TOP RIGHT BOTTOM") and every shown control's
//                                  text, one a line ("ID TEXT"; a list's items each on a line
//                                  of their own with the list's ID)
//   setup-window press TITLE ID    waits (60 s at most) until a shown window titled TITLE has a
//                                  shown, enabled button with the control ID, and clicks it
//
// TITLE and TEXT are in the ANSI code page. A text's line breaks are printed as single blanks;
// the output is UTF-8. The setup's message
// boxes carry its title, and are told from its main window by their buttons' IDs (Yes is 6).
// Exit status: 0, or 1 when the window, text or button did not come within the bound.
#include "win/UniqueHandle.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr DWORD boundMs = 60000;
constexpr UINT replyMs = 5000;

std::wstring wide(const char* text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring result(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1)
    {
        MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), length);
    }
    return result;
}

// On one line, in UTF-8: each run of line breaks becomes one blank.
std::string printable(const std::wstring& text)
{
    std::wstring line;
    for (const wchar_t c : text)
    {
        if (c == L'\r' || c == L'\n')
        {
            if (line.empty() || line.back() != L' ')
            {
                line += L' ';
            }
        }
        else
        {
            line += c;
        }
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(length > 0 ? length - 1 : 0, '\0');
    if (length > 1)
    {
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, result.data(), length, nullptr, nullptr);
    }
    return result;
}

// A window's text, asked with a bound: the setup may be busy.
std::wstring textOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, replyMs, &length))
    {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_BLOCK,
                        replyMs, &copied);
    text.resize(copied);
    return text;
}

struct TitleSearch
{
    const std::wstring& title;
    std::vector<HWND> found;
};

BOOL CALLBACK addIfTitled(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<TitleSearch*>(parameter);
    if (IsWindowVisible(window) && textOf(window).starts_with(search.title))
    {
        search.found.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> shownWindowsTitled(const std::wstring& title)
{
    TitleSearch search{title, {}};
    EnumWindows(addIfTitled, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK addIfShown(HWND control, LPARAM parameter)
{
    if (IsWindowVisible(control))
    {
        reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(control);
    }
    return TRUE;
}

std::vector<HWND> shownControls(HWND window)
{
    std::vector<HWND> controls;
    EnumChildWindows(window, addIfShown, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

bool isList(HWND control)
{
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    return std::wstring(name) == WC_LISTVIEWW;
}

// Memory in another process, given back with VirtualFreeEx.
struct FreeInProcess
{
    HANDLE process = nullptr;
    void operator()(void* memory) const noexcept
    {
        VirtualFreeEx(process, memory, 0, MEM_RELEASE);
    }
};
using UniqueRemoteMemory = pellwick::UniqueHandle<void*, FreeInProcess>;

// The items of a list view in another process: its messages carry pointers, so the item and its
// text buffer are placed in that process's memory.
std::vector<std::wstring> listItems(HWND list)
{
    std::vector<std::wstring> items;
    DWORD processId = 0;
    GetWindowThreadProcessId(list, &processId);
    const pellwick::UniqueKernelHandle process(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process)
    {
        return items;
    }
    constexpr int capacity = 1024;
    const SIZE_T size = sizeof(LVITEMW) + capacity * sizeof(wchar_t);
    const UniqueRemoteMemory remote(VirtualAllocEx(process.get(), nullptr, size, MEM_COMMIT, PAGE_READWRITE),
                                    FreeInProcess{process.get()});
    if (!remote)
    {
        return items;
    }
    auto* remoteItem = static_cast<LVITEMW*>(remote.get());
    auto* remoteText = reinterpret_cast<wchar_t*>(remoteItem + 1);
    DWORD_PTR count = 0;
    SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_BLOCK, replyMs, &count);
    for (DWORD_PTR index = 0; index < count; ++index)
    {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.pszText = remoteText;
        item.cchTextMax = capacity;
        DWORD_PTR copied = 0;
        std::vector<wchar_t> text(capacity, L'\0');
        if (!WriteProcessMemory(process.get(), remoteItem, &item, sizeof item, nullptr) ||
            !SendMessageTimeoutW(list, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(remoteItem),
                                 SMTO_BLOCK, replyMs, &copied) ||
            !ReadProcessMemory(process.get(), remoteText, text.data(), capacity * sizeof(wchar_t), nullptr))
        {
            break;
        }
        items.emplace_back(text.data(), copied < capacity ? copied : capacity - 1);
    }
    return items;
}

// Runs `found` every 100 ms until it succeeds or the bound has passed.
template <class Found> bool waitFor(Found found)
{
    const DWORD start = GetTickCount();
    while (!found())
    {
        if (GetTickCount() - start > boundMs)
        {
            return false;
        }
        Sleep(100);
    }
    return true;
}

int waitForText(const std::wstring& title, const std::wstring& wanted)
{
    HWND shown = nullptr;
    const bool found = waitFor([&] {
        for (HWND window : shownWindowsTitled(title))
        {
            for (HWND control : shownControls(window))
            {
                if (textOf(control).find(wanted) != std::wstring::npos)
                {
                    shown = window;
                    return true;
                }
            }
        }
        return false;
    });
    if (!found)
    {
        std::fprintf(stderr, "setup-window: no window \"%s\" showing \"%s\" within %lu s\n",
                     printable(title).c_str(), printable(wanted).c_str(), boundMs / 1000);
        return 1;
    }
    RECT rect = {};
    GetWindowRect(shown, &rect);
    std::printf("window: %ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
    for (HWND control : shownControls(shown))
    {
        const int id = GetDlgCtrlID(control);
        if (isList(control))
        {
            for (const std::wstring& item : listItems(control))
            {
                std::printf("%d %s\n", id, printable(item).c_str());
            }
        }
        else
        {
            std::printf("%d %s\n", id, printable(textOf(control)).c_str());
        }
    }
    return 0;
}

int press(const std::wstring& title, int id)
{
    HWND window = nullptr;
    HWND button = nullptr;
    const bool found = waitFor([&] {
        for (HWND candidate : shownWindowsTitled(title))
        {
            HWND control = GetDlgItem(candidate, id);
            if (control && IsWindowVisible(control) && IsWindowEnabled(control))
            {
                window = candidate;
                button = control;
                return true;
            }
        }
        return false;
    });
    if (!found)
    {
        std::fprintf(stderr, "setup-window: no window \"%s\" with an enabled button %d within %lu s\n",
                     printable(title).c_str(), id, boundMs / 1000);
        return 1;
    }
    // Posted, as a click is: the button's work may show a message box of its own.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "wait")
    {
        return waitForText(wide(argv[2]), wide(argv[3]));
    }
    if (argc == 4 && std::string(argv[1]) == "press")
    {
        return press(wide(argv[2]), std::atoi(argv[3]));
    }
    std::fputs("Usage: setup-window wait TITLE TEXT | setup-window press TITLE ID\n", stderr);
    return 1;
}
