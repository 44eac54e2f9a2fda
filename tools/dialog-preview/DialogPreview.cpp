// Shows the posting dialog with sample header and footer, as the user sees it, for screenshots
// and a look at the layout. No host: the copy puts header and footer alone on the clipboard.
//
//     dialog-preview.exe [--close-after MILLISECONDS]
//
// The user's stored header and footer are neither shown nor changed: the dialog's settings go
// to a scratch key that is deleted at the end.
#include "posting/MainForm.h"
#include "win/ErrorDisplay.h"
#include "win/RegistryKey.h"

#include <windows.h>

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

void CALLBACK closePreview(HWND, UINT, UINT_PTR, DWORD) noexcept
{
    PostMessageA(previewWindow, WM_CLOSE, 0, 0);
}

int run(int argc, char **argv)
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
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        scratch.put(), nullptr) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CURRENT_USER, scratch.get()) != ERROR_SUCCESS)
    {
        std::fputs("dialog-preview: cannot set up the scratch registry key\n", stderr);
        return 1;
    }
    {
        pellwick::TfrmMain form;
        SetWindowTextA(form.mmoHeader, kHeader);
        SetWindowTextA(form.mmoFooter, kFooter);
        previewWindow = form.handle();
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

int main(int argc, char **argv)
{
    try
    {
        return run(argc, argv);
    }
    catch (const std::exception &error)
    {
        pellwick::showException(error);
        return 1;
    }
}
