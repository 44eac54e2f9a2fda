// A COM object's reference count as a test reads it, and the sentinel for out parameters.
#pragma once

#include <unknwn.h>

namespace pellwick::tests
{

// Filled into an out parameter before a call, so that the test sees whether the call set it.
inline void* const kSentinel = reinterpret_cast<void*>(0xdeadbeef);

// The references `unknown` holds now (AddRef and Release cancel out).
inline ULONG refCount(IUnknown* unknown)
{
    unknown->AddRef();
    return unknown->Release();
}

} // namespace pellwick::tests
