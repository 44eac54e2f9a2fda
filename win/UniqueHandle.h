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

struct CloseRegistryKey
{
    void operator()(HKEY key) const noexcept
    {
        RegCloseKey(key);
    }
};
struct DeleteGdiObject
{
    void operator()(HGDIOBJ object) const noexcept
    {
        DeleteObject(object);
    }
};
struct FreeGlobalMemory
{
    void operator()(HGLOBAL memory) const noexcept
    {
        GlobalFree(memory);
    }
};
struct FreeModule
{
    void operator()(HMODULE module) const noexcept
    {
        FreeLibrary(module);
    }
};

// An open registry key; never a predefined root such as HKEY_CURRENT_USER.
using UniqueHkey = UniqueHandle<HKEY, CloseRegistryKey>;
using UniqueHfont = UniqueHandle<HFONT, DeleteGdiObject>;
using UniqueHglobal = UniqueHandle<HGLOBAL, FreeGlobalMemory>;
// A reference to a module loaded with LoadLibrary.
using UniqueModule = UniqueHandle<HMODULE, FreeModule>;

} // namespace pellwick
