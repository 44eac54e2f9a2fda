// The host's list of flagged profiles: a VARIANT holding a one-dimensional array of IDs.
#pragma once

#include "host/ProfileId.h"

#include <oaidl.h>

namespace pellwick
{

// A view of the list; the VARIANT stays owned by the caller and must outlive the view.
class FlaggedList
{
  public:
    // Reads the bounds of the first dimension. Throws Error "Variant is not an array" when the
    // VARIANT holds no array, directly or by reference (also as a VARIANT given by reference),
    // a by-reference pointer is null, or an array with elements has no data or elements of no
    // size, and "Variant array index out of bounds" when the bounds cannot be read or overflow
    // (the first dimension's end, or the size of all elements together).
    explicit FlaggedList(const VARIANT& list);

    LONG lowerBound() const noexcept;
    LONG upperBound() const noexcept;
    bool empty() const noexcept;

    // The element at `index` as text: a wide string in the ANSI code page, an empty element as
    // empty text, anything else through the OLE conversion to a string in the user's default
    // locale. Throws "Variant array index out of bounds" when the array has more than one
    // dimension or the index lies outside, and "Invalid variant type conversion" for Null, an
    // element by reference with a null pointer, or one that does not convert.
    ProfileId elementText(LONG index) const;

  private:
    void checkDescriptor() const;

    SAFEARRAY* array_ = nullptr;
    VARTYPE elementType_ = VT_EMPTY;
    LONG lowerBound_ = 0;
    LONG upperBound_ = -1;
};

} // namespace pellwick
