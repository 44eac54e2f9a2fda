// The system clipboard: opened for one operation, closed by its owner object.
#pragma once

#include "win/GlobalText.h"

#include <windows.h>

#include <utility>

namespace pellwick
{

// The clipboard, open from creation to destruction.
class ScopedClipboard
{
  public:
    // Opens the clipboard for `owner`, which becomes its owner once it is emptied. Throws
    // Error("Cannot open clipboard") when another window holds it open.
    static ScopedClipboard open(HWND owner);

    ScopedClipboard(const ScopedClipboard&) = delete;
    ScopedClipboard& operator=(const ScopedClipboard&) = delete;
    ScopedClipboard(ScopedClipboard&& other) noexcept : open_(std::exchange(other.open_, false))
    {
    }
    ScopedClipboard& operator=(ScopedClipboard&&) = delete;
    ~ScopedClipboard();

    // Removes every format.
    void empty();
    // Places `text` as CF_TEXT followed by one null byte, and no other format: the system
    // derives the others. The clipboard takes the text's own block over; when it refuses it,
    // the block is freed.
    void setText(GlobalText text);

  private:
    ScopedClipboard() noexcept = default;

    bool open_ = false;
};

} // namespace pellwick
