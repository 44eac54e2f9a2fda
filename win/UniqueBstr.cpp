#include "win/UniqueBstr.h"

#include "win/Text.h"

#include <climits>
#include <new>

namespace pellwick
{

UniqueBstr UniqueBstr::from(std::wstring_view text)
{
    if (text.size() > UINT_MAX / sizeof(wchar_t))
    {
        throw std::bad_alloc();
    }
    BSTR bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (bstr == nullptr)
    {
        throw std::bad_alloc();
    }
    return UniqueBstr(bstr);
}

UniqueBstr UniqueBstr::fromAnsi(std::string_view text)
{
    return from(toWide(text));
}

} // namespace pellwick
