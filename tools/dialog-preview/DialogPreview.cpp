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
#include "posting/MainForm.h"
#include "testing/HostDouble.h"
#include "form/ErrorDisplay.h"
#include "win/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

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

    pellwick::UniqueHkey scratch;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, scratch.put(), nullptr) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CURRENT_USER, scratch.get()) != ERROR_SUCCESS)
    {
        std::fputs("dialog-preview: cannot set up the scratch registry key\n", stderr);
        return 1;
    }
    {
        auto host = pellwick::testing::HostDouble::create();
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
        form.ShowModal();
    }
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    scratch.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, kScratchKey);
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
