// Sole owner of a VARIANT.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace pellwick
{

class UniqueVariant
{
  public:
    UniqueVariant() noexcept
    {
        VariantInit(&variant_);
    }
    UniqueVariant(const UniqueVariant&) = delete;
    UniqueVariant& operator=(const UniqueVariant&) = delete;
    ~UniqueVariant()
    {
        VariantClear(&variant_);
    }

    const VARIANT& get() const noexcept
    {
        return variant_;
    }
    VARIANT& get() noexcept
    {
        return variant_;
    }
    // For an out parameter: clears what is held and hands out the slot.
    VARIANT* put() noexcept
    {
        VariantClear(&variant_);
        return &variant_;
    }
    // Gives up ownership: hands out what is held and holds VT_EMPTY.
    VARIANT release() noexcept
    {
        const VARIANT held = variant_;
        VariantInit(&variant_);
        return held;
    }

  private:
    VARIANT variant_;
};

} // namespace pellwick
