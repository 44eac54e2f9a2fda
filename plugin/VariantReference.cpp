#include "plugin/VariantReference.h"

namespace pellwick
{

const VARIANT* referencedVariant(const VARIANT& value) noexcept
{
    return value.vt == (VT_BYREF | VT_VARIANT) ? value.pvarVal : &value;
}

bool hasNullReference(const VARIANT& value) noexcept
{
    if ((value.vt & VT_BYREF) == 0)
    {
        return false;
    }
    if (value.byref == nullptr)
    {
        return true;
    }
    if (value.vt != (VT_BYREF | VT_VARIANT))
    {
        return false;
    }
    // One level further, as the system's copy follows it; a reference to a reference to a
    // VARIANT it refuses without reading.
    const VARIANT& target = *value.pvarVal;
    return (target.vt & VT_BYREF) != 0 && target.byref == nullptr;
}

} // namespace pellwick
