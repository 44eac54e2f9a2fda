// Where an exception meets a COM caller: it becomes an HRESULT with error information.
#pragma once

#include <windows.h>

#include <string>

namespace pellwick
{

// Call only inside a catch block. Turns the exception being handled into the method's result:
// the HRESULT of an Error whose code is negative, E_UNEXPECTED for any other failure, out of
// memory included. Sets the thread's error information: the failure's text as description ("Out
// of memory", made without allocating, for std::bad_alloc), its help context, `source` and
// IID_IUnknown as interface. Never throws.
HRESULT comFailureResult(const std::wstring& source) noexcept;

// Where a new operation starts (a COM method, a dialog handler): error information that an earlier
// failure left on the thread, never collected, must not pass for the reason of this one's host
// failures.
void clearErrorInfo() noexcept;

// The failure of a method called with a null out pointer or before it can work.
[[noreturn]] void throwUnexpected(const char* what);

} // namespace pellwick
