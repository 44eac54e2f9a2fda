// Taking over a reference that a creator hands out.
#pragma once

#include <wrl/client.h>

namespace pellwick
{

// A ComPtr that owns the one reference `owned` comes with, adding none. (mingw-w64's
// ComPtr::Attach adds a reference, unlike the Windows SDK's, so Attach is not used.)
template <class T> Microsoft::WRL::ComPtr<T> adoptRef(T* owned) noexcept
{
    Microsoft::WRL::ComPtr<T> pointer;
    *pointer.GetAddressOf() = owned;
    return pointer;
}

} // namespace pellwick
