#include "win/Clipboard.h"

#include "win/Error.h"
#include "win/UniqueHandle.h"

#include <cstring>

namespace pellwick
{

ScopedClipboard ScopedClipboard::open(HWND owner)
{
    ScopedClipboard clipboard;
    if (!OpenClipboard(owner))
    {
        throw Error("Cannot open clipboard");
    }
    clipboard.open_ = true;
    return clipboard;
}

ScopedClipboard::~ScopedClipboard()
{
    if (open_)
    {
        CloseClipboard();
    }
}

void ScopedClipboard::empty()
{
    if (!EmptyClipboard())
    {
        throwLastError();
    }
}

void ScopedClipboard::setText(std::string_view text)
{
    UniqueHglobal memory(GlobalAlloc(GMEM_MOVEABLE, text.size() + 1));
    if (memory.get() == nullptr)
    {
        throwLastError();
    }
    void* bytes = GlobalLock(memory.get());
    if (bytes == nullptr)
    {
        throwLastError();
    }
    std::memcpy(bytes, text.data(), text.size());
    static_cast<char*>(bytes)[text.size()] = '\0';
    GlobalUnlock(memory.get());
    if (SetClipboardData(CF_TEXT, memory.get()) == nullptr)
    {
        throwLastError();
    }
    // The system owns the block now.
    memory.release();
}

} // namespace pellwick
