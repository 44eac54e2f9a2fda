// Sole owner of a BSTR.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

namespace pellwick
{

class UniqueBstr
{
  public:
    UniqueBstr() noexcept = default;
    explicit UniqueBstr(BSTR owned) noexcept : bstr_(owned)
    {
    }
    UniqueBstr(const UniqueBstr&) = delete;
    UniqueBstr& operator=(const UniqueBstr&) = delete;
    UniqueBstr(UniqueBstr&& other) noexcept : bstr_(other.release())
    {
    }
    UniqueBstr& operator=(UniqueBstr&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~UniqueBstr()
    {
        reset();
    }

    // A new BSTR holding `text`; throws std::bad_alloc when the system has no memory for it.
    static UniqueBstr from(std::wstring_view text);
    // The same, from ANSI code page text.
    static UniqueBstr fromAnsi(std::string_view text);
    // Holds `text` from now on, rewriting the string in place when its length stays: for an
    // argument passed call after call, without a new string each time. Throws as fromAnsi.
    void assignAnsi(std::string_view text);

    BSTR get() const noexcept
    {
        return bstr_;
    }
    // For an out parameter: frees what is held and hands out the slot.
    BSTR* put() noexcept
    {
        reset();
        return &bstr_;
    }
    // Gives up ownership, for an out parameter that the caller owns.
    BSTR release() noexcept
    {
        return std::exchange(bstr_, nullptr);
    }
    void reset(BSTR owned = nullptr) noexcept
    {
        if (bstr_ != nullptr && bstr_ != owned)
        {
            SysFreeString(bstr_);
        }
        bstr_ = owned;
    }

    std::wstring_view view() const noexcept
    {
        return bstr_ == nullptr ? std::wstring_view() : std::wstring_view(bstr_, SysStringLen(bstr_));
    }
    bool empty() const noexcept
    {
        return SysStringLen(bstr_) == 0;
    }

  private:
    BSTR bstr_ = nullptr;
};

} // namespace pellwick
