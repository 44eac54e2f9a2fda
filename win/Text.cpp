#include "win/Text.h"

#include "win/Error.h"

#include <oleauto.h>

#include <algorithm>
#include <climits>

namespace pellwick
{

namespace
{

// The most bytes the ANSI code page needs for one UTF-16 unit: a character outside the basic
// plane takes two units and at most four bytes. Asked by each conversion or converter: a
// function-local static would take a lock of the runtime's that outlives the module.
std::size_t ansiBytesPerUnit()
{
    CPINFO info{};
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize < 1)
    {
        return 3;
    }
    return std::min<std::size_t>(info.MaxCharSize, 3);
}

std::size_t maxAnsiSize(std::wstring_view wide, std::size_t bytesPerUnit)
{
    if (wide.size() > INT_MAX / 4)
    {
        throw Error("Text is too long");
    }
    return wide.size() * bytesPerUnit;
}

// Every ANSI code page writes a text of ASCII characters alone as those characters, a byte
// each, and most of the host's texts are such (titles, ratios): they are copied without the
// system's conversion, which took 60 of the post builder's 450 ns per profile of its own under
// Wine. Nothing is written when `wide` holds any other character.
bool copyAscii(std::wstring_view wide, char* to)
{
    if (std::any_of(wide.begin(), wide.end(), [](wchar_t unit) { return unit >= 0x80; }))
    {
        return false;
    }
    std::transform(wide.begin(), wide.end(), to, [](wchar_t unit) { return static_cast<char>(unit); });
    return true;
}

std::size_t writeAnsi(std::wstring_view wide, char* to, std::size_t room)
{
    if (wide.size() <= room && copyAscii(wide, to))
    {
        return wide.size();
    }
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), to,
                                           static_cast<int>(room), nullptr, nullptr);
    if (length <= 0)
    {
        throwLastError();
    }
    return static_cast<std::size_t>(length);
}

} // namespace

std::size_t maxAnsiSize(std::wstring_view wide)
{
    return maxAnsiSize(wide, ansiBytesPerUnit());
}

std::size_t writeAnsi(std::wstring_view wide, char* to)
{
    if (wide.size() <= INT_MAX / 4 && copyAscii(wide, to))
    {
        return wide.size();
    }
    return writeAnsi(wide, to, maxAnsiSize(wide));
}

std::string toAnsi(std::wstring_view wide)
{
    return AnsiConverter()(wide);
}

AnsiConverter::AnsiConverter() noexcept : bytesPerUnit_(ansiBytesPerUnit())
{
}

std::string AnsiConverter::operator()(std::wstring_view wide) const
{
    const std::size_t room = maxAnsiSize(wide, bytesPerUnit_);
    std::string ansi(room, '\0');
    ansi.resize(writeAnsi(wide, ansi.data(), room));
    return ansi;
}

std::string AnsiConverter::operator()(BSTR text) const
{
    return text == nullptr ? std::string() : (*this)(std::wstring_view(text, SysStringLen(text)));
}

std::string toAnsi(BSTR text)
{
    return AnsiConverter()(text);
}

std::wstring toWide(std::string_view ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(writeWide(ansi, wide.data()));
    return wide;
}

std::size_t writeWide(std::string_view ansi, wchar_t* to)
{
    if (ansi.empty())
    {
        return 0;
    }
    if (ansi.size() > INT_MAX / sizeof(wchar_t))
    {
        throw Error("Text is too long");
    }
    const int length = static_cast<int>(ansi.size());
    const int written = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, to, length);
    if (written <= 0)
    {
        throwLastError();
    }
    return static_cast<std::size_t>(written);
}

} // namespace pellwick
