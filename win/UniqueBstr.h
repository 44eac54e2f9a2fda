// Sole owner of a BSTR: the one owner template, with the conversions that make one.
#pragma once

#include "win/UniqueHandle.h"

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

namespace pellwick
{

class UniqueBstr : public UniqueHandle<BSTR, FreeWith<SysFreeString>>
{
  public:
    using UniqueHandle::UniqueHandle;

    // A new BSTR holding `text`; throws std::bad_alloc when the system has no memory for it.
    static UniqueBstr from(std::wstring_view text);
    // The same, from ANSI code page text.
    static UniqueBstr fromAnsi(std::string_view text);
    // Holds `text` from now on, rewriting the string in place when its length stays: for an
    // argument passed call after call, without a new string each time. Throws as fromAnsi.
    void assignAnsi(std::string_view text);

    std::wstring_view view() const noexcept
    {
        return get() == nullptr ? std::wstring_view() : std::wstring_view(get(), SysStringLen(get()));
    }
    bool empty() const noexcept
    {
        return SysStringLen(get()) == 0;
    }
};

} // namespace pellwick
