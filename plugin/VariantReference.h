// VARIANTs that the host hands over by reference, checked before anything reads through them.
#pragma once

#include <oaidl.h>

namespace pellwick
{

// The VARIANT that `value` stands for: the one that a VT_BYREF | VT_VARIANT points at, else
// `value` itself. Null when that pointer is null.
const VARIANT* referencedVariant(const VARIANT& value) noexcept;

// True when `value`, or the VARIANT it points at, is by reference with a null pointer. The
// system's conversions and copies read through such a pointer without looking.
bool hasNullReference(const VARIANT& value) noexcept;

} // namespace pellwick
