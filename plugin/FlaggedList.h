// The host's list of flagged profiles: a VARIANT holding a one-dimensional array of IDs.
#pragma once

#include "host/ProfileId.h"

#include <oaidl.h>

#include <cstddef>
#include <functional>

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
    // The number of elements from the lower to the upper bound.
    std::size_t size() const noexcept;

    // The element at `index` as text: a wide string in the ANSI code page, an empty element as
    // empty text, anything else through the OLE conversion to a string in the user's default
    // locale. Throws "Variant array index out of bounds" when the array has more than one
    // dimension or the index lies outside, and "Invalid variant type conversion" for Null, an
    // element by reference with a null pointer, or one that does not convert.
    ProfileId elementText(LONG index) const;

    // Every element's text, as elementText gives it, handed to `take` from the lower bound to the
    // upper one. The common elements (wide strings and empty ones, directly or in VARIANTs) are
    // read in place, under one lock of the array's data; the others as elementText reads them.
    // Throws elementText's errors at the element that has them, after the ones before it were
    // taken.
    void forEachText(const std::function<void(ProfileId&&)>& take) const;

  private:
    void checkDescriptor() const;
    // Throws elementText's errors for arrays whose elements it refuses whatever the index.
    void checkElementLayout() const;

    SAFEARRAY* array_ = nullptr;
    VARTYPE elementType_ = VT_EMPTY;
    LONG lowerBound_ = 0;
    LONG upperBound_ = -1;
};

} // namespace pellwick
