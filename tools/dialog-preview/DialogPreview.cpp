// Shows the posting dialog with sample header and footer, as the user sees it, for screenshots
// and a look at the layout. The host double stands in for Kelvadon with two sample discs, so
// "Copy to Clipboard" puts a real post on the clipboard.
//
//     dialog-preview.exe [--close-after MILLISECONDS]
//
// Once the dialog is up it prints its window's rectangle on the screen and, under Wine, the X
// window that shows it (0 elsewhere), "window: LEFT TOP RIGHT BOTTOM X_WINDOW", for a script
// that takes its picture.
// The user's stored header and footer are neither shown nor changed: the dialog's settings go
// to a scratch key that is deleted at the end.
#include "form/ErrorDisplay.h"
#include "posting/MainForm.h"
#include "testing/HostDouble.h"
#include "win/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr char kScratchParent[] = "Software\\Pellwick";
constexpr char kScratchKey[] = "Software\\Pellwick\\Dialog Preview";

constexpr char kHeader[] = "These are the discs I have for sale/trade:\r\n"
                           "All discs are in excellent condition, shipped in their original cases.\r\n";
constexpr char kFooter[] = "Prices include shipping within the country. PM me with offers or trades!";

HWND previewWindow = nullptr;

void CALLBACK closePreview(HWND, UINT, UINT_PTR timer, DWORD) noexcept
{
    KillTimer(nullptr, timer);
    PostMessageA(previewWindow, WM_CLOSE, 0, 0);
}

void CALLBACK reportShown(HWND, UINT, UINT_PTR timer, DWORD) noexcept
{
    KillTimer(nullptr, timer);
    RECT rect{};
    GetWindowRect(previewWindow, &rect);
    // Wine's X11 driver keeps the X window in this property.
    const auto xWindow = reinterpret_cast<std::uintptr_t>(GetPropA(previewWindow, "__wine_x11_whole_window"));
    std::printf("window: %ld %ld %ld %ld %llu\n", rect.left, rect.top, rect.right, rect.bottom,
                static_cast<unsigned long long>(xWindow));
    std::fflush(stdout);
}

// A scratch key standing in for HKEY_CURRENT_USER while the object lives. It goes with everything
// under it when the object does, however the preview ended, so that nothing is left behind.
class ScopedScratchUserKey
{
  public:
    ScopedScratchUserKey() noexcept
    {
        created_ = RegCreateKeyExA(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, key_.put(), nullptr) == ERROR_SUCCESS;
        overridden_ = created_ && RegOverridePredefKey(HKEY_CURRENT_USER, key_.get()) == ERROR_SUCCESS;
    }
    ScopedScratchUserKey(const ScopedScratchUserKey&) = delete;
    ScopedScratchUserKey& operator=(const ScopedScratchUserKey&) = delete;
    ~ScopedScratchUserKey()
    {
        // The real HKEY_CURRENT_USER back first: the scratch key is deleted from there.
        if (overridden_)
        {
            RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        }
        key_.reset();
        if (created_)
        {
            RegDeleteTreeA(HKEY_CURRENT_USER, kScratchKey);
            deleteIfEmpty(kScratchParent);
        }
    }

    // Whether HKEY_CURRENT_USER is the scratch key now.
    bool ready() const noexcept
    {
        return overridden_;
    }

  private:
    // The folder the scratch key was made in goes too when nothing else is in it.
    static void deleteIfEmpty(const char* path) noexcept
    {
        pellwick::UniqueHkey parent;
        DWORD subkeys = 1;
        DWORD values = 1;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, parent.put()) == ERROR_SUCCESS &&
            RegQueryInfoKeyA(parent.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            subkeys == 0 && values == 0)
        {
            parent.reset();
            RegDeleteKeyA(HKEY_CURRENT_USER, path);
        }
    }

    pellwick::UniqueHkey key_;
    bool created_ = false;
    bool overridden_ = false;
};

int run(int argc, char** argv)
{
    UINT closeAfter = 0;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--close-after") == 0)
        {
            closeAfter = static_cast<UINT>(std::strtoul(argv[i + 1], nullptr, 10));
        }
    }

    const ScopedScratchUserKey scratch;
    if (!scratch.ready())
    {
        std::fputs("dialog-preview: cannot set up the scratch registry key\n", stderr);
        return 1;
    }
    {
        auto host = pellwick::test_support::HostDouble::create();
        host->addProfile(L"025192051028", {.title = L"Heat",
                                           .aspectRatio = L"2.35",
                                           .releaseDate = 36404, // 1999-08-31
                                           .anamorphic = true,
                                           .regions = {true},
                                           .dvd = true});
        host->addProfile(L"883929004520", {.title = L"Alien",
                                           .titleSuffix = L"Director's Cut",
                                           .aspectRatio = L"2.40",
                                           .releaseDate = 39395, // 2007-11-09
                                           .widescreen = true,
                                           .regions = {true, true},
                                           .bluRay = true});
        pellwick::TfrmMain form;
        form.setHost(host);
        form.AddProfileId("025192051028");
        form.AddProfileId("883929004520");
        SetWindowTextA(form.mmoHeader, kHeader);
        SetWindowTextA(form.mmoFooter, kFooter);
        previewWindow = form.handle();
        SetTimer(nullptr, 0, 300, reportShown);
        if (closeAfter != 0)
        {
            SetTimer(nullptr, 0, closeAfter, closePreview);
        }
        form.showModal();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        return run(argc, argv);
    }
    catch (const std::exception& error)
    {
        pellwick::showException(error);
        return 1;
    }
}
