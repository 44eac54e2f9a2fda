#include "win/Clipboard.h"

#include "win/Error.h"

#include <new>
#include <string>
#include <utility>

namespace pellwick
{

ClipboardText clipboardText(GlobalText text, LCID locale)
{
    ClipboardText ready;
    ready.text = text.finish();
    ready.locale.reset(GlobalAlloc(GMEM_MOVEABLE, sizeof locale));
    if (!ready.locale)
    {
        throw std::bad_alloc();
    }
    void* data = GlobalLock(ready.locale.get());
    if (data == nullptr)
    {
        throw std::bad_alloc();
    }
    *static_cast<LCID*>(data) = locale;
    GlobalUnlock(ready.locale.get());
    return ready;
}

ScopedClipboard ScopedClipboard::open(HWND owner)
{
    std::optional<ScopedClipboard> clipboard = tryOpen(owner);
    if (!clipboard)
    {
        throw Error("Cannot open clipboard");
    }
    return std::move(*clipboard);
}

std::optional<ScopedClipboard> ScopedClipboard::tryOpen(HWND owner) noexcept
{
    if (!OpenClipboard(owner))
    {
        return std::nullopt;
    }
    ScopedClipboard clipboard;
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
        throwLastError("Cannot empty the clipboard");
    }
}

void ScopedClipboard::setText(ClipboardText text, std::string_view what)
{
    for (auto [format, block] : {std::pair{CF_TEXT, &text.text}, std::pair{CF_LOCALE, &text.locale}})
    {
        if (SetClipboardData(format, block->get()) == nullptr)
        {
            const DWORD error = GetLastError();
            // No half post: a text without its locale would be read in the keyboard's.
            EmptyClipboard();
            throwWin32Error(error, "Cannot put " + std::string(what) + " on the clipboard");
        }
        // The system owns the block now.
        block->release();
    }
}

} // namespace pellwick
