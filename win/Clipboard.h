// The system clipboard: opened for one operation, closed by its owner object.
#pragma once

#include "win/GlobalText.h"
#include "win/UniqueHandle.h"

#include <windows.h>

#include <optional>
#include <string_view>
#include <utility>

namespace pellwick
{

// 8-bit text ready for the clipboard: its block, ended by one null, and a CF_LOCALE block with
// the locale whose ANSI code page the text is written in. Made before the clipboard is opened,
// so that nothing which can fail is left for the time it is held.
struct ClipboardText
{
    UniqueHglobal text;
    UniqueHglobal locale;
};

// Finishes `text` (GlobalText::finish) and makes the locale's block. Throws std::bad_alloc;
// nothing is touched then.
ClipboardText clipboardText(GlobalText text, LCID locale);

// The clipboard, open from creation to destruction.
class ScopedClipboard
{
  public:
    // Opens the clipboard for `owner`, which becomes its owner once it is emptied. Throws
    // Error("Cannot open clipboard") when another window holds it open.
    static ScopedClipboard open(HWND owner);
    // The same without the error: nothing when the clipboard cannot be opened.
    static std::optional<ScopedClipboard> tryOpen(HWND owner) noexcept;

    ScopedClipboard(const ScopedClipboard&) = delete;
    ScopedClipboard& operator=(const ScopedClipboard&) = delete;
    ScopedClipboard(ScopedClipboard&& other) noexcept : open_(std::exchange(other.open_, false))
    {
    }
    ScopedClipboard& operator=(ScopedClipboard&&) = delete;
    ~ScopedClipboard();

    // Removes every format. Throws Error("Cannot empty the clipboard: <the system's text>").
    void empty();
    // Places the text as CF_TEXT and its locale as CF_LOCALE: the system derives the other
    // text formats from the two. The clipboard takes the blocks over; a block it refuses is
    // freed, whatever was placed is removed again, and Error("Cannot put <what> on the
    // clipboard: <the system's text>") is thrown.
    void setText(ClipboardText text, std::string_view what);

  private:
    ScopedClipboard() noexcept = default;

    bool open_ = false;
};

} // namespace pellwick
