#include "win/UniqueBstr.h"

#include "win/Error.h"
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
    if (text.size() > INT_MAX / sizeof(wchar_t))
    {
        throw Error("Text is too long");
    }
    // Converted straight into a string of the most units it can take, cut where it ends.
    UniqueBstr wide(SysAllocStringLen(nullptr, static_cast<UINT>(text.size())));
    if (wide.get() == nullptr)
    {
        throw std::bad_alloc();
    }
    const size_t length = writeWide(text, wide.get());
    if (length != text.size())
    {
        return from(std::wstring_view(wide.get(), length));
    }
    return wide;
}

void UniqueBstr::assignAnsi(std::string_view text)
{
    if (get() != nullptr && !text.empty() && SysStringLen(get()) == text.size() &&
        writeWide(text, get()) == text.size())
    {
        return;
    }
    *this = fromAnsi(text);
}

} // namespace pellwick
