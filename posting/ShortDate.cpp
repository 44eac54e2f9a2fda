#include "posting/ShortDate.h"

#include "win/Error.h"
#include "win/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pellwick
{

namespace
{

std::wstring localeText(LCID locale, LCTYPE type)
{
    const int length = GetLocaleInfoW(locale, type, nullptr, 0);
    if (length <= 1)
    {
        return {};
    }
    std::wstring text(static_cast<size_t>(length), L'\0');
    if (GetLocaleInfoW(locale, type, text.data(), length) != length)
    {
        return {};
    }
    text.pop_back(); // the terminating null
    return text;
}

wchar_t lower(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// OLE dates of the first and the last day of the years 1 to 9999.
constexpr long kFirstOleDay = -693593; // 1 January 1
constexpr long kLastOleDay = 2958465;  // 31 December 9999

struct CivilDate
{
    unsigned year;    // 1 to 9999
    unsigned month;   // 1 to 12
    unsigned day;     // 1 to 31
    unsigned weekday; // 0 Monday to 6 Sunday
};

// The proleptic Gregorian calendar date of an OLE day of the years 1 to 9999 (H. Hinnant's
// civil_from_days, counted from 1 March of the year 0). In those years the count is never
// negative, so it runs unsigned, where a division by a constant is a multiplication.
CivilDate civilFromOleDay(long oleDay)
{
    constexpr long kOleDayOfMarch1Year0 = -693899;
    const auto z = static_cast<unsigned>(oleDay - kOleDayOfMarch1Year0);
    const unsigned era = z / 146097;
    const unsigned doe = z - era * 146097;
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const unsigned year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    const unsigned weekday = (z + 2) % 7; // 1 March of the year 0 was a Wednesday
    return {year, month, day, weekday};
}

[[noreturn]] void throwInvalidDate(DATE date)
{
    char value[64];
    if (std::isnan(date))
    {
        std::snprintf(value, sizeof value, "NaN");
    }
    else if (std::isinf(date))
    {
        std::snprintf(value, sizeof value, "%sinfinity", date < 0 ? "-" : "");
    }
    else
    {
        std::snprintf(value, sizeof value, "%.15g", date);
    }
    throw Error(std::string("Invalid date: ") + value + " is not a day of the years 1 to 9999");
}

// Writes `value` (below 100) in decimal, with a leading zero if `padded`.
char* writeTwoDigits(char* to, unsigned value, bool padded)
{
    if (padded || value >= 10)
    {
        *to++ = static_cast<char>('0' + value / 10);
    }
    *to++ = static_cast<char>('0' + value % 10);
    return to;
}

char* writeText(char* to, std::string_view text)
{
    return std::copy(text.begin(), text.end(), to);
}

size_t longest(const auto& names)
{
    size_t most = 0;
    for (const std::string& name : names)
    {
        most = std::max(most, name.size());
    }
    return most;
}

// The day of an OLE date, counted like the date itself, as the system's conversions read it:
// the time of day (the fraction's absolute value) rounded to the millisecond, and a time that
// rounds to midnight counted as the next day. Nullopt outside the years 1 to 9999.
std::optional<long> oleDay(DATE date)
{
    // NaN and the infinities first, by classification: an ordered comparison with NaN raises
    // invalid-operation, which traps where the host has unmasked it.
    if (!std::isfinite(date) || date <= kFirstOleDay - 1.0 || date >= kLastOleDay + 1.0)
    {
        return std::nullopt;
    }
    long day = static_cast<long>(date); // toward zero
    // round(x) >= n for the milliseconds x of the time of day, without a library call.
    constexpr double kMillisecondsPerDay = 86400000.0;
    if (std::fabs(date - static_cast<double>(day)) * kMillisecondsPerDay >= kMillisecondsPerDay - 0.5)
    {
        ++day;
    }
    if (day > kLastOleDay)
    {
        return std::nullopt;
    }
    return day;
}

} // namespace

ShortDateFormat::ShortDateFormat(LCID locale)
    : ShortDateFormat(locale, localeText(locale, LOCALE_SSHORTDATE), localeText(locale, LOCALE_SDATE))
{
}

ShortDateFormat::ShortDateFormat(LCID locale, std::wstring_view pattern, std::wstring_view separator)
{
    parse(pattern.empty() ? L"m/d/yy" : pattern, separator.empty() ? L"/" : separator);
    for (LCTYPE i = 0; i < 12; ++i)
    {
        monthNames_[i] = toAnsi(localeText(locale, LOCALE_SMONTHNAME1 + i));
        monthAbbreviations_[i] = toAnsi(localeText(locale, LOCALE_SABBREVMONTHNAME1 + i));
    }
    for (LCTYPE i = 0; i < 7; ++i)
    {
        dayNames_[i] = toAnsi(localeText(locale, LOCALE_SDAYNAME1 + i));
        dayAbbreviations_[i] = toAnsi(localeText(locale, LOCALE_SABBREVDAYNAME1 + i));
    }
    for (const Token& token : tokens_)
    {
        switch (token.field)
        {
        case Field::Literal:
            maxSize_ += token.literal.size();
            break;
        case Field::DayAbbreviation:
            maxSize_ += longest(dayAbbreviations_);
            break;
        case Field::DayName:
            maxSize_ += longest(dayNames_);
            break;
        case Field::MonthAbbreviation:
            maxSize_ += longest(monthAbbreviations_);
            break;
        case Field::MonthName:
            maxSize_ += longest(monthNames_);
            break;
        case Field::Year4:
            maxSize_ += 4;
            break;
        default: // day, month or year of the century: two digits at most
            maxSize_ += 2;
            break;
        }
    }
}

void ShortDateFormat::appendLiteral(std::string_view text)
{
    if (text.empty())
    {
        return;
    }
    if (tokens_.empty() || tokens_.back().field != Field::Literal)
    {
        tokens_.push_back({Field::Literal, {}});
    }
    tokens_.back().literal += text;
}

void ShortDateFormat::parse(std::wstring_view pattern, std::wstring_view separator)
{
    size_t i = 0;
    while (i < pattern.size())
    {
        const wchar_t c = pattern[i];
        const wchar_t letter = lower(c);
        if (letter == L'd' || letter == L'm' || letter == L'y')
        {
            size_t end = i + 1;
            while (end < pattern.size() && lower(pattern[end]) == letter)
            {
                ++end;
            }
            const size_t count = end - i;
            static constexpr Field days[] = {Field::Day, Field::Day2, Field::DayAbbreviation, Field::DayName};
            static constexpr Field months[] = {Field::Month, Field::Month2, Field::MonthAbbreviation,
                                               Field::MonthName};
            static constexpr Field years[] = {Field::Year, Field::Year2, Field::Year4, Field::Year4};
            const size_t index = (count < 4 ? count : 4) - 1;
            tokens_.push_back({letter == L'd'   ? days[index]
                               : letter == L'm' ? months[index]
                                                : years[index],
                               {}});
            i = end;
        }
        else if (c == L'/')
        {
            // Some locales' patterns already carry the separator's text around the '/' (a
            // right-to-left mark with it): there the rest of the separator is written as the
            // pattern's own text, and the '/' stands for itself, so nothing is doubled.
            const size_t slash = separator.find(L'/');
            const bool carried = slash != std::wstring_view::npos && i >= slash &&
                                 pattern.substr(i - slash, separator.size()) == separator;
            appendLiteral(carried ? std::string("/") : toAnsi(separator));
            ++i;
        }
        else if (c == L'\'' || c == L'"')
        {
            // A quoted literal; inside single quotes two quotes stand for one.
            std::wstring text;
            ++i;
            while (i < pattern.size())
            {
                if (pattern[i] == c)
                {
                    if (c == L'\'' && i + 1 < pattern.size() && pattern[i + 1] == L'\'')
                    {
                        text += L'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += pattern[i++];
            }
            appendLiteral(toAnsi(text));
        }
        else
        {
            size_t end = i + 1;
            while (end < pattern.size() &&
                   std::wstring_view(L"dDmMyY/'\"").find(pattern[end]) == std::wstring_view::npos)
            {
                ++end;
            }
            appendLiteral(toAnsi(pattern.substr(i, end - i)));
            i = end;
        }
    }
}

void ShortDateFormat::append(std::string& out, DATE date) const
{
    const size_t size = out.size();
    out.resize(size + maxSize_);
    try
    {
        out.resize(size + write(out.data() + size, date));
    }
    catch (...)
    {
        out.resize(size);
        throw;
    }
}

size_t ShortDateFormat::write(char* const to, DATE date) const
{
    const std::optional<long> day = oleDay(date);
    if (!day)
    {
        throwInvalidDate(date);
    }
    const CivilDate civil = civilFromOleDay(*day);
    char* end = to;
    for (const Token& token : tokens_)
    {
        switch (token.field)
        {
        case Field::Literal:
            end = writeText(end, token.literal);
            break;
        case Field::Day:
            end = writeTwoDigits(end, civil.day, false);
            break;
        case Field::Day2:
            end = writeTwoDigits(end, civil.day, true);
            break;
        case Field::DayAbbreviation:
            end = writeText(end, dayAbbreviations_[civil.weekday]);
            break;
        case Field::DayName:
            end = writeText(end, dayNames_[civil.weekday]);
            break;
        case Field::Month:
            end = writeTwoDigits(end, civil.month, false);
            break;
        case Field::Month2:
            end = writeTwoDigits(end, civil.month, true);
            break;
        case Field::MonthAbbreviation:
            end = writeText(end, monthAbbreviations_[civil.month - 1]);
            break;
        case Field::MonthName:
            end = writeText(end, monthNames_[civil.month - 1]);
            break;
        case Field::Year:
            end = writeTwoDigits(end, civil.year % 100, false);
            break;
        case Field::Year2:
            end = writeTwoDigits(end, civil.year % 100, true);
            break;
        case Field::Year4:
            end = writeTwoDigits(end, civil.year / 100, true);
            end = writeTwoDigits(end, civil.year % 100, true);
            break;
        }
    }
    return static_cast<size_t>(end - to);
}

namespace
{

// Read once, on the thread that initialises the module.
std::optional<ShortDateFormat> g_format;

} // namespace

void initializeShortDateFormat()
{
    g_format.emplace(GetThreadLocale());
}

const ShortDateFormat& shortDateFormat()
{
    if (!g_format)
    {
        initializeShortDateFormat();
    }
    return *g_format;
}

std::string formatShortDate(DATE date)
{
    std::string text;
    shortDateFormat().append(text, date);
    return text;
}

} // namespace pellwick
