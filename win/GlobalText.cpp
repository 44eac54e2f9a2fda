#include "win/GlobalText.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace pellwick
{

namespace
{

constexpr std::size_t kSmallestBlock = 256;

} // namespace

GlobalText::GlobalText(GlobalText&& other) noexcept
    : block_(std::move(other.block_)), data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0))
{
}

GlobalText& GlobalText::operator=(GlobalText&& other) noexcept
{
    if (this != &other)
    {
        if (data_ != nullptr)
        {
            GlobalUnlock(block_.get());
        }
        block_ = std::move(other.block_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

GlobalText::~GlobalText()
{
    if (data_ != nullptr)
    {
        GlobalUnlock(block_.get());
    }
}

void GlobalText::tryReserve(std::size_t capacity)
{
    if (capacity <= capacity_)
    {
        return;
    }
    const std::size_t size = size_;
    try
    {
        resize(capacity);
    }
    catch (const std::bad_alloc&)
    {
        // Appending grows the block as it goes, unless the text itself was lost.
        if (size_ != size)
        {
            throw;
        }
    }
}

void GlobalText::grow(std::size_t more)
{
    if (more > SIZE_MAX / 2 - size_)
    {
        throw std::bad_alloc();
    }
    resize(std::max({size_ + more, 2 * capacity_, kSmallestBlock}));
}

void GlobalText::resize(std::size_t capacity)
{
    if (!block_)
    {
        UniqueHglobal block(GlobalAlloc(GMEM_MOVEABLE, capacity));
        if (!block)
        {
            throw std::bad_alloc();
        }
        data_ = static_cast<char*>(GlobalLock(block.get()));
        if (data_ == nullptr)
        {
            throw std::bad_alloc(); // the new block goes; the object stays empty
        }
        block_ = std::move(block);
        capacity_ = capacity;
        return;
    }
    // A locked block may not move: it is unlocked for the reallocation. On failure the block is
    // as it was and is locked again.
    GlobalUnlock(block_.get());
    data_ = nullptr;
    HGLOBAL moved = GlobalReAlloc(block_.get(), capacity, GMEM_MOVEABLE);
    if (moved != nullptr)
    {
        block_.release(); // the reallocation took the old handle
        block_.reset(moved);
    }
    data_ = static_cast<char*>(GlobalLock(block_.get()));
    if (data_ == nullptr)
    {
        // The text is out of reach: the object lets it go rather than claim bytes it cannot
        // show.
        block_.reset();
        size_ = 0;
        capacity_ = 0;
        throw std::bad_alloc();
    }
    if (moved == nullptr)
    {
        throw std::bad_alloc();
    }
    capacity_ = capacity;
}

UniqueHglobal GlobalText::finish()
{
    append('\0');
    const std::size_t bytes = size_; // the text and its null
    GlobalUnlock(block_.get());
    data_ = nullptr;
    // Where shrinking fails the larger block serves: its text still ends at the null.
    if (HGLOBAL fitted = GlobalReAlloc(block_.get(), bytes, GMEM_MOVEABLE))
    {
        block_.release();
        block_.reset(fitted);
    }
    size_ = 0;
    capacity_ = 0;
    return std::move(block_);
}

} // namespace pellwick
