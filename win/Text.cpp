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
// Wine. The copy is one pass that notes every unit's bits on the way, since two (check, then
// copy) took 20 ns more per profile. Returns the end of the copy, or nullptr when `wide` holds
// any other character; the bytes written are then of no use. `to` has room for wide.size().
char* copyAscii(std::wstring_view wide, char* to, bool keepNulls)
{
    wchar_t units = 0;
    for (const wchar_t unit : wide)
    {
        units |= unit;
        *to = static_cast<char>(unit);
        to += keepNulls || unit != 0;
    }
    return units < 0x80 ? to : nullptr;
}

// The other way round: every ANSI code page reads ASCII bytes alone as those characters (a
// double-byte character starts with a byte above 0x7F), and the IDs the host is asked for are
// such. False when `ansi` holds any other byte; what was written is then of no use. `to` has
// room for ansi.size().
bool widenAscii(std::string_view ansi, wchar_t* to)
{
    unsigned char bytes = 0;
    for (const char byte : ansi)
    {
        bytes |= static_cast<unsigned char>(byte);
        *to++ = static_cast<unsigned char>(byte);
    }
    return bytes < 0x80;
}

// The system's conversion, into `to`, which has room for `room` bytes: maxAnsiSize(wide).
std::size_t convertAnsi(std::wstring_view wide, char* to, std::size_t room)
{
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), to,
                                           static_cast<int>(room), nullptr, nullptr);
    if (length <= 0)
    {
        throwLastError();
    }
    return static_cast<std::size_t>(length);
}

// The same conversion, ASCII copied: `to` has room for maxAnsiSize(wide) bytes.
std::size_t writeAnsi(std::wstring_view wide, char* to, std::size_t room)
{
    return copyAscii(wide, to, true) != nullptr ? wide.size() : convertAnsi(wide, to, room);
}

} // namespace

std::size_t maxAnsiSize(std::wstring_view wide)
{
    return maxAnsiSize(wide, ansiBytesPerUnit());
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

std::size_t AnsiConverter::maxSize(std::wstring_view wide) const
{
    return maxAnsiSize(wide, bytesPerUnit_);
}

std::size_t AnsiConverter::writeWithoutNulls(std::wstring_view wide, char* to) const
{
    const std::size_t room = maxAnsiSize(wide, bytesPerUnit_);
    if (char* const end = copyAscii(wide, to, false))
    {
        return static_cast<std::size_t>(end - to);
    }
    char* const end = to + convertAnsi(wide, to, room);
    return static_cast<std::size_t>(std::remove(to, end, '\0') - to);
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
    if (widenAscii(ansi, to))
    {
        return ansi.size();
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
