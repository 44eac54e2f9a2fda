// How a result from the host becomes an error.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace pellwick
{

// Throws Error when `hr` has its sign bit set (S_FALSE and every other non-negative result is
// success). The text is the description of the host's error information, trimmed; when that is
// empty, the system's message text for the code; when that too is empty, "OLE error XXXXXXXX".
// The error keeps `hr` as its code, so it comes back to the host unchanged.
void checkHost(HRESULT hr);

} // namespace pellwick
