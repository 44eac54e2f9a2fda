// A GUID as the registry writes it.
#pragma once

#include <objbase.h>

#include <iterator>
#include <string>

namespace pellwick
{

// "{1FFB8E4F-A941-4008-826D-A6932019D9E6}": braced, upper-case hexadecimal.
inline std::wstring bracedGuid(REFGUID guid)
{
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, static_cast<int>(std::size(text)));
    return text;
}

} // namespace pellwick
