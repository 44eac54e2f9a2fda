// The clipboard as tests, tools and benchmarks use it: read what a plug-in left there, put text
// there for the plug-in to replace, or hold it open while the plug-in tries to copy. Opened,
// emptied and closed through the product's own ScopedClipboard.
#pragma once

#include "win/Clipboard.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellwick::test_support
{

// The clipboard, open for no window from creation to destruction.
class ClipboardAccess
{
  public:
    // Another program may hold the clipboard for a moment: a bounded number of tries. Throws
    // Error("Cannot open clipboard") when it stays held.
    ClipboardAccess();
    ClipboardAccess(const ClipboardAccess&) = delete;
    ClipboardAccess& operator=(const ClipboardAccess&) = delete;
    ~ClipboardAccess();

    // Every format available, in the order the system enumerates them.
    std::vector<UINT> formats() const;
    // Every byte of the CF_TEXT block, its terminating null and whatever follows it included, or
    // nothing when the clipboard holds no text. Read in place: valid while the object lives and
    // the clipboard is not changed through it. Throws Error when the block cannot be locked.
    std::optional<std::string_view> textBlock();
    // The CF_TEXT text up to its terminating null (the whole block when it has none), as above.
    std::optional<std::string_view> text();
    // The CF_LOCALE value, or nothing when the clipboard holds none. Throws as textBlock.
    std::optional<LCID> locale();

    // Removes every format. Throws Error("Cannot empty the clipboard: ...").
    void empty();
    // Replaces every format with `text` as CF_TEXT alone, as a program that copies 8-bit text
    // leaves it (the system adds the other text formats and the locale). Throws Error, or
    // std::bad_alloc before anything on the clipboard is touched.
    void setText(std::string_view text);

  private:
    void unlock() noexcept;

    ScopedClipboard clipboard_;
    HGLOBAL locked_ = nullptr;
    std::string_view block_;
};

// The clipboard's CF_TEXT text up to its terminating null, or nothing when it holds none.
// Throws as ClipboardAccess.
std::optional<std::string> readClipboardText();
// The same for a test's comparisons and messages: "(none)" when the clipboard holds no text.
std::string clipboardText();
// Puts `text` on the clipboard as CF_TEXT alone (ClipboardAccess::setText). Throws as it does.
void setClipboardText(std::string_view text);

} // namespace pellwick::test_support
