// The standard registration of an in-process server's class under HKEY_CLASSES_ROOT.
#pragma once

#include "com/ComClassFactory.h"

#include <windows.h>

#include <string>

namespace pellwick
{

// Writes, in order: CLSID\{clsid} (the description), its InprocServer32 (`modulePath`, in its short
// form when it contains a blank), the ProgID key (the description) with its Clsid subkey, and
// CLSID\{clsid}\ProgID. Stops at the first key or value that cannot be written and returns its
// Win32 error as an HRESULT (HRESULT_FROM_WIN32; E_OUTOFMEMORY when memory ran out); S_OK
// otherwise. No threading model is written: the class is single-threaded.
HRESULT registerServer(const ComClassInfo& info, const std::wstring& modulePath,
                       const std::wstring& progId) noexcept;

// Deletes those keys in reverse dependency order, ignoring every result; S_OK.
HRESULT unregisterServer(const ComClassInfo& info, const std::wstring& progId) noexcept;

} // namespace pellwick
