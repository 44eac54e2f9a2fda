#include "win/Clipboard.h"

#include "win/Error.h"
#include "win/UniqueHandle.h"

#include <utility>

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

void ScopedClipboard::setText(GlobalText text)
{
    UniqueHglobal block = text.release();
    if (SetClipboardData(CF_TEXT, block.get()) == nullptr)
    {
        throwLastError();
    }
    // The system owns the block now.
    block.release();
}

} // namespace pellwick
