// The host double itself: what the other suites rely on when they use it as Kelvadon.
#include "testing/HostDouble.h"

#include "tests/support/RefCount.h"
#include "tests/support/TakeErrorInfo.h"
#include "win/UniqueBstr.h"
#include "win/UniqueVariant.h"

#include <gtest/gtest.h>

#include <oleauto.h>

using Microsoft::WRL::ComPtr;
using pellwick::UniqueBstr;
using pellwick::UniqueVariant;
using pellwick::test_support::HostDouble;
using pellwick::test_support::MenuItemArgs;
using pellwick::test_support::ProfileData;
using pellwick::tests::kSentinel;
using pellwick::tests::takeErrorInfo;
using Calls = std::vector<std::string>;

TEST(HostDouble, GetProfileHandsOutRecordsAndReleasesTheOneItReplaces)
{
    auto host = HostDouble::create();
    host->addProfile(L"A", ProfileData{.title = L"Alpha", .regions = {false, false, true}});
    EXPECT_EQ(1u, host->refCount());

    ComPtr<IKelvadonProfile> record;
    ASSERT_EQ(S_OK, host->GetProfile(&record, UniqueBstr::from(L"A").get(), 1668, 0));
    ASSERT_NE(nullptr, record.Get());
    EXPECT_EQ(1, host->liveProfiles());

    UniqueBstr title;
    EXPECT_EQ(S_OK, record->GetTitle(title.put()));
    EXPECT_EQ(L"Alpha", title.view());
    VARIANT_BOOL flag = 0x1234;
    EXPECT_EQ(S_OK, record->GetRegion(3, &flag));
    EXPECT_EQ(VARIANT_TRUE, flag);
    EXPECT_EQ(E_INVALIDARG, record->GetRegion(7, &flag));
    EXPECT_EQ(VARIANT_FALSE, flag);

    // An unknown ID: the record passed in is released and none comes back.
    ASSERT_EQ(S_OK, host->GetProfile(record.GetAddressOf(), UniqueBstr::from(L"nope").get(), 1668, 0));
    EXPECT_EQ(nullptr, record.Get());
    EXPECT_EQ(0, host->liveProfiles());
    EXPECT_EQ(1u, host->recordsReplaced());
    EXPECT_EQ(1u, host->refCount());

    EXPECT_EQ((Calls{"GetProfile(A,1668,0)", "GetTitle", "GetRegion(3)", "GetRegion(7)",
                     "GetProfile(nope,1668,0)"}),
              host->calls());
}

TEST(HostDouble, FailsTheChosenCallWithErrorInformation)
{
    auto host = HostDouble::create();
    host->addProfile(L"A", {});
    host->failOn(HostDouble::Op::GetProfile, E_ACCESSDENIED, L"Database is locked.", 2);

    ComPtr<IKelvadonProfile> record;
    // GetAddressOf, not &: ComPtr's operator& releases what it holds.
    EXPECT_EQ(S_OK, host->GetProfile(record.GetAddressOf(), UniqueBstr::from(L"A").get(), 1668, 0));
    EXPECT_EQ(E_ACCESSDENIED, host->GetProfile(record.GetAddressOf(), UniqueBstr::from(L"A").get(), 1668, 0));
    EXPECT_EQ(L"Database is locked.", takeErrorInfo().description);
    EXPECT_NE(nullptr, record.Get()) << "a failing GetProfile leaves the record passed in alone";
    EXPECT_EQ(S_OK, host->GetProfile(record.GetAddressOf(), UniqueBstr::from(L"A").get(), 1668, 0));
    EXPECT_EQ(1, host->liveProfiles());
    EXPECT_EQ(3u, host->callCount(HostDouble::Op::GetProfile));

    // No description: the thread's error information is cleared, so no stale text is read.
    host->failOn(HostDouble::Op::GetTitle, E_FAIL);
    BSTR title = static_cast<BSTR>(kSentinel);
    EXPECT_EQ(E_FAIL, record->GetTitle(&title));
    EXPECT_EQ(nullptr, title);
    EXPECT_EQ(L"(none)", takeErrorInfo().description);

    // A host that sets none leaves whatever the thread held.
    host->failOn(HostDouble::Op::GetTitle, E_FAIL, L"Left before");
    EXPECT_EQ(E_FAIL, record->GetTitle(&title));
    host->failOnWithoutErrorInfo(HostDouble::Op::GetTitle, E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, record->GetTitle(&title));
    EXPECT_EQ(L"Left before", takeErrorInfo().description);

    host->clearFailures();
    UniqueBstr again;
    EXPECT_EQ(S_OK, record->GetTitle(again.put()));
    record.Reset();
    EXPECT_EQ(0, host->liveProfiles());
}

TEST(HostDouble, PlaceholderSlotsAreUnexpected)
{
    auto host = HostDouble::create();
    host->addProfile(L"A", {});
    IKelvadonProfile* record = nullptr;
    ASSERT_EQ(S_OK, host->GetProfile(&record, UniqueBstr::from(L"A").get(), 1668, 0));
    host->setRecording(false);

    EXPECT_EQ(E_NOTIMPL, host->Reserved7());
    EXPECT_EQ(E_NOTIMPL, record->Reserved105());
    EXPECT_EQ((Calls{"GetProfile(A,1668,0)", "unexpected call IKelvadonAPI::Reserved7",
                     "unexpected call IKelvadonProfile::Reserved105"}),
              host->calls());
    EXPECT_EQ(2u, host->unexpectedCalls());
    EXPECT_EQ(0u, record->Release());
}

TEST(HostDouble, FlaggedListIsACopyOfAnArrayOfBstrs)
{
    auto host = HostDouble::create();
    UniqueVariant empty;
    ASSERT_EQ(S_OK, host->GetFlaggedProfileIds(empty.put()));
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, empty.get().vt);
    EXPECT_EQ(0u, empty.get().parray->rgsabound[0].cElements);

    host->setFlaggedIds({L"X1", L"Y2"});
    UniqueVariant list;
    ASSERT_EQ(S_OK, host->GetFlaggedProfileIds(list.put()));
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, list.get().vt);
    ASSERT_EQ(1u, SafeArrayGetDim(list.get().parray));
    LONG index = 1;
    UniqueVariant element;
    ASSERT_EQ(S_OK, SafeArrayGetElement(list.get().parray, &index, element.put()));
    ASSERT_EQ(VT_BSTR, element.get().vt);
    EXPECT_STREQ(L"Y2", element.get().bstrVal);

    UniqueVariant number;
    number.get().vt = VT_I4;
    number.get().lVal = 42;
    host->setFlagged(number.get());
    UniqueVariant answer;
    ASSERT_EQ(S_OK, host->GetFlaggedProfileIds(answer.put()));
    EXPECT_EQ(VT_I4, answer.get().vt);
    EXPECT_EQ(42, answer.get().lVal);
}

TEST(HostDouble, MenuCallsAreLoggedAndReachTheHooks)
{
    auto host = HostDouble::create();
    std::wstring seenPath;
    host->onAddMenuItem([&](const MenuItemArgs& args) {
        seenPath = args.menuPath;
        return std::wstring(L"item-1");
    });
    bool captionSeen = false;
    host->onMenuItemByCaption([&](const auto&) { captionSeen = true; });

    EXPECT_EQ(S_OK, host->SetPluginLevel(300));
    BSTR result = static_cast<BSTR>(kSentinel);
    EXPECT_EQ(S_OK, host->AddMenuItem(0, 0, UniqueBstr::from(L"&Collection\\&Flagged").get(),
                                      UniqueBstr::from(L"Pellwick").get(), 1,
                                      UniqueBstr::from(L"Contribute...").get(), 117, 24576, -1, &result));
    UniqueBstr owned(result);
    EXPECT_EQ(L"item-1", owned.view());
    EXPECT_EQ(L"&Collection\\&Flagged", seenPath);
    EXPECT_EQ(S_OK, host->MenuItemByCaption(0, 0, UniqueBstr::from(L"Help").get(),
                                            UniqueBstr::from(L"About Kelvadon...").get()));
    EXPECT_TRUE(captionSeen);
    EXPECT_EQ((Calls{"SetPluginLevel(300)",
                     "AddMenuItem(0,0,&Collection\\&Flagged,Pellwick,1,Contribute...,117,24576,-1)",
                     "MenuItemByCaption(0,0,Help,About Kelvadon...)"}),
              host->calls());
}

TEST(HostDouble, CountsReferencesExactly)
{
    auto host = HostDouble::create();
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(S_OK, host->QueryInterface(IID_IUnknown, &unknown));
    EXPECT_EQ(2u, host->refCount());
    void* other = kSentinel;
    EXPECT_EQ(E_NOINTERFACE, host->QueryInterface(IID_IDispatch, &other));
    EXPECT_EQ(nullptr, other);
    unknown.Reset();
    EXPECT_EQ(1u, host->refCount());
}
