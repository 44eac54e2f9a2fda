// The posting command as the user lives it, through Pellwick.dll and its COM surface: from
// HandleEvent to the dialog shown, and from the click on "Copy to Clipboard" to the clipboard
// set and the dialog gone (HandleEvent returning). The host is the in-memory host double, so
// what is measured is the plug-in, the system's windows and the clipboard.
//
// The click is posted to the dialog the moment it is shown, from a hook on the thread's window
// procedure calls (WM_SHOWWINDOW), as a button posts its BN_CLICKED. Header and footer stored
// for the user are put back afterwards. See bench/README.md.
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
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;
using pellwick::test_support::ClipboardAccess;
using pellwick::test_support::HostDouble;

namespace
{

constexpr CLSID kClsid = {0x1FFB8E4F, 0xA941, 0x4008, {0x82, 0x6D, 0xA6, 0x93, 0x20, 0x19, 0xD9, 0xE6}};
constexpr char kSettingsKey[] = "Software\\Quorbeck Software\\Kelvadon\\Plugins\\Pellwick";

using pellwick::bench::seconds;

// When the dialog was shown and the click posted, set by the hook.
double g_shown = 0;

LRESULT CALLBACK afterWindowProc(int code, WPARAM wParam, LPARAM lParam) noexcept
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_SHOWWINDOW && call->wParam != FALSE && g_shown == 0)
    {
        const HWND button = pellwick::test_support::isPostingDialog(call->hwnd)
                                ? pellwick::test_support::copyButtonOf(call->hwnd)
                                : nullptr;
        if (button != nullptr)
        {
            g_shown = seconds();
            PostMessageA(call->hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The user's stored header and footer, put back when the benchmark ends.
class SavedSettings
{
  public:
    SavedSettings()
    {
        for (int i = 0; i < 2; ++i)
        {
            values_[i] = read(kNames[i]);
        }
    }
    SavedSettings(const SavedSettings&) = delete;
    SavedSettings& operator=(const SavedSettings&) = delete;
    ~SavedSettings()
    {
        pellwick::UniqueHkey key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                            nullptr) != ERROR_SUCCESS)
        {
            return;
        }
        for (int i = 0; i < 2; ++i)
        {
            if (values_[i])
            {
                RegSetValueExA(key.get(), kNames[i], 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(values_[i]->c_str()),
                               static_cast<DWORD>(values_[i]->size() + 1));
            }
            else
            {
                RegDeleteValueA(key.get(), kNames[i]);
            }
        }
    }

  private:
    static constexpr const char* kNames[2] = {"Header", "Footer"};

    static std::optional<std::string> read(const char* name)
    {
        DWORD size = 0;
        if (RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS)
        {
            return std::nullopt;
        }
        std::string text(size, '\0');
        if (RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
            ERROR_SUCCESS)
        {
            return std::nullopt;
        }
        text.resize(size > 0 ? size - 1 : 0);
        return text;
    }

    std::optional<std::string> values_[2];
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int run(const char* dllPath)
{
    pellwick::UniqueModule module(LoadLibraryA(dllPath));
    if (!module)
    {
        std::fprintf(stderr, "cannot load %s\n", dllPath);
        return 1;
    }
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto getClassObject = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    ComPtr<IKelvadonPlugin> plugin;
    if (getClassObject == nullptr || FAILED(getClassObject(kClsid, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin))))
    {
        std::fprintf(stderr, "no plug-in object\n");
        return 1;
    }
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, afterWindowProc, nullptr, GetCurrentThreadId());
    if (hook == nullptr)
    {
        std::fprintf(stderr, "no hook\n");
        return 1;
    }
    const SavedSettings saved;

    std::printf("%9s  %15s  %16s  %9s\n", "flagged", "HandleEvent to", "click to copied", "post");
    std::printf("%9s  %15s  %16s  %9s\n", "IDs", "dialog shown ms", "and closed ms", "MiB");
    for (const size_t count : {size_t{10}, size_t{1000}, size_t{100000}})
    {
        auto host = HostDouble::create();
        host->setRecording(false);
        std::vector<std::wstring> ids;
        for (size_t i = 0; i < count; ++i)
        {
            ids.push_back(L"0" + std::to_wstring(7'000'000'000'000ULL + i * 7919));
            host->addProfile(ids.back(), {.title = L"The Third Man " + std::to_wstring(i),
                                          .titleSuffix = i % 3 == 0 ? L"Special Edition" : L"",
                                          .aspectRatio = L"1.33",
                                          .releaseDate = 30000.0 + static_cast<double>(i % 15000),
                                          .fullFrame = true,
                                          .regions = {true, i % 2 == 0},
                                          .dvd = true});
        }
        host->setFlaggedIds(ids);
        if (FAILED(plugin->Load(host.Get())))
        {
            std::fprintf(stderr, "Load failed\n");
            return 1;
        }
        const int rounds = count >= 100000 ? 3 : count >= 1000 ? 9 : 21;
        std::vector<double> toShown, toClosed;
        size_t postBytes = 0;
        for (int round = 0; round < rounds; ++round)
        {
            ClipboardAccess().empty();
            pellwick::UniqueVariant item;
            item.get().vt = VT_I4;
            item.get().lVal = 1;
            g_shown = 0;
            const double start = seconds();
            const HRESULT hr = plugin->HandleEvent(pellwick::host::kMenuEvent, item.get());
            const double end = seconds();
            if (FAILED(hr) || g_shown == 0)
            {
                std::fprintf(stderr, "HandleEvent: 0x%08lx\n", static_cast<unsigned long>(hr));
                return 1;
            }
            toShown.push_back((g_shown - start) * 1e3);
            toClosed.push_back((end - g_shown) * 1e3);
            ClipboardAccess clipboard;
            if (const auto text = clipboard.textBlock())
            {
                postBytes = text->size();
            }
            clipboard.empty();
        }
        plugin->Unload();
        std::printf("%9zu  %15.2f  %16.2f  %9.2f\n", count, median(toShown), median(toClosed),
                    static_cast<double>(postBytes) / (1024.0 * 1024.0));
        std::fflush(stdout);
    }
    UnhookWindowsHookEx(hook);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: end_to_end_bench PELLWICK.DLL\n");
        return 2;
    }
    const pellwick::ScopedCoInitialize com(pellwick::ScopedCoInitialize::OnFailure::tolerate);
    if (FAILED(com.result()))
    {
        return 1;
    }
    int result = 1;
    try
    {
        result = run(argv[1]);
    }
    catch (const pellwick::Error& e)
    {
        std::fprintf(stderr, "%s\n", e.message().c_str());
    }
    return result;
}
