// The data of a host event, as the item identifier the posting command takes.
#pragma once

#include <oaidl.h>

namespace pellwick
{

// Integer types as they are; reals, and currency divided by 10000, rounded to the nearest integer
// with halves to the even neighbour; every other type through the OLE conversion in the user's
// default locale (Boolean true gives -1, the text "1" gives 1). By-reference values are read
// through once their pointers are checked. A value that does not fit a 32-bit integer, a NaN or
// infinity, a type that does not convert, or a null by-reference pointer throws Error "Invalid
// variant type conversion".
LONG eventDataToInteger(const VARIANT& data);

// `value` rounded to the nearest integer, halves to even, without the floating-point rounding
// mode's help. Throws like eventDataToInteger when the result is no 32-bit integer.
LONG roundHalfEvenToInteger(double value);

// A currency value (scaled by 10000) rounded the same way, exactly.
LONG roundHalfEvenToInteger(CY value);

} // namespace pellwick
