// Sole owners of Win32 handles: one move-only template, and a name for each kind of handle.
#pragma once

#include <windows.h>

#include <utility>

namespace pellwick
{

// Owns one handle of type Handle and gives it back with Close. A null handle is empty.
template <class Handle, class Close> class UniqueHandle
{
  public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle owned) noexcept : handle_(owned)
    {
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release())
    {
    }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~UniqueHandle()
    {
        reset();
    }

    Handle get() const noexcept
    {
        return handle_;
    }
    // For an out parameter: gives back what is held and hands out the slot.
    Handle* put() noexcept
    {
        reset();
        return &handle_;
    }
    // Gives up ownership, for a callee that takes it over.
    Handle release() noexcept
    {
        return std::exchange(handle_, nullptr);
    }
    void reset(Handle owned = nullptr) noexcept
    {
        if (handle_ != nullptr && handle_ != owned)
        {
            Close{}(handle_);
        }
        handle_ = owned;
    }
    explicit operator bool() const noexcept
    {
        return handle_ != nullptr;
    }

  private:
    Handle handle_ = nullptr;
};

// Gives a handle back with the system function that frees it.
template <auto close> struct FreeWith
{
    template <class Handle> void operator()(Handle handle) const noexcept
    {
        close(handle);
    }
};

// An open registry key; never a predefined root such as HKEY_CURRENT_USER.
using UniqueHkey = UniqueHandle<HKEY, FreeWith<RegCloseKey>>;
using UniqueHfont = UniqueHandle<HFONT, FreeWith<DeleteObject>>;
using UniqueHglobal = UniqueHandle<HGLOBAL, FreeWith<GlobalFree>>;
// A reference to a module loaded with LoadLibrary.
using UniqueModule = UniqueHandle<HMODULE, FreeWith<FreeLibrary>>;

} // namespace pellwick
