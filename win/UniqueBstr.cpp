#include "win/UniqueBstr.h"

#include "win/Error.h"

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
    if (text.size() > INT_MAX / sizeof(wchar_t))
    {
        throw Error("Text is too long");
    }
    // No ANSI code page gives more UTF-16 units than bytes: convert straight into a string of
    // that length and cut it where the conversion ends.
    const int ansiLength = static_cast<int>(text.size());
    UniqueBstr wide(SysAllocStringLen(nullptr, static_cast<UINT>(ansiLength)));
    if (wide.get() == nullptr)
    {
        throw std::bad_alloc();
    }
    if (ansiLength == 0)
    {
        return wide;
    }
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), ansiLength, wide.get(), ansiLength);
    if (length <= 0)
    {
        throwLastError();
    }
    if (length == ansiLength)
    {
        return wide;
    }
    return from(std::wstring_view(wide.get(), static_cast<size_t>(length)));
}

void UniqueBstr::assignAnsi(std::string_view text)
{
    if (bstr_ != nullptr && !text.empty() && SysStringLen(bstr_) == text.size() &&
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bstr_,
                            static_cast<int>(text.size())) == static_cast<int>(text.size()))
    {
        return;
    }
    *this = fromAnsi(text);
}

} // namespace pellwick
