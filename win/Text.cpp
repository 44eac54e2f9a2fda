#include "win/Text.h"

#include "win/Error.h"

#include <oleauto.h>

#include <climits>

namespace pellwick
{

std::string toAnsi(std::wstring_view wide)
{
    if (wide.empty())
    {
        return {};
    }
    if (wide.size() > INT_MAX / 4)
    {
        throw Error("Text is too long");
    }
    const int wideLength = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
    {
        throwLastError();
    }
    std::string ansi(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, ansi.data(), length, nullptr, nullptr);
    return ansi;
}

std::string toAnsi(BSTR text)
{
    return text == nullptr ? std::string() : toAnsi(std::wstring_view(text, SysStringLen(text)));
}

std::wstring toWide(std::string_view ansi)
{
    if (ansi.empty())
    {
        return {};
    }
    if (ansi.size() > INT_MAX)
    {
        throw Error("Text is too long");
    }
    const int ansiLength = static_cast<int>(ansi.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), ansiLength, nullptr, 0);
    if (length <= 0)
    {
        throwLastError();
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), ansiLength, wide.data(), length);
    return wide;
}

} // namespace pellwick
