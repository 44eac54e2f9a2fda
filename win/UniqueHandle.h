// Sole owners of Win32 handles: one move-only template, and a name for each kind of handle.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <utility>

namespace pellwick
{

// What an empty owner holds: null, for most kinds of handle.
template <class Handle> struct NullIsEmpty
{
    static Handle value() noexcept
    {
        return nullptr;
    }
};

// Files and a few other kernel objects say "no handle" with INVALID_HANDLE_VALUE, not null.
struct InvalidIsEmpty
{
    static HANDLE value() noexcept
    {
        return INVALID_HANDLE_VALUE;
    }
};

// Owns one handle of type Handle and gives it back with Close. Empty says what an empty owner
// holds. Close is kept beside the handle, so a handle that needs a second value to be given back
// (a window's DC needs its window) keeps that value in its Close.
template <class Handle, class Close, class Empty = NullIsEmpty<Handle>> class UniqueHandle : private Close
{
  public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle owned, Close close = Close{}) noexcept
        : Close(std::move(close)), handle_(owned)
    {
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : Close(other.closer()), handle_(other.release())
    {
    }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        const Close close = other.closer();
        reset(other.release(), close);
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
    // What gives the handle back, with any value it keeps for that.
    const Close& closer() const noexcept
    {
        return *this;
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
        return std::exchange(handle_, Empty::value());
    }
    void reset(Handle owned = Empty::value()) noexcept
    {
        if (handle_ != Empty::value() && handle_ != owned)
        {
            static_cast<Close&> (*this)(handle_);
        }
        handle_ = owned;
    }
    // Holds `owned` from now on, to be given back with `close`.
    void reset(Handle owned, Close close) noexcept
    {
        reset(owned);
        static_cast<Close&>(*this) = std::move(close);
    }
    explicit operator bool() const noexcept
    {
        return handle_ != Empty::value();
    }

  private:
    Handle handle_ = Empty::value();
};

// Sole owner of a structure held by value whose empty state is made by a function, not a value
// that can be compared: a VARIANT is VT_EMPTY after VariantInit and is given back with
// VariantClear. UniqueHandle stores and compares a handle; this keeps the whole structure (as
// WIL's unique_struct beside its unique_any). Moving copies the bytes and leaves the source
// empty, which is how such structures move.
template <class Struct, auto init, auto clear> class UniqueStruct
{
  public:
    UniqueStruct() noexcept
    {
        init(&value_);
    }
    UniqueStruct(const UniqueStruct&) = delete;
    UniqueStruct& operator=(const UniqueStruct&) = delete;
    UniqueStruct(UniqueStruct&& other) noexcept : value_(other.release())
    {
    }
    UniqueStruct& operator=(UniqueStruct&& other) noexcept
    {
        if (this != &other)
        {
            reset(other.release());
        }
        return *this;
    }
    ~UniqueStruct()
    {
        clear(&value_);
    }

    const Struct& get() const noexcept
    {
        return value_;
    }
    Struct& get() noexcept
    {
        return value_;
    }
    // For an out parameter: gives back what is held and hands out the slot, empty.
    Struct* put() noexcept
    {
        reset();
        return &value_;
    }
    // Gives up ownership: hands out what is held and is empty afterwards.
    Struct release() noexcept
    {
        const Struct held = value_;
        init(&value_);
        return held;
    }
    void reset() noexcept
    {
        clear(&value_);
        init(&value_);
    }
    // Holds `owned` from now on.
    void reset(const Struct& owned) noexcept
    {
        clear(&value_);
        value_ = owned;
    }

  private:
    Struct value_;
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
// A kernel object (a process, thread, event, mutex...) whose functions say "none" with null.
using UniqueKernelHandle = UniqueHandle<HANDLE, FreeWith<CloseHandle>>;
// A file, or anything else CreateFile opens, whose "none" is INVALID_HANDLE_VALUE.
using UniqueFile = UniqueHandle<HANDLE, FreeWith<CloseHandle>, InvalidIsEmpty>;
// Memory that a system function allocated with LocalAlloc (FormatMessage, the SDDL functions...).
template <class Pointer> using UniqueLocalMemory = UniqueHandle<Pointer, FreeWith<LocalFree>>;
// Memory that COM allocated with CoTaskMemAlloc (a ProgID, a path from the shell...).
template <class Pointer> using UniqueCoTaskMemory = UniqueHandle<Pointer, FreeWith<CoTaskMemFree>>;
// A menu that no window owns (a window destroys its own menu).
using UniqueMenu = UniqueHandle<HMENU, FreeWith<DestroyMenu>>;

// Gives a window's device context back to that window.
struct ReleaseWindowDc
{
    HWND window = nullptr;
    void operator()(HDC dc) const noexcept
    {
        ReleaseDC(window, dc);
    }
};
// A device context from GetDC: it keeps its window (null for the screen) for ReleaseDC.
using UniqueWindowDc = UniqueHandle<HDC, ReleaseWindowDc>;
// The device context of `window`, or of the screen for null; empty when GetDC fails.
inline UniqueWindowDc getWindowDc(HWND window) noexcept
{
    return UniqueWindowDc(GetDC(window), ReleaseWindowDc{window});
}

// A lock on a SAFEARRAY's data (SafeArrayAccessData), which keeps the elements where they are
// and the array alive until it is given back.
using ScopedArrayData = UniqueHandle<SAFEARRAY*, FreeWith<SafeArrayUnaccessData>>;
// Locks `array`'s data and gives its address in `data`; empty (and `data` null) when the system
// refuses the lock.
inline ScopedArrayData accessArrayData(SAFEARRAY* array, void** data) noexcept
{
    if (FAILED(SafeArrayAccessData(array, data)))
    {
        *data = nullptr;
        return ScopedArrayData();
    }
    return ScopedArrayData(array);
}

// Selects an object back into the device context it was taken out of.
struct SelectBackInto
{
    HDC dc = nullptr;
    void operator()(HGDIOBJ previous) const noexcept
    {
        SelectObject(dc, previous);
    }
};
// An object selected into a device context for a scope: it holds what was selected before and
// selects that back when it ends. Declared after the owner of the DC, so that it ends first.
using ScopedSelection = UniqueHandle<HGDIOBJ, SelectBackInto>;
// Selects `object` (a font, pen, brush or bitmap; not a region) into `dc`; empty when
// SelectObject fails, and nothing is selected back then.
inline ScopedSelection selectObject(HDC dc, HGDIOBJ object) noexcept
{
    return ScopedSelection(SelectObject(dc, object), SelectBackInto{dc});
}

} // namespace pellwick
