// How a result from the host becomes an error.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace pellwick
{

// Throws the Error for a failing host result: the description of the host's error information,
// trimmed; when that is empty, the system's message text for the code; when that too is empty,
// "OLE error XXXXXXXX". The error keeps `hr` as its code, so it comes back to the host unchanged.
[[noreturn]] void throwHostError(HRESULT hr);

// Throws throwHostError's Error when `hr` has its sign bit set (S_FALSE and every other
// non-negative result is success). Inline, so that a successful call costs no call of its own.
inline void checkHost(HRESULT hr)
{
    if (FAILED(hr))
    {
        throwHostError(hr);
    }
}

} // namespace pellwick
