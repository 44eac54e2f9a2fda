// The system clipboard: opened for one operation, closed by its owner object.
#pragma once

#include <windows.h>

#include <string_view>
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
    // derives the others.
    void setText(std::string_view text);

  private:
    ScopedClipboard() noexcept = default;

    bool open_ = false;
};

} // namespace pellwick
