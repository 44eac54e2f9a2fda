// The ANSI and wide conversions and UniqueBstr::assignAnsi, in the ANSI code page of the process:
// Windows-1252 by default, and code page 932 (double-byte) in a second run of this program
// (tests/win/CMakeLists.txt). The system's own conversions with that code page are the oracle;
// a row also names the exact text for those two code pages where it is certain.
#include "win/Text.h"

#include "win/UniqueBstr.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace std::string_literals;

namespace
{

// What the system makes of the text with the process's ANSI code page, named by its number.
std::string systemAnsi(std::wstring_view wide)
{
    const int size = WideCharToMultiByte(GetACP(), 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
    {
        WideCharToMultiByte(GetACP(), 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), size,
                            nullptr, nullptr);
    }
    return ansi;
}

std::wstring systemWide(std::string_view ansi)
{
    const int size = MultiByteToWideChar(GetACP(), 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
    {
        MultiByteToWideChar(GetACP(), 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), size);
    }
    return wide;
}

// The row's text for this process's code page; nullopt where the row leaves it to the system.
template <class Text>
std::optional<Text> forThisCodePage(const std::optional<Text>& in1252, const std::optional<Text>& in932)
{
    switch (GetACP())
    {
    case 1252:
        return in1252;
    case 932:
        return in932;
    default:
        return std::nullopt;
    }
}

// The run that asks for a code page (PELLWICK_EXPECT_ACP) has it.
TEST(AnsiText, RunsInTheCodePageAskedFor)
{
    const char* asked = std::getenv("PELLWICK_EXPECT_ACP");
    EXPECT_EQ(GetACP(), asked == nullptr ? 1252u : static_cast<UINT>(std::atoi(asked)));
}

TEST(AnsiText, WideToAnsi)
{
    struct Row
    {
        const char* name;
        std::wstring wide;
        std::optional<std::string> in1252 = std::nullopt;
        std::optional<std::string> in932 = std::nullopt;
    };
    const Row rows[] = {
        {.name = "empty", .wide = L"", .in1252 = "", .in932 = ""},
        {.name = "ASCII", .wide = L"Disc 1", .in1252 = "Disc 1", .in932 = "Disc 1"},
        {.name = "ASCII's ends", .wide = L"\x01 \\~\x7f", .in1252 = "\x01 \\~\x7f", .in932 = "\x01 \\~\x7f"},
        {.name = "same length, western",
         .wide = L"Caf\xe9 \x20ac"
                 L"5",
         .in1252 = "Caf\xe9 \x80"
                   "5"},
        {.name = "longer, double-byte", .wide = L"\x65e5\x672c", .in1252 = "??", .in932 = "\x93\xfa\x96\x7b"},
        {.name = "half-width katakana, one byte", .wide = L"\xff71", .in932 = "\xb1"},
        {.name = "embedded null", .wide = L"a\0b"s, .in1252 = "a\0b"s, .in932 = "a\0b"s},
        {.name = "nulls beside a western character", .wide = L"\0\xe9\0"s, .in1252 = "\0\xe9\0"s},
        {.name = "outside the basic plane", .wide = L"\xd83d\xdcbf"},
        {.name = "lone surrogate", .wide = L"x\xd83d"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string ansi = pellwick::toAnsi(row.wide);
        EXPECT_EQ(ansi, systemAnsi(row.wide));
        if (const auto exact = forThisCodePage(row.in1252, row.in932))
        {
            EXPECT_EQ(ansi, *exact);
        }
        EXPECT_LE(ansi.size(), pellwick::maxAnsiSize(row.wide));

        // In place, as the post takes host texts: the same bytes, but for null characters.
        const pellwick::AnsiConverter converter;
        std::string inPlace(converter.maxSize(row.wide), '\x7f');
        inPlace.resize(converter.writeWithoutNulls(row.wide, inPlace.data()));
        std::string withoutNulls = ansi;
        std::erase(withoutNulls, '\0');
        EXPECT_EQ(inPlace, withoutNulls);

        // A BSTR's whole text, embedded nulls included.
        const pellwick::UniqueBstr bstr = pellwick::UniqueBstr::from(row.wide);
        EXPECT_EQ(pellwick::toAnsi(bstr.get()), ansi);
    }
    EXPECT_EQ(pellwick::toAnsi(static_cast<BSTR>(nullptr)), "");
}

TEST(AnsiText, AnsiToWide)
{
    struct Row
    {
        const char* name;
        std::string ansi;
        std::optional<std::wstring> in1252 = std::nullopt;
        std::optional<std::wstring> in932 = std::nullopt;
    };
    const Row rows[] = {
        {.name = "empty", .ansi = "", .in1252 = L"", .in932 = L""},
        {.name = "ASCII", .ansi = "Disc 1", .in1252 = L"Disc 1", .in932 = L"Disc 1"},
        {.name = "ASCII's ends", .ansi = "\x01 \\~\x7f", .in1252 = L"\x01 \\~\x7f", .in932 = L"\x01 \\~\x7f"},
        {.name = "same length, western", .ansi = "Caf\xe9 \x80", .in1252 = L"Caf\xe9 \x20ac"},
        {.name = "double-byte, fewer units",
         .ansi = "\x93\xfa\x96\x7b",
         .in1252 = L"\x201c\xfa\x2013{",
         .in932 = L"\x65e5\x672c"},
        {.name = "half-width katakana", .ansi = "\xb1", .in1252 = L"\xb1", .in932 = L"\xff71"},
        {.name = "embedded null", .ansi = "a\0b"s, .in1252 = L"a\0b"s, .in932 = L"a\0b"s},
        {.name = "lead byte at the end", .ansi = "A\x93", .in1252 = L"A\x201c"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::wstring wide = pellwick::toWide(row.ansi);
        EXPECT_EQ(wide, systemWide(row.ansi));
        if (const auto exact = forThisCodePage(row.in1252, row.in932))
        {
            EXPECT_EQ(wide, *exact);
        }
        EXPECT_LE(wide.size(), row.ansi.size()); // writeWide's room
    }
}

// assignAnsi rewrites the string in place only when the text fills it exactly; otherwise it
// takes a new one. Either way the string holds the whole text.
TEST(UniqueBstr, AssignAnsi)
{
    struct Row
    {
        const char* name;
        const wchar_t* before; // null: no string yet
        std::string text;
        bool keptIn1252;
        bool keptIn932;
    };
    const Row rows[] = {
        {"no string yet", nullptr, "Disc", false, false},
        {"same length", L"abcd", "Disc", true, true},
        {"shorter text", L"abcdef", "Disc", false, false},
        {"longer text", L"ab", "Disc", false, false},
        {"as many bytes, fewer units in a double-byte code page", L"abcd", "\x93\xfa\x96\x7b", true, false},
        {"embedded null", L"abc", "a\0b"s, true, true},
        {"empty text", L"abc", "", false, false},
        {"empty string, empty text", L"", "", false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        pellwick::UniqueBstr bstr;
        if (row.before != nullptr)
        {
            bstr = pellwick::UniqueBstr::from(row.before);
        }
        const BSTR before = bstr.get();
        bstr.assignAnsi(row.text);
        EXPECT_EQ(bstr.view(), systemWide(row.text));
        EXPECT_EQ(bstr.view(), pellwick::toWide(row.text));
        if (GetACP() == 1252 || GetACP() == 932)
        {
            EXPECT_EQ(bstr.get() == before, GetACP() == 1252 ? row.keptIn1252 : row.keptIn932);
        }
    }
}

} // namespace
