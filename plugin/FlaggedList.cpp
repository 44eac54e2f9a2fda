#include "plugin/FlaggedList.h"

#include "plugin/VariantErrors.h"
#include "plugin/VariantReference.h"
#include "win/Error.h"
#include "win/Text.h"
#include "win/UniqueBstr.h"
#include "win/UniqueHandle.h"
#include "win/UniqueVariant.h"

#include <oleauto.h>

#include <algorithm>
#include <climits>

namespace pellwick
{

namespace
{

// The size of one element of each type that an array can hold and a VARIANT can carry.
UINT elementSize(VARTYPE type) noexcept
{
    switch (type)
    {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    case VT_DECIMAL:
        return sizeof(DECIMAL);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// The feature flag that an array of `type` carries for elements it must copy or release.
USHORT ownershipFeature(VARTYPE type) noexcept
{
    switch (type)
    {
    case VT_BSTR:
        return FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_VARIANT;
    default:
        return 0;
    }
}

} // namespace

FlaggedList::FlaggedList(const VARIANT& list)
{
    // The array directly, by reference, or in a VARIANT given by reference; a null reference
    // leads to no array at all.
    const VARIANT* value = referencedVariant(list);
    if (value == nullptr || (value->vt & VT_ARRAY) == 0)
    {
        throwNotAnArray();
    }
    elementType_ = static_cast<VARTYPE>(value->vt & VT_TYPEMASK);
    if ((value->vt & VT_BYREF) != 0)
    {
        if (value->pparray == nullptr)
        {
            throwNotAnArray();
        }
        array_ = *value->pparray;
    }
    else
    {
        array_ = value->parray;
    }
    if (array_ == nullptr || FAILED(SafeArrayGetLBound(array_, 1, &lowerBound_)) ||
        FAILED(SafeArrayGetUBound(array_, 1, &upperBound_)))
    {
        throwOutOfBounds();
    }
    checkDescriptor();
}

// The host's descriptor, checked before anything is read through it: the system computes the
// upper bound with a wrap-around and fetches elements from whatever the data pointer says.
void FlaggedList::checkDescriptor() const
{
    // The first dimension's bounds come last in the descriptor. The system takes the bounds'
    // end, one past the last index, as a LONG too: an array that ends at the largest index
    // cannot be fetched from.
    const SAFEARRAYBOUND& first = array_->rgsabound[array_->cDims - 1];
    if (first.cElements > 0 &&
        static_cast<LONGLONG>(first.lLbound) + first.cElements > static_cast<LONGLONG>(LONG_MAX))
    {
        throwOutOfBounds();
    }
    // All elements together must fit in the address space, and be somewhere.
    ULONGLONG bytes = array_->cbElements;
    for (USHORT dimension = 0; dimension < array_->cDims; ++dimension)
    {
        bytes *= array_->rgsabound[dimension].cElements;
        if (bytes > MAXDWORD)
        {
            throwOutOfBounds();
        }
    }
    const bool holdsElements = std::all_of(array_->rgsabound, array_->rgsabound + array_->cDims,
                                           [](const SAFEARRAYBOUND& bound) { return bound.cElements > 0; });
    if (holdsElements && (array_->pvData == nullptr || array_->cbElements == 0))
    {
        throwNotAnArray();
    }
}

LONG FlaggedList::lowerBound() const noexcept
{
    return lowerBound_;
}

LONG FlaggedList::upperBound() const noexcept
{
    return upperBound_;
}

bool FlaggedList::empty() const noexcept
{
    return lowerBound_ > upperBound_;
}

std::size_t FlaggedList::size() const noexcept
{
    return empty() ? 0 : static_cast<std::size_t>(static_cast<LONGLONG>(upperBound_) - lowerBound_ + 1);
}

void FlaggedList::checkElementLayout() const
{
    // The element is read as the array's own type; an array whose layout does not match that
    // type is not read at all (a number read as a BSTR would be a wild pointer).
    const UINT size = elementSize(elementType_);
    const USHORT features =
        array_->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT | FADF_RECORD);
    if (size == 0 || SafeArrayGetElemsize(array_) != size || features != ownershipFeature(elementType_))
    {
        throwInvalidConversion();
    }
}

ProfileId FlaggedList::elementText(LONG index) const
{
    if (SafeArrayGetDim(array_) != 1 || index < lowerBound_ || index > upperBound_)
    {
        throwOutOfBounds();
    }
    checkElementLayout();
    UniqueVariant element;
    HRESULT fetched;
    if (elementType_ == VT_VARIANT)
    {
        fetched = SafeArrayGetElement(array_, &index, element.put());
    }
    else
    {
        VARIANT& slot = element.get();
        // Every member of the VARIANT's value union starts at the same place; a DECIMAL
        // covers the whole VARIANT, so the type is written after it.
        fetched = SafeArrayGetElement(array_, &index,
                                      elementType_ == VT_DECIMAL ? static_cast<void*>(&slot.decVal)
                                                                 : static_cast<void*>(&slot.llVal));
        if (SUCCEEDED(fetched))
        {
            slot.vt = elementType_;
        }
    }
    if (FAILED(fetched))
    {
        if (fetched == DISP_E_BADINDEX)
        {
            throwOutOfBounds();
        }
        throwIfFailed(fetched);
    }

    const VARIANT& value = element.get();
    if (hasNullReference(value))
    {
        throwInvalidConversion();
    }
    if (value.vt == VT_EMPTY)
    {
        return ProfileId();
    }
    if (value.vt == VT_BSTR)
    {
        return toAnsi(value.bstrVal);
    }
    UniqueVariant text;
    if (FAILED(
            VariantChangeTypeEx(text.put(), const_cast<VARIANT*>(&value), LOCALE_USER_DEFAULT, 0, VT_BSTR)))
    {
        throwInvalidConversion();
    }
    return toAnsi(text.get().bstrVal);
}

void FlaggedList::forEachText(const std::function<void(ProfileId&&)>& take) const
{
    if (empty())
    {
        return;
    }
    // The refusals elementText makes for every index, made once before any element is read.
    if (SafeArrayGetDim(array_) != 1)
    {
        throwOutOfBounds();
    }
    checkElementLayout();
    void* elements = nullptr;
    const ScopedArrayData data = accessArrayData(array_, &elements);
    // The bounds were read before the host was asked again, and it may have changed the array
    // since: the elements are read in place only while the descriptor still gives the same
    // bounds; otherwise each goes through the system's checked copy, as it did before.
    const SAFEARRAYBOUND& bounds = array_->rgsabound[0];
    const bool sameBounds = bounds.lLbound == lowerBound_ && static_cast<LONGLONG>(bounds.cElements) ==
                                                                 LONGLONG{upperBound_} - lowerBound_ + 1;
    const bool inPlace =
        data && elements != nullptr && sameBounds && (elementType_ == VT_BSTR || elementType_ == VT_VARIANT);
    const AnsiConverter toText;
    for (LONGLONG index = lowerBound_; index <= upperBound_; ++index)
    {
        // The system's copy of a wide string or an empty element gives the same text as the
        // element itself; every other element goes through that copy and conversion.
        const BSTR* text = nullptr;
        bool emptyElement = false;
        if (inPlace)
        {
            const std::size_t offset = static_cast<std::size_t>(index - lowerBound_);
            if (elementType_ == VT_BSTR)
            {
                text = static_cast<const BSTR*>(elements) + offset;
            }
            else
            {
                const VARIANT& element = static_cast<const VARIANT*>(elements)[offset];
                text = element.vt == VT_BSTR ? &element.bstrVal : nullptr;
                emptyElement = element.vt == VT_EMPTY;
            }
        }
        if (text != nullptr)
        {
            take(toText(*text));
        }
        else if (emptyElement)
        {
            take(ProfileId());
        }
        else
        {
            take(elementText(static_cast<LONG>(index)));
        }
    }
}

} // namespace pellwick
