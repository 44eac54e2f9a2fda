// The host's event data as the posting command's item identifier.
#include "plugin/EventData.h"

#include "tests/support/ThrownError.h"
#include "win/Error.h"
#include "win/UniqueVariant.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace
{

using pellwick::UniqueVariant;

constexpr const char* kInvalid = "Invalid variant type conversion";

struct EventRow
{
    const char* name;
    std::function<void(VARIANT&)> fill;
    LONG expected;
    const char* error; // null when `expected` is the result
};

void setCurrency(VARIANT& v, long long scaled)
{
    v.vt = VT_CY;
    v.cyVal.int64 = scaled;
}

TEST(EventData, ConvertsEachTypeByItsRule)
{
    static LONG byRefLong = 1;
    static double byRefDouble = 2.5;
    static VARIANT byRefVariant = [] {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = 1;
        return v;
    }();
    static VARIANT byRefNullText = [] {
        VARIANT v;
        v.vt = VT_BYREF | VT_BSTR;
        v.pbstrVal = nullptr;
        return v;
    }();
    const EventRow rows[] = {
        {"I4 1", [](VARIANT& v) { v.vt = VT_I4, v.lVal = 1; }, 1, nullptr},
        {"I4 -7", [](VARIANT& v) { v.vt = VT_I4, v.lVal = -7; }, -7, nullptr},
        {"I4 min", [](VARIANT& v) { v.vt = VT_I4, v.lVal = LONG_MIN; }, LONG_MIN, nullptr},
        {"I1 -1", [](VARIANT& v) { v.vt = VT_I1, v.cVal = -1; }, -1, nullptr},
        {"UI1 255", [](VARIANT& v) { v.vt = VT_UI1, v.bVal = 255; }, 255, nullptr},
        {"I2 -300", [](VARIANT& v) { v.vt = VT_I2, v.iVal = -300; }, -300, nullptr},
        {"UI2 65535", [](VARIANT& v) { v.vt = VT_UI2, v.uiVal = 65535; }, 65535, nullptr},
        {"INT 5", [](VARIANT& v) { v.vt = VT_INT, v.intVal = 5; }, 5, nullptr},
        {"UI4 max int", [](VARIANT& v) { v.vt = VT_UI4, v.ulVal = LONG_MAX; }, LONG_MAX, nullptr},
        {"UI4 above int", [](VARIANT& v) { v.vt = VT_UI4, v.ulVal = 0x80000000u; }, 0, kInvalid},
        {"I8 1", [](VARIANT& v) { v.vt = VT_I8, v.llVal = 1; }, 1, nullptr},
        {"I8 above int", [](VARIANT& v) { v.vt = VT_I8, v.llVal = 0x100000001LL; }, 0, kInvalid},
        {"UI8 2", [](VARIANT& v) { v.vt = VT_UI8, v.ullVal = 2; }, 2, nullptr},
        {"R8 0.5", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 0.5; }, 0, nullptr},
        {"R8 1.5", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 1.5; }, 2, nullptr},
        {"R8 2.5", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 2.5; }, 2, nullptr},
        {"R8 1.4999", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 1.4999; }, 1, nullptr},
        {"R8 0.5000001", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 0.5000001; }, 1, nullptr},
        {"R8 -0.5", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = -0.5; }, 0, nullptr},
        {"R8 -1.5", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = -1.5; }, -2, nullptr},
        {"R8 -2.6", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = -2.6; }, -3, nullptr},
        {"R8 int max", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 2147483647.4; }, LONG_MAX, nullptr},
        {"R8 half above int max", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 2147483647.5; }, 0, kInvalid},
        {"R8 half below int min", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = -2147483648.5; }, LONG_MIN,
         nullptr},
        {"R8 1e300", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 1e300; }, 0, kInvalid},
        {"R8 NaN", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = std::numeric_limits<double>::quiet_NaN(); }, 0,
         kInvalid},
        {"R8 infinity", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = -std::numeric_limits<double>::infinity(); },
         0, kInvalid},
        {"R4 1.5", [](VARIANT& v) { v.vt = VT_R4, v.fltVal = 1.5f; }, 2, nullptr},
        {"R4 0.5", [](VARIANT& v) { v.vt = VT_R4, v.fltVal = 0.5f; }, 0, nullptr},
        {"CY 1.0000", [](VARIANT& v) { setCurrency(v, 10000); }, 1, nullptr},
        {"CY 0.5000", [](VARIANT& v) { setCurrency(v, 5000); }, 0, nullptr},
        {"CY 1.5000", [](VARIANT& v) { setCurrency(v, 15000); }, 2, nullptr},
        {"CY 0.5001", [](VARIANT& v) { setCurrency(v, 5001); }, 1, nullptr},
        {"CY -1.5000", [](VARIANT& v) { setCurrency(v, -15000); }, -2, nullptr},
        {"CY -0.4999", [](VARIANT& v) { setCurrency(v, -4999); }, 0, nullptr},
        {"CY -2.5000", [](VARIANT& v) { setCurrency(v, -25000); }, -2, nullptr},
        {"CY above int", [](VARIANT& v) { setCurrency(v, 21474836480000LL); }, 0, kInvalid},
        {"BOOL true", [](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = VARIANT_TRUE; }, -1, nullptr},
        {"BOOL false", [](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = VARIANT_FALSE; }, 0, nullptr},
        {"BSTR 1", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"1"); }, 1, nullptr},
        {"BSTR 2.5", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"2.5"); }, 2, nullptr},
        {"BSTR word", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"one"); }, 0, kInvalid},
        {"DATE 1.5", [](VARIANT& v) { v.vt = VT_DATE, v.date = 1.5; }, 2, nullptr},
        {"EMPTY", [](VARIANT& v) { v.vt = VT_EMPTY; }, 0, nullptr},
        {"NULL", [](VARIANT& v) { v.vt = VT_NULL; }, 0, kInvalid},
        {"ERROR", [](VARIANT& v) { v.vt = VT_ERROR, v.scode = DISP_E_PARAMNOTFOUND; }, 0, kInvalid},
        {"BYREF I4", [](VARIANT& v) { v.vt = VT_BYREF | VT_I4, v.plVal = &byRefLong; }, 1, nullptr},
        {"BYREF R8", [](VARIANT& v) { v.vt = VT_BYREF | VT_R8, v.pdblVal = &byRefDouble; }, 2, nullptr},
        {"BYREF VARIANT I4", [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = &byRefVariant; }, 1,
         nullptr},
        {"BYREF I4 without pointer", [](VARIANT& v) { v.vt = VT_BYREF | VT_I4, v.plVal = nullptr; }, 0,
         kInvalid},
        {"BYREF BSTR without pointer", [](VARIANT& v) { v.vt = VT_BYREF | VT_BSTR, v.pbstrVal = nullptr; }, 0,
         kInvalid},
        {"BYREF VARIANT without pointer",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = nullptr; }, 0, kInvalid},
        {"BYREF VARIANT to BYREF BSTR without pointer",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = &byRefNullText; }, 0, kInvalid},
        {"ARRAY", [](VARIANT& v) { v.vt = VT_ARRAY | VT_I4, v.parray = SafeArrayCreateVector(VT_I4, 0, 1); },
         0, kInvalid},
    };
    for (const EventRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        UniqueVariant data;
        row.fill(data.get());
        if (row.error == nullptr)
        {
            EXPECT_EQ(pellwick::eventDataToInteger(data.get()), row.expected);
        }
        else
        {
            const pellwick::Error error = THROWN_ERROR(pellwick::eventDataToInteger(data.get()));
            EXPECT_EQ(error.message(), row.error);
            EXPECT_EQ(error.code(), S_OK); // own failure: E_UNEXPECTED at the COM edge
        }
    }
}

TEST(EventData, RoundsHalvesToEvenWhateverTheRoundingMode)
{
    // A host may leave any floating-point rounding mode behind.
    struct Row
    {
        double value;
        LONG expected;
    };
    const Row rows[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {0.75, 1}, {-0.25, 0}};
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO})
    {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const Row& row : rows)
        {
            EXPECT_EQ(pellwick::roundHalfEvenToInteger(row.value), row.expected)
                << row.value << " mode " << mode;
        }
    }
    std::fesetround(FE_TONEAREST);
}

} // namespace
