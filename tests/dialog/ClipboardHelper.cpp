// Another process at the clipboard, for the dialog's tests.
//
//   clipboard_helper.exe hold READY RELEASE   opens the clipboard, signals the named event
//                                             READY and keeps it open until RELEASE is set
//   clipboard_helper.exe read                 prints the available formats and the CF_TEXT
//                                             data: "formats: 1 13 ...", "text: <hex bytes up
//                                             to the first null>", "terminated" when a
//                                             null byte follows, and "size: <bytes of the
//                                             block>"
#include "testing/ClipboardAccess.h"
#include "win/Error.h"
#include "win/UniqueHandle.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

namespace
{

using pellwick::test_support::ClipboardAccess;

int hold(const char* readyName, const char* releaseName)
{
    const pellwick::UniqueKernelHandle ready(OpenEventA(EVENT_MODIFY_STATE, FALSE, readyName));
    const pellwick::UniqueKernelHandle release(OpenEventA(SYNCHRONIZE, FALSE, releaseName));
    if (!ready || !release)
    {
        return 2;
    }
    const ClipboardAccess clipboard;
    SetEvent(ready.get());
    WaitForSingleObject(release.get(), 60000);
    return 0;
}

int read()
{
    ClipboardAccess clipboard;
    std::printf("formats:");
    for (const UINT format : clipboard.formats())
    {
        std::printf(" %u", format);
    }
    std::printf("\n");
    if (const std::optional<std::string_view> block = clipboard.textBlock())
    {
        const std::string_view text = block->substr(0, block->find('\0'));
        std::printf("text: ");
        for (const char c : text)
        {
            std::printf("%02x", static_cast<unsigned char>(c));
        }
        std::printf("\n");
        if (text.size() < block->size())
        {
            std::printf("terminated\n");
        }
        std::printf("size: %lu\n", static_cast<unsigned long>(block->size()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        if (argc == 4 && std::strcmp(argv[1], "hold") == 0)
        {
            return hold(argv[2], argv[3]);
        }
        if (argc == 2 && std::strcmp(argv[1], "read") == 0)
        {
            return read();
        }
    }
    catch (const std::exception& error)
    {
        const std::string_view text = pellwick::exceptionText(error);
        std::fprintf(stderr, "clipboard_helper: %.*s\n", static_cast<int>(text.size()), text.data());
        return 2;
    }
    std::fprintf(stderr, "usage: clipboard_helper hold READY RELEASE | read\n");
    return 1;
}
