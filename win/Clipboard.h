// The system clipboard: opened for one operation, closed by its owner object.
#pragma once

#include <windows.h>

#include <string_view>
#include <utility>

namespace pellwick
{

// Sole owner of a global memory block until it is handed to the system.
class UniqueHglobal
{
  public:
    UniqueHglobal() noexcept = default;
    explicit UniqueHglobal(HGLOBAL owned) noexcept : memory_(owned)
    {
    }
    UniqueHglobal(const UniqueHglobal&) = delete;
    UniqueHglobal& operator=(const UniqueHglobal&) = delete;
    UniqueHglobal(UniqueHglobal&& other) noexcept : memory_(other.release())
    {
    }
    UniqueHglobal& operator=(UniqueHglobal&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~UniqueHglobal()
    {
        reset();
    }

    HGLOBAL get() const noexcept
    {
        return memory_;
    }
    HGLOBAL release() noexcept
    {
        return std::exchange(memory_, nullptr);
    }
    void reset(HGLOBAL owned = nullptr) noexcept
    {
        if (memory_ != nullptr && memory_ != owned)
        {
            GlobalFree(memory_);
        }
        memory_ = owned;
    }

  private:
    HGLOBAL memory_ = nullptr;
};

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
