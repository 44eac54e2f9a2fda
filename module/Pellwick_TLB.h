// The embedded type library's identity.
#pragma once

#include <objbase.h>

namespace pellwick
{

// {7CDBFC0D-6F34-4874-B945-C9898D5C2BEE}
inline constexpr GUID LIBID_Pellwick = {
    0x7CDBFC0D, 0x6F34, 0x4874, {0xB9, 0x45, 0xC9, 0x89, 0x8D, 0x5C, 0x2B, 0xEE}};
inline constexpr WORD kPellwickLibraryMajorVersion = 1;
inline constexpr WORD kPellwickLibraryMinorVersion = 0;
inline constexpr LCID kPellwickLibraryLocale = 0x0409;

} // namespace pellwick
