// Text written straight into a block of global memory, the memory the clipboard takes over.
#pragma once

#include "win/UniqueHandle.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace pellwick
{

// 8-bit text written into one movable block of global memory, the kind of block the clipboard
// takes over. The text is written straight into that block, never built elsewhere and copied
// over. The block stays locked while the text is written. When the text outgrows it, the block
// is reallocated at twice its size (or more, when one append needs more). finish() ends the
// text with one null byte, shrinks the block to fit and hands it to the caller. Until then the
// object owns the block and frees it when destroyed, also when an exception ends the writing
// early.
class GlobalText
{
  public:
    GlobalText() noexcept = default;
    GlobalText(const GlobalText&) = delete;
    GlobalText& operator=(const GlobalText&) = delete;
    GlobalText(GlobalText&& other) noexcept;
    GlobalText& operator=(GlobalText&& other) noexcept;
    ~GlobalText();

    std::string_view view() const noexcept
    {
        return {data_, size_};
    }
    std::size_t size() const noexcept
    {
        return size_;
    }
    std::size_t capacity() const noexcept
    {
        return capacity_;
    }

    // Makes room for `capacity` bytes in all, if the system has the memory: a hint for the
    // appends to come, no failure when the memory is lacking. Throws std::bad_alloc only when the
    // block could not be locked again and the text was lost (see append).
    void tryReserve(std::size_t capacity);

    // Each append throws std::bad_alloc when the block cannot grow. The text is then as it was
    // before the call. In the rare case that the block cannot even be locked again after a
    // failed reallocation, the text is lost: the block is freed and the object is empty.
    void append(std::string_view text)
    {
        if (capacity_ - size_ < text.size())
        {
            grow(text.size());
        }
        std::memcpy(data_ + size_, text.data(), text.size());
        size_ += text.size();
    }
    void append(char c)
    {
        if (capacity_ == size_)
        {
            grow(1);
        }
        data_[size_++] = c;
    }
    // Lets `write(char* to)` put up to `most` bytes at the end; it returns how many it put.
    template <class Write> void append(std::size_t most, Write&& write)
    {
        if (capacity_ - size_ < most)
        {
            grow(most);
        }
        size_ += write(data_ + size_);
    }

    // Ends the text with one null byte, shrinks the block to the text and that byte, unlocks it
    // and gives it up: the caller owns it. The object is empty afterwards. Throws
    // std::bad_alloc, as append does, when the null does not fit; a block that cannot shrink
    // serves as it is. Call it before taking anything that a failure must leave untouched (the
    // clipboard).
    UniqueHglobal finish();

  private:
    // Room for `more` bytes after the text.
    void grow(std::size_t more);
    void resize(std::size_t capacity);

    UniqueHglobal block_;
    char* data_ = nullptr; // the locked block
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace pellwick
