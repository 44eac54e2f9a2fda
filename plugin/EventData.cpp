#include "plugin/EventData.h"

#include "plugin/VariantErrors.h"
#include "plugin/VariantReference.h"
#include "win/UniqueVariant.h"

#include <oleauto.h>

#include <climits>
#include <cmath>

namespace pellwick
{

namespace
{

LONG checkedInteger(long long value)
{
    if (value < LONG_MIN || value > LONG_MAX)
    {
        throwInvalidConversion();
    }
    return static_cast<LONG>(value);
}

LONG checkedInteger(unsigned long long value)
{
    if (value > static_cast<unsigned long long>(LONG_MAX))
    {
        throwInvalidConversion();
    }
    return static_cast<LONG>(value);
}

} // namespace

LONG roundHalfEvenToInteger(double value)
{
    if (!std::isfinite(value))
    {
        throwInvalidConversion();
    }
    double rounded = std::floor(value);
    const double fraction = value - rounded; // exact for every double
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0))
    {
        rounded += 1.0;
    }
    if (rounded < static_cast<double>(LONG_MIN) || rounded > static_cast<double>(LONG_MAX))
    {
        throwInvalidConversion();
    }
    return static_cast<LONG>(rounded);
}

LONG roundHalfEvenToInteger(CY value)
{
    constexpr long long scale = 10000;
    long long quotient = value.int64 / scale;
    long long remainder = value.int64 % scale; // same sign as the value
    if (remainder < 0)
    {
        remainder += scale;
        --quotient;
    }
    // Now value = quotient * scale + remainder with 0 <= remainder < scale.
    if (remainder * 2 > scale || (remainder * 2 == scale && quotient % 2 != 0))
    {
        ++quotient;
    }
    return checkedInteger(quotient);
}

LONG eventDataToInteger(const VARIANT& data)
{
    UniqueVariant value;
    if (hasNullReference(data) || FAILED(VariantCopyInd(value.put(), const_cast<VARIANT*>(&data))))
    {
        throwInvalidConversion();
    }
    const VARIANT& v = value.get();
    switch (v.vt)
    {
    case VT_I1:
        return v.cVal;
    case VT_UI1:
        return v.bVal;
    case VT_I2:
        return v.iVal;
    case VT_UI2:
        return v.uiVal;
    case VT_I4:
        return v.lVal;
    case VT_INT:
        return v.intVal;
    case VT_UI4:
        return checkedInteger(static_cast<unsigned long long>(v.ulVal));
    case VT_UINT:
        return checkedInteger(static_cast<unsigned long long>(v.uintVal));
    case VT_I8:
        return checkedInteger(static_cast<long long>(v.llVal));
    case VT_UI8:
        return checkedInteger(static_cast<unsigned long long>(v.ullVal));
    case VT_R4:
        return roundHalfEvenToInteger(static_cast<double>(v.fltVal));
    case VT_R8:
        return roundHalfEvenToInteger(v.dblVal);
    case VT_CY:
        return roundHalfEvenToInteger(v.cyVal);
    default: {
        UniqueVariant converted;
        if (FAILED(VariantChangeTypeEx(converted.put(), &value.get(), LOCALE_USER_DEFAULT, 0, VT_I4)))
        {
            throwInvalidConversion();
        }
        return converted.get().lVal;
    }
    }
}

} // namespace pellwick
