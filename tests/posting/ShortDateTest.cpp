// The short date format: patterns, the calendar range, and the locale read at initialisation.
#include "posting/ShortDate.h"

#include "tests/support/HostFloatingPoint.h"
#include "tests/support/ThrownError.h"
#include "win/Error.h"
#include "win/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <vector>

using pellwick::Error;
using pellwick::ShortDateFormat;

namespace
{

const LCID kEnglishUs = MAKELCID(0x0409, SORT_DEFAULT);
const LCID kGerman = MAKELCID(0x0407, SORT_DEFAULT);
std::vector<LCID> g_locales; // filled by EnumSystemLocales

// Puts the thread's locale back to English (United States) and reads the format again.
class ThreadLocale : public testing::Test
{
  protected:
    void TearDown() override
    {
        SetThreadLocale(kEnglishUs);
        pellwick::initializeShortDateFormat();
    }
};

// The system's own short date for an OLE date, in the ANSI code page.
std::string systemShortDate(LCID locale, DATE date)
{
    SYSTEMTIME time{};
    if (!VariantTimeToSystemTime(date, &time))
    {
        return "(no system time)";
    }
    wchar_t wide[100] = {};
    if (GetDateFormatW(locale, DATE_SHORTDATE, &time, nullptr, wide, 100) == 0)
    {
        return "(no system date)";
    }
    return pellwick::toAnsi(std::wstring_view(wide));
}

} // namespace

TEST(ShortDateFormat, WritesThePatternsFields)
{
    struct Row
    {
        const wchar_t* pattern;
        const wchar_t* separator;
        DATE date;
        const char* expected;
    };
    const Row rows[] = {
        {L"M/d/yyyy", L"/", 0, "12/30/1899"},
        {L"", L"", 0, "12/30/99"}, // the locale gives nothing: m/d/yy with /
        {L"M/d/yyyy", L"", 36526, "1/1/2000"},
        {L"dd.MM.yyyy", L".", 36526, "01.01.2000"},
        {L"yyyy-MM-dd", L"/", 2958465, "9999-12-31"},
        {L"d/M/yy", L"-", 38415, "4-3-05"}, // '/' is the separator
        {L"y", L"/", 38415, "5"},
        {L"yyyyy", L"/", 38415, "2005"},
        {L"dd MMM yyyy", L"/", 36526, "01 Jan 2000"},
        {L"dddd, MMMM d, yyyy", L"/", 36526, "Saturday, January 1, 2000"},
        {L"ddd d", L"/", 45482, "Tue 9"},
        {L"D/M/Y", L".", 45482, "9.7.24"}, // letters regardless of case
        {L"d 'de' MMMM", L"/", 36526, "1 de January"},
        {L"'It''s' d", L"/", 36526, "It's 1"},
        {L"\"d/M\" d", L"/", 36526, "d/M 1"},
        {L"'open d", L"/", 36526, "open d"},
        {L"[d]", L"/", 36526, "[1]"},
        {L"M/d/yyyy", L"/", 36526.75, "1/1/2000"}, // no time of day
        {L"M/d/yyyy", L"/", 36526.999999, "1/1/2000"},
        {L"M/d/yyyy", L"/", -0.5, "12/30/1899"}, // negative: the integer part, toward zero
        {L"M/d/yyyy", L"/", -1.5, "12/29/1899"},
        {L"M/d/yyyy", L"/", 60, "2/28/1900"},
        {L"M/d/yyyy", L"/", 61, "3/1/1900"},
        {L"M/d/yyyy", L"/", 36585, "2/29/2000"},
        {L"M/d/yyyy", L"/", -693593, "1/1/0001"},
        {L"M/d/yyyy", L"/", -693593.999, "1/1/0001"},
        {L"M/d/yyyy", L"/", 2958465.999, "12/31/9999"},
        // The time of day is rounded to the millisecond: what rounds to midnight is the next day.
        {L"M/d/yyyy", L"/", 38000.999999999993, "1/15/2004"},
        {L"M/d/yyyy", L"/", 38000.999999995, "1/15/2004"},
        {L"M/d/yyyy", L"/", 38000.99999999, "1/14/2004"}, // 23:59:59.999
        {L"M/d/yyyy", L"/", 38000.9999999, "1/14/2004"},  // 23:59:59.991
        {L"M/d/yyyy", L"/", -0.999999999993, "12/31/1899"},
        {L"M/d/yyyy", L"/", -1.999999999993, "12/30/1899"},
        {L"d\u200F/M\u200F/yyyy", L"\u200F/", 36526, "1?/1?/2000"}, // the separator is in the pattern
        {L"d/M", L"\u200F/", 36526, "1?/1"},
        {L"d-/M", L"-/", 36526, "1-/1"},
        {L"d/M", L"-/", 36526, "1-/1"},
    };
    for (const Row& row : rows)
    {
        const ShortDateFormat format(kEnglishUs, row.pattern, row.separator);
        std::string text = "x";
        format.append(text, row.date);
        EXPECT_EQ(std::string("x") + row.expected, text)
            << "pattern " << row.pattern << ", date " << row.date;
    }
}

TEST(ShortDateFormat, RejectsDatesOutsideTheCalendar)
{
    struct Row
    {
        DATE date;
        const char* expected;
    };
    const Row rows[] = {
        {std::numeric_limits<double>::quiet_NaN(), "Invalid date: NaN is not a day of the years 1 to 9999"},
        {std::numeric_limits<double>::infinity(),
         "Invalid date: infinity is not a day of the years 1 to 9999"},
        {-std::numeric_limits<double>::infinity(),
         "Invalid date: -infinity is not a day of the years 1 to 9999"},
        {2958466, "Invalid date: 2958466 is not a day of the years 1 to 9999"},
        {-693594, "Invalid date: -693594 is not a day of the years 1 to 9999"},
        {1e300, "Invalid date: 1e+300 is not a day of the years 1 to 9999"},
        {2958465.999999995, "Invalid date: 2958465.99999999 is not a day of the years 1 to 9999"}, // midnight
    };
    const ShortDateFormat format(kEnglishUs, L"M/d/yyyy", L"/");
    for (const Row& row : rows)
    {
        std::string text = "kept";
        SCOPED_TRACE(row.expected);
        const Error error = THROWN_ERROR(format.append(text, row.date));
        EXPECT_EQ(row.expected, error.message());
        EXPECT_EQ(S_OK, error.code()) << row.expected;
        EXPECT_EQ("kept", text) << row.expected;
    }
}

// A host that unmasks invalid operation (and zero divide, overflow) gets the same words: the
// range test classifies NaN and the infinities before it compares, and nothing of it traps.
TEST(ShortDateFormat, RejectsDatesOutsideTheCalendarWithExceptionsUnmasked)
{
    const ShortDateFormat format(kEnglishUs, L"M/d/yyyy", L"/");
    for (const DATE date : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 1e308, -1e308})
    {
        std::string masked;
        std::string text = "kept";
        try
        {
            format.append(text, date);
        }
        catch (const Error& error)
        {
            masked = error.message();
        }
        std::string unmasked;
        pellwick::tests::FloatingPointState after;
        {
            const pellwick::tests::ScopedUnmaskingHost host;
            try
            {
                format.append(text, date);
            }
            catch (const Error& error)
            {
                unmasked = error.message();
            }
            after = pellwick::tests::floatingPointState();
        }
        SCOPED_TRACE(masked);
        EXPECT_NE(masked, "");
        EXPECT_EQ(masked, unmasked);
        EXPECT_EQ("kept", text);
        EXPECT_EQ(after.x87, pellwick::tests::kUnmaskingHost.x87);
        EXPECT_EQ(after.mxcsr & 0xFFC0u, pellwick::tests::kUnmaskingHost.mxcsr) << "control bits of MXCSR";
    }
}

// The calendar agrees with the system's for every day that the system converts.
TEST(ShortDateFormat, AgreesWithVariantTimeToSystemTime)
{
    const ShortDateFormat format(kEnglishUs, L"yyyy-MM-dd", L"/");
    for (double day = -657434; day <= 2958465; day += 997)
    {
        SYSTEMTIME time{};
        ASSERT_TRUE(VariantTimeToSystemTime(day, &time)) << day;
        char expected[16];
        std::snprintf(expected, sizeof expected, "%04u-%02u-%02u", time.wYear, time.wMonth, time.wDay);
        std::string text;
        format.append(text, day);
        ASSERT_EQ(expected, text) << "OLE day " << day;
    }
}

TEST(ShortDateFormat, NamesComeFromTheLocale)
{
    const ShortDateFormat format(kGerman, L"dddd, d. MMMM yyyy", L".");
    std::string text;
    format.append(text, 36526 + 60); // 1 March 2000, a Wednesday
    EXPECT_EQ("Mittwoch, 1. M\xE4rz 2000", text);
}

// The system's own short date (GetDateFormat) is an independent judge for real locales with
// the Gregorian calendar.
TEST(ShortDateFormat, AgreesWithTheSystemsShortDate)
{
    const LCID locales[] = {0x0409, 0x0809, 0x0407, 0x040C, 0x0410, 0x0413, 0x0419, 0x0405,
                            0x040E, 0x0411, 0x0412, 0x0804, 0x041F, 0x0816, 0x0C0A};
    for (const LCID locale : locales)
    {
        const ShortDateFormat format(locale);
        for (const DATE date : {0.0, 36526.0, 38415.0, 45482.0, 2958465.0})
        {
            std::string text;
            format.append(text, date);
            EXPECT_EQ(systemShortDate(locale, date), text)
                << "locale " << std::hex << locale << std::dec << ", date " << date;
        }
    }
}

TEST_F(ThreadLocale, InitialisationReadsTheThreadsLocaleOnce)
{
    SetThreadLocale(kEnglishUs);
    pellwick::initializeShortDateFormat();
    EXPECT_EQ("12/30/1899", pellwick::formatShortDate(0));

    ASSERT_TRUE(SetThreadLocale(kGerman));
    EXPECT_EQ("12/30/1899", pellwick::formatShortDate(0)) << "read at initialisation, not per call";
    pellwick::initializeShortDateFormat();
    EXPECT_EQ("30.12.1899", pellwick::formatShortDate(0));
    EXPECT_EQ(systemShortDate(kGerman, 36585), pellwick::formatShortDate(36585.5));
    // Wine writes German dates d.M.yyyy, Windows dd.MM.yyyy.
    const std::string leapDay = pellwick::formatShortDate(36585.5);
    EXPECT_TRUE(leapDay == "29.2.2000" || leapDay == "29.02.2000") << leapDay;
}

namespace
{

BOOL CALLBACK collectLocale(LPWSTR name)
{
    g_locales.push_back(static_cast<LCID>(std::wcstoul(name, nullptr, 16)));
    return TRUE;
}

} // namespace

// Every locale the system knows, a few dates each, one a hair below midnight: the pattern's
// separator is written once, whatever marks the locale puts around it.
TEST(ShortDateFormat, AgreesWithTheSystemForEveryLocale)
{
    g_locales.clear();
    ASSERT_TRUE(EnumSystemLocalesW(collectLocale, LCID_SUPPORTED));
    ASSERT_GT(g_locales.size(), 100u);
    for (const LCID locale : g_locales)
    {
        const ShortDateFormat format(locale);
        for (const DATE date : {0.0, 36585.0, 38000.999999999993, 45482.25})
        {
            std::string text;
            format.append(text, date);
            EXPECT_EQ(systemShortDate(locale, date), text)
                << "locale " << std::hex << locale << std::dec << ", date " << date;
        }
    }
}

// The post gives write() exactly maxSize() bytes of room: every name of every locale, in every
// field, stays inside it, and write() agrees with append().
TEST(ShortDateFormat, WritesWithinItsMostSize)
{
    g_locales.clear();
    ASSERT_TRUE(EnumSystemLocalesW(collectLocale, LCID_SUPPORTED));
    constexpr char kSentinel = '\x5A';
    for (const LCID locale : g_locales)
    {
        const ShortDateFormat formats[] = {
            ShortDateFormat(locale), ShortDateFormat(locale, L"dddd ddd dd d MMMM MMM MM M yyyy yy y", L"/")};
        for (const ShortDateFormat& format : formats)
        {
            // Two years of days: every month name and every day name, one- and two-digit days.
            for (DATE date = 36526; date < 36526 + 731; ++date)
            {
                std::vector<char> room(format.maxSize() + 16, kSentinel);
                const size_t written = format.write(room.data(), date);
                std::string text;
                format.append(text, date);
                ASSERT_LE(written, format.maxSize())
                    << "locale " << std::hex << locale << std::dec << ", date " << date;
                ASSERT_EQ(text, std::string_view(room.data(), written));
                ASSERT_EQ(std::vector<char>(16, kSentinel), std::vector<char>(room.end() - 16, room.end()))
                    << "locale " << std::hex << locale << std::dec << ", date " << date;
            }
        }
    }
}
