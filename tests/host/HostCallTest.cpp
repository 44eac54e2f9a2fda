// The host call convention: which results fail, and where the error's text comes from; and a
// failed Win32 call's error, which is no host error.
#include "host/HostCall.h"

#include "testing/HostDouble.h"
#include "tests/support/ThrownError.h"
#include "win/Error.h"
#include "win/UniqueBstr.h"

#include <gtest/gtest.h>

#include <oleauto.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;
using pellwick::checkHost;
using pellwick::Error;
using pellwick::UniqueBstr;
using pellwick::test_support::HostDouble;

namespace
{

// Sets the thread's error information, as a host does before it returns a failure.
void setErrorInfo(const wchar_t* description, DWORD helpContext = 0)
{
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(S_OK, CreateErrorInfo(&create));
    create->SetDescription(const_cast<LPOLESTR>(description));
    create->SetHelpContext(helpContext);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(S_OK, create.As(&info));
    ASSERT_EQ(S_OK, SetErrorInfo(0, info.Get()));
}

// The system's own text for a code, found independently of the code under test.
std::string systemText(HRESULT hr)
{
    char buffer[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(hr), 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() &&
           (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
    {
        text.pop_back();
    }
    return text;
}

} // namespace

TEST(HostCall, OnlyTheSignBitFails)
{
    for (const HRESULT hr : {S_OK, S_FALSE, HRESULT(2), HRESULT(0x7fffffff)})
    {
        EXPECT_NO_THROW(checkHost(hr)) << std::hex << hr;
    }
}

TEST(HostCall, TextComesFromErrorInformationTrimmed)
{
    struct Row
    {
        const wchar_t* description;
        const char* expected;
    };
    const Row rows[] = {
        {L"Database is locked.", "Database is locked"},
        {L"Database is locked...  \r\n\t", "Database is locked"},
        {L"  Leading blanks stay. ", "  Leading blanks stay"},
        {L"Version 1.2 of the file", "Version 1.2 of the file"},
        {L"Disk full.\x01", "Disk full"},
    };
    for (const Row& row : rows)
    {
        setErrorInfo(row.description, 77);
        const Error error = THROWN_ERROR(checkHost(static_cast<HRESULT>(0x80041234)));
        EXPECT_EQ(row.expected, error.message()) << row.expected;
        EXPECT_EQ(static_cast<HRESULT>(0x80041234), error.code()) << row.expected;
        EXPECT_EQ(77u, error.helpContext()) << row.expected;
    }
}

TEST(HostCall, WithoutADescriptionTheSystemsTextForTheCode)
{
    const std::string expected = systemText(E_OUTOFMEMORY);
    ASSERT_FALSE(expected.empty());

    // No error information at all, and one whose description trims to nothing.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(expected, THROWN_ERROR(checkHost(E_OUTOFMEMORY)).message());
    setErrorInfo(L" ... \r\n");
    const Error error = THROWN_ERROR(checkHost(E_OUTOFMEMORY));
    EXPECT_EQ(expected, error.message());
    EXPECT_EQ(E_OUTOFMEMORY, error.code());

    // The information was taken by the first failure; it does not stick to the next one.
    setErrorInfo(L"Stale");
    THROWN_ERROR(checkHost(E_FAIL));
    EXPECT_EQ(expected, THROWN_ERROR(checkHost(E_OUTOFMEMORY)).message());
}

TEST(HostCall, WithoutAnyTextTheCodeInHexadecimal)
{
    SetErrorInfo(0, nullptr);
    const Error error = THROWN_ERROR(checkHost(static_cast<HRESULT>(0xA0041BCD)));
    EXPECT_EQ("OLE error A0041BCD", error.message());
    EXPECT_EQ(static_cast<HRESULT>(0xA0041BCD), error.code());
}

TEST(HostCall, ReadsTheErrorInformationOfARealHostCall)
{
    auto host = HostDouble::create();
    host->addProfile(L"A", {});
    host->failOn(HostDouble::Op::GetTitle, DISP_E_EXCEPTION, L"The title cannot be read.");
    ComPtr<IKelvadonProfile> record;
    checkHost(host->GetProfile(record.GetAddressOf(), UniqueBstr::from(L"A").get(), 1668, 0));
    ASSERT_TRUE(record);
    UniqueBstr title;
    const Error error = THROWN_ERROR(checkHost(record->GetTitle(title.put())));
    EXPECT_EQ("The title cannot be read", error.message());
    EXPECT_EQ(DISP_E_EXCEPTION, error.code());
}

// Not a host call: a failed Win32 call carries the system's text but no HRESULT, so a COM edge
// answers E_UNEXPECTED for it.
TEST(Win32Error, TheSystemsTextAfterItsContextAndNoCode)
{
    struct Row
    {
        DWORD error;
        const char* context;
        std::string expected;
    };
    const Row rows[] = {
        {ERROR_ACCESS_DENIED, "Cannot create the window Pellwick",
         "Cannot create the window Pellwick: " + systemText(E_ACCESSDENIED)},
        {ERROR_ACCESS_DENIED, "", systemText(E_ACCESSDENIED)},
        {ERROR_SUCCESS, "Cannot create the window Pellwick", "Cannot create the window Pellwick"},
        {ERROR_SUCCESS, "", "Unexpected failure"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.expected);
        const Error error = THROWN_ERROR(pellwick::throwWin32Error(row.error, row.context));
        EXPECT_EQ(row.expected, error.message());
        EXPECT_EQ(S_OK, error.code()) << row.expected;
    }
}
