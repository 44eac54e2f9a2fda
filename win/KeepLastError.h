// The thread's last-error code kept across a scope.
#pragma once

#include "win/ScopeExit.h"

#include <windows.h>

namespace pellwick
{

// Saves GetLastError now and sets it back when the returned object goes out of scope: for code
// that may run between a failing system call and its caller's GetLastError (a thread-local
// lookup, a notification) and calls functions that change it (TlsGetValue sets it to 0).
[[nodiscard]] inline auto keepLastError() noexcept
{
    return scopeExit([error = GetLastError()]() noexcept { SetLastError(error); });
}

} // namespace pellwick
