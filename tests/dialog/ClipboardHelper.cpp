// Another process at the clipboard, for the dialog's tests.
//
//   clipboard_helper.exe hold READY RELEASE   opens the clipboard, signals the named event
//                                             READY and keeps it open until RELEASE is set
//   clipboard_helper.exe read                 prints the available formats and the CF_TEXT
//                                             data: "formats: 1 13 ...", "text: <hex bytes up
//                                             to the first null>", "terminated" when a
//                                             null byte follows, and "size: <bytes of the
//                                             block>"
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace
{

bool openClipboard()
{
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        if (OpenClipboard(nullptr))
        {
            return true;
        }
        Sleep(10);
    }
    return false;
}

int hold(const char* readyName, const char* releaseName)
{
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyName);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, releaseName);
    if (ready == nullptr || release == nullptr || !openClipboard())
    {
        return 2;
    }
    SetEvent(ready);
    WaitForSingleObject(release, 60000);
    CloseClipboard();
    return 0;
}

int read()
{
    if (!openClipboard())
    {
        return 2;
    }
    std::printf("formats:");
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
    {
        std::printf(" %u", format);
    }
    std::printf("\n");
    if (HANDLE data = GetClipboardData(CF_TEXT))
    {
        const SIZE_T size = GlobalSize(data);
        if (const auto* bytes = static_cast<const unsigned char*>(GlobalLock(data)))
        {
            SIZE_T length = 0;
            while (length < size && bytes[length] != 0)
            {
                ++length;
            }
            std::printf("text: ");
            for (SIZE_T i = 0; i < length; ++i)
            {
                std::printf("%02x", bytes[i]);
            }
            std::printf("\n");
            if (length < size)
            {
                std::printf("terminated\n");
            }
            std::printf("size: %lu\n", static_cast<unsigned long>(size));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0)
    {
        return hold(argv[2], argv[3]);
    }
    if (argc == 2 && std::strcmp(argv[1], "read") == 0)
    {
        return read();
    }
    std::fprintf(stderr, "usage: clipboard_helper hold READY RELEASE | read\n");
    return 1;
}
