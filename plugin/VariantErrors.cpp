#include "plugin/VariantErrors.h"

#include "win/Error.h"

namespace pellwick
{

void throwInvalidConversion()
{
    throw Error("Invalid variant type conversion");
}

void throwNotAnArray()
{
    throw Error("Variant is not an array");
}

void throwOutOfBounds()
{
    throw Error("Variant array index out of bounds");
}

} // namespace pellwick
