// The host's flagged list: its shape and each element as text.
#include "plugin/FlaggedList.h"

#include "tests/support/ThrownError.h"
#include "win/Error.h"
#include "win/UniqueBstr.h"
#include "win/UniqueVariant.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using pellwick::FlaggedList;
using pellwick::UniqueBstr;
using pellwick::UniqueVariant;

constexpr const char* kNotArray = "Variant is not an array";
constexpr const char* kOutOfBounds = "Variant array index out of bounds";
constexpr const char* kInvalid = "Invalid variant type conversion";

// A one-dimensional VT_VARIANT array; `fill` sets element i.
void variantArray(VARIANT& list, LONG lowerBound, std::vector<std::function<void(VARIANT&)>> fills)
{
    list.vt = VT_ARRAY | VT_VARIANT;
    list.parray = SafeArrayCreateVector(VT_VARIANT, lowerBound, static_cast<ULONG>(fills.size()));
    for (LONG i = 0; i < static_cast<LONG>(fills.size()); ++i)
    {
        UniqueVariant element;
        fills[i](element.get());
        LONG index = lowerBound + i;
        SafeArrayPutElement(list.parray, &index, &element.get());
    }
}

TEST(FlaggedList, RejectsWhatIsNoReadableArray)
{
    static SAFEARRAY* nullArray = nullptr;
    static VARIANT text = [] {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = nullptr;
        return v;
    }();
    static VARIANT arrayWithoutPointer = [] {
        VARIANT v;
        v.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
        v.pparray = nullptr;
        return v;
    }();
    struct Row
    {
        const char* name;
        std::function<void(VARIANT&)> fill;
        const char* error;
    } rows[] = {
        {"EMPTY", [](VARIANT& v) { v.vt = VT_EMPTY; }, kNotArray},
        {"NULL", [](VARIANT& v) { v.vt = VT_NULL; }, kNotArray},
        {"I4", [](VARIANT& v) { v.vt = VT_I4, v.lVal = 3; }, kNotArray},
        {"BSTR", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"ID1"); }, kNotArray},
        {"array without SAFEARRAY", [](VARIANT& v) { v.vt = VT_ARRAY | VT_VARIANT, v.parray = nullptr; },
         kOutOfBounds},
        {"by reference to no SAFEARRAY",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_ARRAY | VT_VARIANT, v.pparray = &nullArray; }, kOutOfBounds},
        {"by reference without pointer",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_ARRAY | VT_VARIANT, v.pparray = nullptr; }, kNotArray},
        {"VARIANT by reference without pointer",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = nullptr; }, kNotArray},
        {"VARIANT by reference to a text",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = &text; }, kNotArray},
        {"VARIANT by reference to an array by reference without pointer",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = &arrayWithoutPointer; }, kNotArray},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        UniqueVariant list;
        row.fill(list.get());
        EXPECT_EQ(THROWN_ERROR(FlaggedList{list.get()}).message(), row.error);
    }
}

TEST(FlaggedList, ReadsTheBoundsOfTheFirstDimension)
{
    UniqueVariant empty;
    variantArray(empty.get(), 0, {});
    EXPECT_TRUE(FlaggedList(empty.get()).empty());

    UniqueVariant offset;
    variantArray(offset.get(), 5, {[](VARIANT&) {}, [](VARIANT&) {}, [](VARIANT&) {}});
    const FlaggedList list(offset.get());
    EXPECT_FALSE(list.empty());
    EXPECT_EQ(list.lowerBound(), 5);
    EXPECT_EQ(list.upperBound(), 7);
    EXPECT_EQ(THROWN_ERROR(list.elementText(4)).message(), kOutOfBounds);
    EXPECT_EQ(THROWN_ERROR(list.elementText(8)).message(), kOutOfBounds);

    // By reference: the host's array stays the host's.
    SAFEARRAY* shared = offset.get().parray;
    VARIANT byRef;
    byRef.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
    byRef.pparray = &shared;
    EXPECT_EQ(FlaggedList(byRef).upperBound(), 7);
    EXPECT_EQ(FlaggedList(byRef).elementText(5), "");

    // As a VARIANT given by reference, holding the array directly or by reference.
    for (VARIANT* held : {&offset.get(), &byRef})
    {
        VARIANT variantByRef;
        variantByRef.vt = VT_BYREF | VT_VARIANT;
        variantByRef.pvarVal = held;
        EXPECT_EQ(FlaggedList(variantByRef).lowerBound(), 5);
        EXPECT_EQ(FlaggedList(variantByRef).upperBound(), 7);
    }
}

TEST(FlaggedList, ConvertsVariantElementsToText)
{
    static BSTR byRefText = SysAllocString(L"by reference");
    static VARIANT variantText = [] {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(L"in a VARIANT by reference");
        return v;
    }();
    static VARIANT textWithoutPointer = [] {
        VARIANT v;
        v.vt = VT_BYREF | VT_BSTR;
        v.pbstrVal = nullptr;
        return v;
    }();
    struct Row
    {
        const char* name;
        std::function<void(VARIANT&)> fill;
        const char* text; // null when `error` applies
        const char* error;
    } rows[] = {
        {"BSTR", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"012345678901"); },
         "012345678901", nullptr},
        {"BSTR with quote", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"A\"1"); }, "A\"1",
         nullptr},
        {"BSTR outside ASCII", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"Caf\u00e9"); },
         "Caf\xe9", nullptr},
        {"empty BSTR", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = nullptr; }, "", nullptr},
        {"I4", [](VARIANT& v) { v.vt = VT_I4, v.lVal = 42; }, "42", nullptr},
        {"negative I2", [](VARIANT& v) { v.vt = VT_I2, v.iVal = -7; }, "-7", nullptr},
        {"R8", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 1.5; }, "1.5", nullptr},
        {"CY", [](VARIANT& v) { v.vt = VT_CY, v.cyVal.int64 = 25000; }, "2.5", nullptr},
        {"EMPTY", [](VARIANT& v) { v.vt = VT_EMPTY; }, "", nullptr},
        {"BSTR by reference", [](VARIANT& v) { v.vt = VT_BYREF | VT_BSTR, v.pbstrVal = &byRefText; },
         "by reference", nullptr},
        {"VARIANT by reference", [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = &variantText; },
         "in a VARIANT by reference", nullptr},
        {"BSTR by reference without pointer",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_BSTR, v.pbstrVal = nullptr; }, nullptr, kInvalid},
        {"I4 by reference without pointer", [](VARIANT& v) { v.vt = VT_BYREF | VT_I4, v.plVal = nullptr; },
         nullptr, kInvalid},
        {"VARIANT by reference without pointer",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = nullptr; }, nullptr, kInvalid},
        {"VARIANT by reference to a BSTR by reference without pointer",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = &textWithoutPointer; }, nullptr,
         kInvalid},
        {"NULL", [](VARIANT& v) { v.vt = VT_NULL; }, nullptr, kInvalid},
        {"ERROR", [](VARIANT& v) { v.vt = VT_ERROR, v.scode = E_FAIL; }, nullptr, kInvalid},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        UniqueVariant list;
        variantArray(list.get(), 0, {row.fill});
        const FlaggedList flagged(list.get());
        if (row.text != nullptr)
        {
            EXPECT_EQ(flagged.elementText(0), row.text);
        }
        else
        {
            EXPECT_EQ(THROWN_ERROR(flagged.elementText(0)).message(), row.error);
        }
    }
}

TEST(FlaggedList, FetchesTypedElementsAsTheArraysOwnType)
{
    UniqueVariant texts;
    texts.get().vt = VT_ARRAY | VT_BSTR;
    texts.get().parray = SafeArrayCreateVector(VT_BSTR, 1, 2);
    LONG index = 1;
    SafeArrayPutElement(texts.get().parray, &index, pellwick::UniqueBstr::from(L"ID1").get());
    const FlaggedList textList(texts.get());
    EXPECT_EQ(textList.elementText(1), "ID1");
    EXPECT_EQ(textList.elementText(2), ""); // an element never set is a null BSTR

    UniqueVariant numbers;
    numbers.get().vt = VT_ARRAY | VT_I4;
    numbers.get().parray = SafeArrayCreateVector(VT_I4, 0, 2);
    index = 1;
    LONG value = -123;
    SafeArrayPutElement(numbers.get().parray, &index, &value);
    const FlaggedList numberList(numbers.get());
    EXPECT_EQ(numberList.elementText(0), "0");
    EXPECT_EQ(numberList.elementText(1), "-123");

    UniqueVariant reals;
    reals.get().vt = VT_ARRAY | VT_R8;
    reals.get().parray = SafeArrayCreateVector(VT_R8, 0, 1);
    index = 0;
    double real = 0.25;
    SafeArrayPutElement(reals.get().parray, &index, &real);
    EXPECT_EQ(FlaggedList(reals.get()).elementText(0), "0.25");

    UniqueVariant bytes;
    bytes.get().vt = VT_ARRAY | VT_UI1;
    bytes.get().parray = SafeArrayCreateVector(VT_UI1, 0, 1);
    unsigned char byte = 200;
    SafeArrayPutElement(bytes.get().parray, &index, &byte);
    EXPECT_EQ(FlaggedList(bytes.get()).elementText(0), "200");
}

TEST(FlaggedList, RefusesAnArrayWhoseLayoutBeliesItsType)
{
    // Numbers that a wrong VARIANT type would have read as BSTR pointers or VARIANTs.
    struct Row
    {
        const char* name;
        VARTYPE claimed;
        VARTYPE actual;
    } rows[] = {
        {"I4 array as BSTR", VT_BSTR, VT_I4},
        {"I4 array as UNKNOWN", VT_UNKNOWN, VT_I4},
        {"R8 array as VARIANT", VT_VARIANT, VT_R8},
        {"BSTR array as I4", VT_I4, VT_BSTR},
        {"VARIANT array as DECIMAL", VT_DECIMAL, VT_VARIANT},
        {"I4 array as EMPTY", VT_EMPTY, VT_I4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        UniqueVariant list;
        list.get().parray = SafeArrayCreateVector(row.actual, 0, 1);
        list.get().vt = static_cast<VARTYPE>(VT_ARRAY | row.actual);
        VARIANT claimed = list.get();
        claimed.vt = static_cast<VARTYPE>(VT_ARRAY | row.claimed);
        EXPECT_EQ(THROWN_ERROR(FlaggedList(claimed).elementText(0)).message(), kInvalid);
    }
}

TEST(FlaggedList, TakesOneIndexOnlyFromAOneDimensionalArray)
{
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 0}};
    UniqueVariant list;
    list.get().vt = VT_ARRAY | VT_VARIANT;
    list.get().parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    const FlaggedList flagged(list.get());
    EXPECT_FALSE(flagged.empty());
    EXPECT_EQ(THROWN_ERROR(flagged.elementText(0)).message(), kOutOfBounds);
}

// Descriptors as a careless host might fill them in by hand, never made by the system: they are
// refused before anything is read through them.
TEST(FlaggedList, ChecksTheArraysDescriptorBeforeReadingIt)
{
    static VARIANT element = [] {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = nullptr;
        return v;
    }();
    struct Row
    {
        const char* name;
        LONG lowerBound;
        ULONG count;
        void* data = &element;
        ULONG elementSize = sizeof(VARIANT);
        const char* error = nullptr; // null: accepted, and the last element reads as ""
    } rows[] = {
        {.name = "lower bound plus count past the largest index",
         .lowerBound = LONG_MAX,
         .count = 2,
         .error = kOutOfBounds},
        {.name = "more bytes than the address space",
         .lowerBound = 0,
         .count = 0x10000000u,
         .error = kOutOfBounds},
        {.name = "elements without data", .lowerBound = 0, .count = 2, .data = nullptr, .error = kNotArray},
        {.name = "elements of no size", .lowerBound = 0, .count = 1, .elementSize = 0, .error = kNotArray},
        {.name = "one element at the largest index, which the system cannot fetch",
         .lowerBound = LONG_MAX,
         .count = 1,
         .error = kOutOfBounds},
        {.name = "one element at the largest index but one", .lowerBound = LONG_MAX - 1, .count = 1},
        {.name = "the one smallest index", .lowerBound = LONG_MIN, .count = 1},
        {.name = "no elements and no data", .lowerBound = 0, .count = 0, .data = nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SAFEARRAY descriptor{};
        descriptor.cDims = 1;
        descriptor.fFeatures = FADF_VARIANT;
        descriptor.cbElements = row.elementSize;
        descriptor.pvData = row.data;
        descriptor.rgsabound[0] = {row.count, row.lowerBound};
        VARIANT list;
        list.vt = VT_ARRAY | VT_VARIANT;
        list.parray = &descriptor;
        if (row.error != nullptr)
        {
            EXPECT_EQ(THROWN_ERROR(FlaggedList{list}).message(), row.error);
            continue;
        }
        const FlaggedList flagged(list);
        EXPECT_EQ(flagged.empty(), row.count == 0);
        if (!flagged.empty())
        {
            EXPECT_EQ(flagged.lowerBound(), row.lowerBound);
            EXPECT_EQ(flagged.upperBound(), row.lowerBound);
            EXPECT_NO_THROW(EXPECT_EQ(flagged.elementText(flagged.upperBound()), ""));
        }
    }
}

// The whole list at once reads the common elements in place and hands the others to the
// system's copy: either way each text is what elementText gives, in index order, and a bad
// element stops the list there.
TEST(FlaggedList, ReadsEveryElementAsElementTextReadsIt)
{
    static BSTR byRefText = SysAllocString(L"by reference");
    const auto text = [](const wchar_t* value, UINT length) {
        return [value, length](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocStringLen(value, length); };
    };
    const std::vector<std::function<void(VARIANT&)>> fills = {
        text(L"012345678901", 12),
        text(L"A\0B", 3), // the whole BSTR, its embedded null included
        [](VARIANT& v) { v.vt = VT_EMPTY; },
        [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = nullptr; },
        text(L"Caf\u00e9", 4),
        [](VARIANT& v) { v.vt = VT_I4, v.lVal = -5; },
        [](VARIANT& v) { v.vt = VT_BYREF | VT_BSTR, v.pbstrVal = &byRefText; },
        text(L"", 0),
        text(L"0123456789012345678901234567890123456789", 40), // longer than a short string
    };
    UniqueVariant list;
    variantArray(list.get(), -2, fills);
    const FlaggedList flagged(list.get());
    std::vector<std::string> expected;
    for (LONG index = flagged.lowerBound(); index <= flagged.upperBound(); ++index)
    {
        expected.push_back(flagged.elementText(index));
    }
    EXPECT_EQ(expected[1], std::string("A\0B", 3));
    std::vector<std::string> taken;
    flagged.forEachText([&taken](std::string&& id) { taken.push_back(std::move(id)); });
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(flagged.size(), fills.size());

    // A wide-string array, read in place too; an element never set is a null BSTR.
    UniqueVariant texts;
    texts.get().vt = VT_ARRAY | VT_BSTR;
    texts.get().parray = SafeArrayCreateVector(VT_BSTR, 0, 3);
    for (LONG index : {0, 2})
    {
        UniqueBstr value(SysAllocStringLen(index == 0 ? L"ID\0one" : L"\u00e9", index == 0 ? 6 : 1));
        SafeArrayPutElement(texts.get().parray, &index, value.get());
    }
    taken.clear();
    FlaggedList(texts.get()).forEachText([&taken](std::string&& id) { taken.push_back(std::move(id)); });
    EXPECT_EQ(taken, (std::vector<std::string>{std::string("ID\0one", 6), "", "\xe9"}));
}

TEST(FlaggedList, StopsTheWholeListAtTheFirstElementThatIsNoText)
{
    struct Row
    {
        const char* name;
        std::function<void(VARIANT&)> fill;
        const char* error;
    } rows[] = {
        {"NULL", [](VARIANT& v) { v.vt = VT_NULL; }, kInvalid},
        {"ERROR", [](VARIANT& v) { v.vt = VT_ERROR, v.scode = E_FAIL; }, kInvalid},
        {"BSTR by reference without pointer",
         [](VARIANT& v) { v.vt = VT_BYREF | VT_BSTR, v.pbstrVal = nullptr; }, kInvalid},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        UniqueVariant list;
        variantArray(list.get(), 0,
                     {[](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"first"); }, row.fill,
                      [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"never"); }});
        std::vector<std::string> taken;
        EXPECT_EQ(THROWN_ERROR(FlaggedList(list.get()).forEachText([&taken](std::string&& id) {
                      taken.push_back(std::move(id));
                  })).message(),
                  row.error);
        EXPECT_EQ(taken, std::vector<std::string>{"first"});
        // The array's data is not left locked: the owner can still free it.
        EXPECT_EQ(SafeArrayDestroy(list.get().parray), S_OK);
        list.get().vt = VT_EMPTY;
    }

    // Refusals that hold for every index come before any element.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 0}};
    UniqueVariant square;
    square.get().vt = VT_ARRAY | VT_VARIANT;
    square.get().parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    int calls = 0;
    EXPECT_EQ(
        THROWN_ERROR(FlaggedList(square.get()).forEachText([&calls](std::string&&) { ++calls; })).message(),
        kOutOfBounds);
    UniqueVariant numbers;
    numbers.get().parray = SafeArrayCreateVector(VT_I4, 0, 1);
    numbers.get().vt = VT_ARRAY | VT_I4;
    VARIANT claimed = numbers.get();
    claimed.vt = VT_ARRAY | VT_BSTR;
    EXPECT_EQ(THROWN_ERROR(FlaggedList(claimed).forEachText([&calls](std::string&&) { ++calls; })).message(),
              kInvalid);
    EXPECT_EQ(calls, 0);
}

} // namespace

// The host is asked for its list a second time after the list was read, and may shrink the
// array it handed over by reference meanwhile: the elements are then fetched through the
// system's checked copy, which refuses the indexes that are gone, never read past the data.
TEST(FlaggedList, AnArrayShrunkAfterItsBoundsWereReadIsNeverReadPastItsEnd)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 3);
    for (LONG index = 0; index < 3; ++index)
    {
        const UniqueBstr value(SysAllocString(L"ID"));
        ASSERT_EQ(SafeArrayPutElement(array, &index, value.get()), S_OK);
    }
    VARIANT byReference{};
    byReference.vt = VT_BYREF | VT_ARRAY | VT_BSTR;
    byReference.pparray = &array;
    const FlaggedList flagged(byReference);
    SAFEARRAYBOUND one{1, 0};
    ASSERT_EQ(SafeArrayRedim(array, &one), S_OK);
    std::vector<std::string> taken;
    EXPECT_EQ(THROWN_ERROR(flagged.forEachText([&taken](std::string&& id) {
                  taken.push_back(std::move(id));
              })).message(),
              kOutOfBounds);
    EXPECT_EQ(taken, std::vector<std::string>{"ID"});
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}
