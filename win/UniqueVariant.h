// Sole owner of a VARIANT.
#pragma once

#include "win/UniqueHandle.h"

#include <windows.h>
#include <oleauto.h>

namespace pellwick
{

// Empty is VT_EMPTY; what it holds is given back with VariantClear.
using UniqueVariant = UniqueStruct<VARIANT, VariantInit, VariantClear>;

} // namespace pellwick
