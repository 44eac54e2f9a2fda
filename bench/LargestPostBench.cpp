// The largest post a 32-bit host's address space lets through Pellwick.dll: the posting command
// with more and more flagged profiles, and with a longer and longer header typed into the
// dialog. Each run ends on the clipboard or with the out-of-memory message; then the clipboard
// must hold either the post or what it held before, the dialog must close normally, and a
// one-profile post must work. See bench/README.md.
#include "bench/Seconds.h"
#include "host/PluginInterface.h"
#include "testing/ClipboardAccess.h"
#include "testing/HostDouble.h"
#include "testing/PostingDialogDriver.h"
#include "win/Error.h"
#include "win/ScopedCoInitialize.h"
#include "win/UniqueHandle.h"
#include "win/UniqueVariant.h"

#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;
using pellwick::test_support::HostDouble;

namespace
{

constexpr CLSID kClsid = {0x1FFB8E4F, 0xA941, 0x4008, {0x82, 0x6D, 0xA6, 0x93, 0x20, 0x19, 0xD9, 0xE6}};
constexpr char kSettingsKey[] = "Software\\Quorbeck Software\\Kelvadon\\Plugins\\Pellwick";
constexpr char kBefore[] = "before";
constexpr std::size_t kHeaderBytes = 8u << 20;

// What the driver did and saw during one command.
struct Seen
{
    std::size_t headerBytes = 0; // typed into the header memo before the click
    bool clicked = false;
    std::string errorText; // the error box's, if one came
    bool closedAfterError = false;
};
Seen seen;

// Drives the dialog from a thread timer, as a user would: types the header, clicks "Copy to
// Clipboard", answers an error box with OK and then closes the dialog, which must still work.
void CALLBACK drive(HWND, UINT, UINT_PTR, DWORD)
{
    // The error display's box, a dialog-class window with the plug-in's caption.
    if (HWND box = FindWindowA("#32770", "Pellwick"); box != nullptr && IsWindowVisible(box))
    {
        char text[512] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        seen.errorText = text;
        SendMessageA(box, WM_COMMAND, IDOK, 0);
        return;
    }
    HWND dialog = FindWindowW(pellwick::test_support::kPostingDialogClass, nullptr);
    if (dialog == nullptr || !IsWindowVisible(dialog) || !IsWindowEnabled(dialog))
    {
        return;
    }
    if (!seen.clicked)
    {
        if (seen.headerBytes > 0)
        {
            // The header memo is the first edit control.
            HWND header = FindWindowExA(dialog, nullptr, "Edit", nullptr);
            // Lines of 78 characters, as a header is written: one line of that length would
            // time Wine's line wrapping, which grows with the square of the line's length.
            std::string text(seen.headerBytes, 'h');
            for (std::size_t end = 78; end + 1 < text.size(); end += 80)
            {
                text[end] = '\r';
                text[end + 1] = '\n';
            }
            if (header == nullptr || !SetWindowTextA(header, text.c_str()))
            {
                seen.errorText = "(the memo did not take the header)";
            }
        }
        seen.clicked = true;
        if (HWND copy = pellwick::test_support::copyButtonOf(dialog))
        {
            SendMessageA(copy, BM_CLICK, 0, 0);
        }
        return;
    }
    // Still open after the click: the copy failed, and the dialog must close as ever.
    seen.closedAfterError = true;
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The clipboard's text size with its null, and whether it is still kBefore.
struct ClipboardSeen
{
    std::size_t bytes = 0;
    bool before = false;
};
ClipboardSeen clipboard()
{
    ClipboardSeen result;
    try
    {
        pellwick::test_support::ClipboardAccess reader;
        if (const auto text = reader.textBlock())
        {
            result.bytes = text->size();
            result.before = reader.text() == std::string_view(kBefore);
        }
    }
    catch (const pellwick::Error&)
    {
        // Not open or not readable: nothing seen, as when the clipboard holds no text.
    }
    return result;
}

std::size_t heapBytesInUse()
{
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    std::size_t bytes = 0;
    for (DWORD i = 0; i < count && i < 64; ++i)
    {
        PROCESS_HEAP_ENTRY entry{};
        if (HeapLock(heaps[i]))
        {
            while (HeapWalk(heaps[i], &entry))
            {
                bytes += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0 ? entry.cbData : 0;
            }
            HeapUnlock(heaps[i]);
        }
    }
    return bytes;
}

double mib(std::size_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// One command with `profiles` flagged profiles and a header of `headerBytes`; prints its line.
bool runOnce(IKelvadonPlugin& plugin, std::size_t profiles, std::size_t headerBytes)
{
    std::size_t postBytes = 0;
    double seconds = 0;
    Seen command;
    ClipboardSeen after;
    {
        auto host = HostDouble::create();
        host->setRecording(false);
        std::vector<std::wstring> ids;
        ids.reserve(profiles);
        for (std::size_t i = 0; i < profiles; ++i)
        {
            ids.push_back(std::to_wstring(7'000'000'000'000ULL + i));
            host->addProfile(ids.back(), {.title = L"The Third Man",
                                          .aspectRatio = L"1.33",
                                          .releaseDate = 30000.0,
                                          .regions = {true},
                                          .dvd = true});
        }
        host->setFlaggedIds(ids);
        ids.clear();
        ids.shrink_to_fit();
        if (FAILED(plugin.Load(host.Get())))
        {
            return false;
        }
        pellwick::test_support::setClipboardText(kBefore);
        seen = Seen{};
        seen.headerBytes = headerBytes;
        pellwick::UniqueVariant item;
        item.get().vt = VT_I4;
        item.get().lVal = 1;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, &drive);
        const double start = pellwick::bench::seconds();
        const HRESULT result = plugin.HandleEvent(pellwick::host::kMenuEvent, item.get());
        seconds = pellwick::bench::seconds() - start;
        KillTimer(nullptr, timer);
        command = seen;
        after = clipboard();
        postBytes = after.before ? 0 : after.bytes;
        plugin.Unload();
        if (FAILED(result))
        {
            std::printf("HandleEvent: 0x%08lx\n", static_cast<unsigned long>(result));
        }
    }
    // A header that long is stored at close; it is not kept.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "Header");
    const char* outcome = postBytes > 0 ? "posted" : command.errorText.empty() ? "NOTHING" : "refused";
    std::printf("%9zu  %9.1f  %9.1f  %-8s  %-9s  %-6s  %s\n", profiles, mib(headerBytes), mib(postBytes),
                outcome, after.before || postBytes > 0 ? "kept/set" : "LOST",
                command.closedAfterError ? "closed" : "-", command.errorText.c_str());
    std::printf("%*s(%.1f s)\n", 11, "", seconds);
    std::fflush(stdout);
    return true;
}

int run(const char* dllPath, std::size_t headerBytes)
{
    pellwick::UniqueModule module(LoadLibraryA(dllPath));
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto getClassObject = module ? reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(
                                             GetProcAddress(module.get(), "DllGetClassObject")))
                                       : nullptr;
    ComPtr<IClassFactory> factory;
    ComPtr<IKelvadonPlugin> plugin;
    if (getClassObject == nullptr || FAILED(getClassObject(kClsid, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin))))
    {
        std::fprintf(stderr, "cannot load the plug-in from %s\n", dllPath);
        return 1;
    }
    std::printf("%9s  %9s  %9s  %-8s  %-9s  %-6s  %s\n", "profiles", "header", "post", "outcome", "clipboard",
                "dialog", "message");
    std::printf("%9s  %9s  %9s\n", "", "MiB", "MiB");
    struct Size
    {
        std::size_t profiles;
        std::size_t headerBytes;
    };
    // Header rows: {1, bytes}. The header comes in lines of 80 bytes: Wine's edit control takes
    // 8 MiB of them in seconds, but lays out one long line in a time that grows with the square
    // of its length (64 KiB in 20 s; 8 MiB ran over 11 minutes). The row's point is the post
    // path, not Wine's layout.
    const Size sizes[] = {{250'000, 0},   {500'000, 0},     {1'000'000, 0},
                          {2'000'000, 0}, {1, headerBytes}, {1, 0}};
    // The user's stored header and footer, put back at the end: the runs store theirs.
    std::optional<std::string> stored[2];
    const char* const names[2] = {"Header", "Footer"};
    for (int i = 0; i < 2; ++i)
    {
        DWORD bytes = 0;
        if (RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, names[i], RRF_RT_REG_SZ, nullptr, nullptr,
                         &bytes) == ERROR_SUCCESS)
        {
            std::string text(bytes, '\0');
            if (RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, names[i], RRF_RT_REG_SZ, nullptr, text.data(),
                             &bytes) == ERROR_SUCCESS)
            {
                text.resize(bytes > 0 ? bytes - 1 : 0);
                stored[i] = text;
            }
        }
    }
    const std::size_t heapBefore = heapBytesInUse();
    for (const Size& size : sizes)
    {
        if (!runOnce(*plugin.Get(), size.profiles, size.headerBytes))
        {
            return 1;
        }
    }
    std::printf("heap in use after the runs, against before them: %+.2f MiB\n",
                mib(heapBytesInUse()) - mib(heapBefore));
    for (int i = 0; i < 2; ++i)
    {
        if (stored[i])
        {
            RegSetKeyValueA(HKEY_CURRENT_USER, kSettingsKey, names[i], REG_SZ, stored[i]->c_str(),
                            static_cast<DWORD>(stored[i]->size() + 1));
        }
        else
        {
            RegDeleteKeyValueA(HKEY_CURRENT_USER, kSettingsKey, names[i]);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The header row's size in bytes, when given.
    const std::size_t headerBytes = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : kHeaderBytes;
    if (argc < 2 || argc > 3 || headerBytes == 0)
    {
        std::fprintf(stderr, "usage: largest_post_bench PELLWICK.DLL [HEADER_BYTES]\n");
        return 2;
    }
    const pellwick::ScopedCoInitialize com(pellwick::ScopedCoInitialize::OnFailure::tolerate);
    if (FAILED(com.result()))
    {
        return 1;
    }
    return run(argv[1], headerBytes);
}
