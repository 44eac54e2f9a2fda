// Dates in the user's short date format, as the post writes them.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pellwick
{

// A short date pattern, split into its fields once, with the locale's date separator and month
// and day names. The pattern's letters: d, dd (day), ddd, dddd (day name), M, MM (month), MMM,
// MMMM (month name), y (year of the century), yy (two digits), yyyy (the whole year); letters
// are read without regard to case, as "m/d/yy" means month, day and year. '/' stands for the
// date separator, unless the pattern already holds the whole separator there (as "d\u200F/M"
// with the separator "\u200F/"), when it stands for itself; text in single or double quotes
// is literal ('' inside single quotes is one quote), and every other character stands for
// itself.
class ShortDateFormat
{
  public:
    // The locale's LOCALE_SSHORTDATE and LOCALE_SDATE.
    explicit ShortDateFormat(LCID locale);
    // A given pattern and separator with the locale's names; an empty pattern is "m/d/yy", an
    // empty separator "/".
    ShortDateFormat(LCID locale, std::wstring_view pattern, std::wstring_view separator);

    // Appends the date part of `date` (an OLE date: days since 30 December 1899, the date part
    // of a negative value being its integer part truncated toward zero); never a time of day.
    // As in the system's own conversions, the time of day is rounded to the millisecond first,
    // so a hair before midnight is the next day. Throws Error, appending nothing, when `date`
    // is not a day of the years 1 to 9999 (NaN and infinities included): "Invalid date:
    // <value> is not a day of the years 1 to 9999".
    void append(std::string& out, DATE date) const;

    // The most bytes write() puts for any date: the literals, the longest names and the digits.
    size_t maxSize() const noexcept
    {
        return maxSize_;
    }
    // Writes the date part of `date` as append() does, straight to `to`, which has room for
    // maxSize() bytes; returns how many it wrote. Throws as append() does, before it writes.
    size_t write(char* to, DATE date) const;

  private:
    enum class Field
    {
        Literal,
        Day,
        Day2,
        DayAbbreviation,
        DayName,
        Month,
        Month2,
        MonthAbbreviation,
        MonthName,
        Year,
        Year2,
        Year4,
    };
    struct Token
    {
        Field field;
        std::string literal; // Field::Literal only; the separator is folded in
    };

    void parse(std::wstring_view pattern, std::wstring_view separator);
    void appendLiteral(std::string_view text);

    std::vector<Token> tokens_;
    std::array<std::string, 12> monthNames_;
    std::array<std::string, 12> monthAbbreviations_;
    std::array<std::string, 7> dayNames_; // Monday first, as the locale numbers them
    std::array<std::string, 7> dayAbbreviations_;
    size_t maxSize_ = 0;
};

// Reads the short date format of the calling thread's locale (GetThreadLocale), used for every
// date from then on. The module calls it once when it is loaded; a test sets the thread locale
// first. Formatting before any initialisation initialises from the calling thread.
void initializeShortDateFormat();

// The format read by initializeShortDateFormat.
const ShortDateFormat& shortDateFormat();

// The date part of `date` in that format (see ShortDateFormat::append).
std::string formatShortDate(DATE date);

} // namespace pellwick
