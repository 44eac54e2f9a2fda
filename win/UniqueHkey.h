// Sole owner of an open registry key.
#pragma once

#include <windows.h>

#include <utility>

namespace pellwick
{

class UniqueHkey
{
  public:
    UniqueHkey() noexcept = default;
    explicit UniqueHkey(HKEY owned) noexcept : key_(owned)
    {
    }
    UniqueHkey(const UniqueHkey&) = delete;
    UniqueHkey& operator=(const UniqueHkey&) = delete;
    UniqueHkey(UniqueHkey&& other) noexcept : key_(std::exchange(other.key_, nullptr))
    {
    }
    UniqueHkey& operator=(UniqueHkey&& other) noexcept
    {
        reset(std::exchange(other.key_, nullptr));
        return *this;
    }
    ~UniqueHkey()
    {
        reset();
    }

    HKEY get() const noexcept
    {
        return key_;
    }
    // For an out parameter: closes what is held and hands out the slot.
    HKEY* put() noexcept
    {
        reset();
        return &key_;
    }
    void reset(HKEY owned = nullptr) noexcept
    {
        if (key_ != nullptr && key_ != owned)
        {
            RegCloseKey(key_);
        }
        key_ = owned;
    }
    explicit operator bool() const noexcept
    {
        return key_ != nullptr;
    }

  private:
    HKEY key_ = nullptr;
};

} // namespace pellwick
