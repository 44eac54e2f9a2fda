// Pellwick.dll in this process, through DllGetClassObject, driven by the host double.
#include "ModuleUnderTest.h"
#include "UiDriver.h"

#include "host/PluginInterface.h"
#include "testing/ClipboardAccess.h"
#include "testing/HostDouble.h"
#include "tests/support/RefCount.h"
#include "tests/support/TakeErrorInfo.h"
#include "win/UniqueBstr.h"
#include "win/UniqueHandle.h"
#include "win/UniqueVariant.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Microsoft::WRL::ComPtr;
using pellwick::UniqueBstr;
using pellwick::UniqueVariant;
using pellwick::test_support::HostDouble;
using pellwick::tests::LoadedModule;
using pellwick::tests::UiDriver;
using Op = HostDouble::Op;
using pellwick::tests::ErrorInfo;
using pellwick::tests::takeErrorInfo;

using pellwick::tests::kSentinel;
using pellwick::tests::refCount;
BSTR const kBstrSentinel = static_cast<BSTR>(kSentinel);

class InProcess : public pellwick::tests::LoadedModuleSuite
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(module_->handle, nullptr);
        ASSERT_EQ(module_->getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory_)), S_OK);
        ASSERT_EQ(factory_->CreateInstance(nullptr, IID_PPV_ARGS(&plugin_)), S_OK);
        host_ = HostDouble::create();
        // Profiles for the IDs the rows flag; their blocks show the order on the clipboard.
        for (const wchar_t* id : {L"ID1", L"ID2", L"ID3", L"1", L"2", L"3", L"1.5", L"0.25"})
        {
            host_->addProfile(id, {.title = std::wstring(L"Title ") + id});
        }
    }

    void TearDown() override
    {
        plugin_.Reset();
        factory_.Reset();
        if (host_)
        {
            EXPECT_EQ(host_->unexpectedCalls(), 0u);
            EXPECT_EQ(host_->liveProfiles(), 0);
            EXPECT_EQ(host_->refCount(), 1u) << "the plug-in released the host with its last reference";
        }
    }

    // Loads the plug-in with the double and forgets the calls that made.
    void load()
    {
        ASSERT_EQ(plugin_->Load(host_.Get()), S_OK);
        host_->clearCalls();
    }

    HRESULT menuEvent(const std::function<void(VARIANT&)>& data, LONG type = 100)
    {
        UniqueVariant value;
        data(value.get());
        return plugin_->HandleEvent(type, value.get());
    }

    ComPtr<IClassFactory> factory_;
    ComPtr<IKelvadonPlugin> plugin_;
    ComPtr<HostDouble> host_;
};

void itemOne(VARIANT& v)
{
    v.vt = VT_I4;
    v.lVal = 1;
}

TEST_F(InProcess, DescribesThePlugin)
{
    ComPtr<IKelvadonPluginInfo> info;
    ASSERT_EQ(plugin_.As(&info), S_OK);
    struct Row
    {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IKelvadonPluginInfo::*method)(BSTR*);
        const wchar_t* expected;
    } rows[] = {
        {"GetName", &IKelvadonPluginInfo::GetName, L"Pellwick"},
        {"GetDescription", &IKelvadonPluginInfo::GetDescription,
         L"<P>Generates content for a Brackmoor forum posting at www.quorbeck.com.</P>"
         L"<P>Flag one or more profiles and select Collection->Flagged->Pellwick.</P>"},
        {"GetAuthor", &IKelvadonPluginInfo::GetAuthor, L"Quorbeck Software, Inc."},
        {"GetWebSite", &IKelvadonPluginInfo::GetWebSite, L"https://www.quorbeck.com/"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BSTR text = kBstrSentinel; // an out parameter: never freed, only overwritten
        ASSERT_EQ((info.Get()->*row.method)(&text), S_OK);
        UniqueBstr owned(text);
        EXPECT_EQ(owned.view(), row.expected);
        EXPECT_EQ(SysStringLen(text), wcslen(row.expected));
        EXPECT_EQ((info.Get()->*row.method)(nullptr), E_UNEXPECTED);
    }
    LONG value = 0x0deadbee;
    EXPECT_EQ(info->GetInfoValueA(&value), S_OK);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(info->GetInfoValueB(&value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(info->GetInfoValueC(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(info->GetInfoValueB(nullptr), E_UNEXPECTED);
    host_.Reset(); // never handed over
}

TEST_F(InProcess, LoadSetsTheLevelAndAddsTheMenuItem)
{
    host_->onAddMenuItem(
        [](const pellwick::test_support::MenuItemArgs&) { return std::wstring(L"unused text"); });
    EXPECT_EQ(plugin_->Load(host_.Get()), S_OK);
    const std::vector<std::string> expected = {
        "SetPluginLevel(300)",
        "AddMenuItem(0,0,&Collection\\&Flagged,Pellwick,1,Contribute...,117,24576,-1)",
    };
    EXPECT_EQ(host_->calls(), expected);
    EXPECT_EQ(host_->refCount(), 2u);
    EXPECT_EQ(plugin_->Unload(), S_OK);
    EXPECT_EQ(host_->refCount(), 2u) << "Unload keeps the host";
}

TEST_F(InProcess, LoadStopsAtAFailingLevelWithTheHostsResult)
{
    constexpr HRESULT kRefused = static_cast<HRESULT>(0x8004AB01);
    host_->failOn(Op::SetPluginLevel, kRefused, L"Level refused.");
    EXPECT_EQ(plugin_->Load(host_.Get()), kRefused);
    const ErrorInfo error = takeErrorInfo();
    EXPECT_EQ(error.description, L"Level refused");
    EXPECT_EQ(error.source, L"Pellwick.HelloWorld");
    EXPECT_EQ(error.guid, IID_IUnknown);
    EXPECT_EQ(host_->calls(), std::vector<std::string>{"SetPluginLevel(300)"});
    EXPECT_EQ(host_->refCount(), 2u) << "the host stays set";
}

TEST_F(InProcess, MenuEventDataDecidesWhetherTheCommandRuns)
{
    load();
    struct Row
    {
        const char* name;
        LONG type;
        std::function<void(VARIANT&)> data;
        bool runs;
        HRESULT expected;
    } rows[] = {
        {"100 with 1", 100, &itemOne, true, S_OK},
        {"100 with 2", 100, [](VARIANT& v) { v.vt = VT_I4, v.lVal = 2; }, false, S_OK},
        {"101 with 1", 101, &itemOne, false, S_OK},
        {"0 with 1", 0, &itemOne, false, S_OK},
        {"100 with I2 1", 100, [](VARIANT& v) { v.vt = VT_I2, v.iVal = 1; }, true, S_OK},
        {"100 with text 1", 100, [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"1"); }, true,
         S_OK},
        {"100 with real 1.5", 100, [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 1.5; }, false, S_OK},
        {"100 with real 0.5", 100, [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 0.5; }, false, S_OK},
        {"100 with real 1.4", 100, [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 1.4; }, true, S_OK},
        {"100 with single 0.6", 100, [](VARIANT& v) { v.vt = VT_R4, v.fltVal = 0.6f; }, true, S_OK},
        {"100 with currency 1", 100, [](VARIANT& v) { v.vt = VT_CY, v.cyVal.int64 = 10000; }, true, S_OK},
        {"100 with currency 0.5", 100, [](VARIANT& v) { v.vt = VT_CY, v.cyVal.int64 = 5000; }, false, S_OK},
        {"100 with currency 1.5", 100, [](VARIANT& v) { v.vt = VT_CY, v.cyVal.int64 = 15000; }, false, S_OK},
        {"100 with Boolean true", 100, [](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = VARIANT_TRUE; }, false,
         S_OK},
        {"100 with Null", 100, [](VARIANT& v) { v.vt = VT_NULL; }, false, E_UNEXPECTED},
        {"100 with text x", 100, [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"x"); }, false,
         E_UNEXPECTED},
        {"5 with Null", 5, [](VARIANT& v) { v.vt = VT_NULL; }, false, S_OK},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        host_->clearCalls();
        UiDriver ui;
        EXPECT_EQ(menuEvent(row.data, row.type), row.expected);
        // With an empty flagged list a run is one question and the message box.
        EXPECT_EQ(host_->calls().size(), row.runs ? 1u : 0u);
        EXPECT_EQ(ui.seen().errorBoxes, row.runs ? 1 : 0);
        if (row.expected == E_UNEXPECTED)
        {
            const ErrorInfo error = takeErrorInfo();
            EXPECT_EQ(error.description, L"Invalid variant type conversion");
            EXPECT_EQ(error.source, L"Pellwick.HelloWorld");
        }
    }
}

TEST_F(InProcess, AnEmptyListShowsTheMessageBoxOnly)
{
    load();
    UiDriver ui;
    EXPECT_EQ(menuEvent(&itemOne), S_OK);
    EXPECT_EQ(host_->calls(), std::vector<std::string>{"GetFlaggedProfileIds"});
    const pellwick::tests::UiSeen& seen = ui.seen();
    EXPECT_EQ(seen.errorBoxes, 1);
    EXPECT_EQ(seen.errorBoxText, "There are no flagged profiles.");
    EXPECT_EQ(seen.errorBoxButtons, 1);
    EXPECT_TRUE(seen.errorBoxCentred);
    EXPECT_TRUE(seen.hostDisabledByBox) << "modal to the thread";
    EXPECT_FALSE(seen.hiddenDisabledByBox) << "a hidden window is left alone";
    EXPECT_TRUE(IsWindowEnabled(ui.hostWindow()));
    EXPECT_EQ(seen.dialogs, 0);
}

// The box and the dialog close while the host's window is still disabled, so nothing would be
// active after them: the host's window, active before, is active again.
TEST_F(InProcess, TheHostsWindowIsActiveAgainAfterTheBoxOrTheDialog)
{
    load();
    const struct
    {
        const char* name;
        std::vector<std::wstring> flagged;
    } rows[] = {{"after the message box", {}}, {"after the dialog", {L"ID1"}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        host_->setFlaggedIds(row.flagged);
        UiDriver ui;
        SetForegroundWindow(ui.hostWindow());
        ASSERT_EQ(GetActiveWindow(), ui.hostWindow());
        EXPECT_EQ(menuEvent(&itemOne), S_OK);
        ASSERT_EQ(ui.seen().errorBoxes + ui.seen().dialogs, 1);
        EXPECT_EQ(GetActiveWindow(), ui.hostWindow());
        EXPECT_EQ(GetForegroundWindow(), ui.hostWindow());
    }
}

// Flagged lists in the shapes a host might answer.
SAFEARRAY* byRefArray = nullptr;
VARIANT byRefList; // VT_EMPTY until a row fills it

void bstrArray(VARIANT& v, std::vector<const wchar_t*> ids)
{
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(ids.size()));
    for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i)
    {
        UniqueVariant element;
        element.get().vt = VT_BSTR;
        element.get().bstrVal = SysAllocString(ids[i]);
        SafeArrayPutElement(v.parray, &i, &element.get());
    }
}

template <class T> void typedArray(VARIANT& v, VARTYPE type, std::vector<T> values, LONG lowerBound = 0)
{
    v.vt = static_cast<VARTYPE>(VT_ARRAY | type);
    v.parray = SafeArrayCreateVector(type, lowerBound, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i)
    {
        LONG index = lowerBound + i;
        SafeArrayPutElement(v.parray, &index, &values[i]);
    }
}

// The picture tags on the clipboard, in order, joined by blanks.
std::string postedIds(const std::string& post)
{
    std::string ids;
    const std::string tag = "[DVDIMG UPC=\"";
    for (size_t at = post.find(tag); at != std::string::npos; at = post.find(tag, at + 1))
    {
        const size_t start = at + tag.size();
        if (!ids.empty())
        {
            ids += ' ';
        }
        ids += post.substr(start, post.find('"', start) - start);
    }
    return ids;
}

// A host whose main window is topmost (a kiosk or full-screen host) and which the plug-in's
// windows disable: the "no flagged profiles" box, the dialog and the dialog's error boxes are
// topmost too, or they would open behind it, out of reach; the dialog still has no owner. Over a
// host that is not topmost nothing is.
TEST_F(InProcess, OverATopmostHostTheBoxAndTheDialogAreTopmostToo)
{
    load();
    const struct
    {
        const char* name;
        bool topmostHost;
        std::vector<std::wstring> flagged;
        bool failingTitle = false; // the first copy fails: the dialog shows its error box
    } rows[] = {
        {"no flagged profiles over a topmost host", true, {}},
        {"the dialog over a topmost host", true, {L"ID1"}},
        {"the dialog's error box over a topmost host", true, {L"ID1"}, true},
        {"no flagged profiles over a host that is not topmost", false, {}},
        {"the dialog over a host that is not topmost", false, {L"ID1"}},
        {"the dialog's error box over a host that is not topmost", false, {L"ID1"}, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        host_->setFlaggedIds(row.flagged);
        host_->clearFailures();
        host_->resetCallCounts();
        if (row.failingTitle)
        {
            host_->failOn(Op::GetTitle, E_FAIL, L"Disk full", 1);
        }
        UiDriver ui;
        SetWindowPos(ui.hostWindow(), row.topmostHost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        const HRESULT result = menuEvent(&itemOne);
        SetWindowPos(ui.hostWindow(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EXPECT_EQ(result, S_OK);
        const pellwick::tests::UiSeen& seen = ui.seen();
        if (row.flagged.empty())
        {
            EXPECT_EQ(seen.errorBoxes, 1);
            EXPECT_EQ(seen.errorBoxTopmost, row.topmostHost);
            EXPECT_EQ(seen.dialogs, 0);
            continue;
        }
        EXPECT_GE(seen.dialogs, 1);
        EXPECT_EQ(seen.dialogTopmost, row.topmostHost);
        EXPECT_FALSE(seen.dialogOwned);
        EXPECT_EQ(seen.dialogErrorBoxes, row.failingTitle ? 1 : 0);
        if (row.failingTitle)
        {
            EXPECT_EQ(seen.dialogErrorBoxTopmost, row.topmostHost);
        }
        EXPECT_EQ(postedIds(pellwick::test_support::clipboardText()), "ID1");
    }
    host_->clearFailures();
}

TEST_F(InProcess, FlaggedListsReachTheDialogInHostOrder)
{
    load();
    struct Row
    {
        const char* name;
        std::function<void(VARIANT&)> list;
        HRESULT expected;
        const wchar_t* error; // the description when it fails
        int dialogs;          // shown
        const char* posted;   // the IDs on the clipboard, or null when nothing is posted
    } rows[] = {
        {"three IDs",
         [](VARIANT& v) {
             bstrArray(v, {L"ID2", L"ID3", L"ID1"});
         },
         S_OK, nullptr, 1, "ID2 ID3 ID1"},
        {"BSTR array from 1",
         [](VARIANT& v) {
             v.vt = VT_ARRAY | VT_BSTR;
             v.parray = SafeArrayCreateVector(VT_BSTR, 1, 2);
             LONG index = 1;
             SafeArrayPutElement(v.parray, &index, UniqueBstr::from(L"ID3").get());
             index = 2;
             SafeArrayPutElement(v.parray, &index, UniqueBstr::from(L"ID1").get());
         },
         S_OK, nullptr, 1, "ID3 ID1"},
        {"integers",
         [](VARIANT& v) {
             typedArray<LONG>(v, VT_I4, {3, 1, 2});
         },
         S_OK, nullptr, 1, "3 1 2"},
        {"reals",
         [](VARIANT& v) {
             typedArray<double>(v, VT_R8, {1.5, 0.25});
         },
         S_OK, nullptr, 1, "1.5 0.25"},
        {"by reference",
         [](VARIANT& v) {
             UniqueVariant owner;
             bstrArray(owner.get(), {L"ID1", L"ID2"});
             SafeArrayCopy(owner.get().parray, &byRefArray);
             v.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
             v.pparray = &byRefArray;
         },
         S_OK, nullptr, 1, "ID1 ID2"},
        {"a VARIANT by reference to an array",
         [](VARIANT& v) {
             bstrArray(byRefList, {L"ID2", L"ID1"});
             v.vt = VT_BYREF | VT_VARIANT;
             v.pvarVal = &byRefList;
         },
         S_OK, nullptr, 1, "ID2 ID1"},
        {"a Null element",
         [](VARIANT& v) {
             bstrArray(v, {L"ID1", L"ID2"});
             VARIANT null;
             null.vt = VT_NULL;
             LONG index = 1;
             SafeArrayPutElement(v.parray, &index, &null);
         },
         E_UNEXPECTED, L"Invalid variant type conversion", 0, nullptr},
        {"two dimensions",
         [](VARIANT& v) {
             SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
             v.vt = VT_ARRAY | VT_VARIANT;
             v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
         },
         E_UNEXPECTED, L"Variant array index out of bounds", 0, nullptr},
        {"not an array", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"ID1"); }, E_UNEXPECTED,
         L"Variant is not an array", 0, nullptr},
        {"nothing", [](VARIANT& v) { v.vt = VT_EMPTY; }, E_UNEXPECTED, L"Variant is not an array", 0,
         nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        UniqueVariant list;
        row.list(list.get());
        host_->setFlagged(list.get());
        host_->clearCalls();
        host_->resetCallCounts();
        pellwick::test_support::setClipboardText("before");
        UiDriver ui;
        EXPECT_EQ(menuEvent(&itemOne), row.expected);
        EXPECT_EQ(ui.seen().errorBoxes, 0);
        EXPECT_EQ(ui.seen().dialogs, row.dialogs);
        if (row.dialogs > 0)
        {
            EXPECT_TRUE(ui.seen().hostDisabledByDialog);
        }
        EXPECT_EQ(FindWindowA(nullptr, "Pellwick"), nullptr) << "the dialog is destroyed";
        if (row.posted != nullptr)
        {
            EXPECT_EQ(postedIds(pellwick::test_support::clipboardText()), row.posted);
        }
        else
        {
            EXPECT_EQ(pellwick::test_support::clipboardText(), "before");
            EXPECT_EQ(takeErrorInfo().description, row.error);
            EXPECT_EQ(host_->callCount(Op::GetProfile), 0u);
        }
        if (byRefArray != nullptr)
        {
            SafeArrayDestroy(byRefArray);
            byRefArray = nullptr;
        }
        VariantClear(&byRefList);
    }
}

TEST_F(InProcess, HostFailuresComeBackAsTheHostsOwnResult)
{
    load();
    constexpr HRESULT kLocked = static_cast<HRESULT>(0x8004AB02);
    struct Row
    {
        const char* name;
        unsigned failingCall; // of GetFlaggedProfileIds
        std::vector<std::string> calls;
    } rows[] = {
        {"first question", 1, {"GetFlaggedProfileIds"}},
        {"second question", 2, {"GetFlaggedProfileIds", "GetFlaggedProfileIds"}},
    };
    host_->setFlaggedIds({L"ID1"});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        host_->clearFailures();
        host_->resetCallCounts();
        host_->clearCalls();
        host_->failOn(Op::GetFlaggedProfileIds, kLocked, L"Catalogue locked.\r\n", row.failingCall);
        UiDriver ui;
        EXPECT_EQ(menuEvent(&itemOne), kLocked);
        const ErrorInfo error = takeErrorInfo();
        EXPECT_EQ(error.description, L"Catalogue locked");
        EXPECT_EQ(error.source, L"Pellwick.HelloWorld");
        EXPECT_EQ(error.guid, IID_IUnknown);
        EXPECT_EQ(host_->calls(), row.calls);
        EXPECT_EQ(ui.seen().dialogs, 0);
    }
}

// The system's message text for `hr`, trimmed as error texts are.
std::wstring systemText(HRESULT hr)
{
    pellwick::UniqueLocalMemory<wchar_t*> buffer;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    std::wstring text = buffer ? buffer.get() : L"";
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.'))
    {
        text.pop_back();
    }
    return text;
}

// A CBT hook that refuses to create the posting dialog's window, as a host's hook may.
LRESULT CALLBACK refuseDialogWindow(int code, WPARAM wParam, LPARAM lParam)
{
    char className[64] = {};
    if (code == HCBT_CREATEWND &&
        GetClassNameA(reinterpret_cast<HWND>(wParam), className, sizeof className) > 0 &&
        std::string(className) == "Pellwick.TfrmMain")
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(InProcess, HostileHostsGetACleanFailureAndTheNextCommandWorks)
{
    load();
    constexpr wchar_t kInvalid[] = L"Invalid variant type conversion";
    constexpr wchar_t kNotArray[] = L"Variant is not an array";
    struct Row
    {
        const char* name;
        std::function<void(VARIANT&)> data = &itemOne;
        std::function<void(VARIANT&)> list = [](VARIANT& v) { bstrArray(v, {L"ID1"}); };
        std::function<void()> before = [] {};
        bool refuseDialogWindow = false;
        HRESULT expected = E_UNEXPECTED;
        std::wstring description;
    } rows[] = {
        {.name = "event data by reference without pointer",
         .data = [](VARIANT& v) { v.vt = VT_BYREF | VT_I4, v.plVal = nullptr; },
         .description = kInvalid},
        {.name = "event data as a VARIANT by reference without pointer",
         .data = [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = nullptr; },
         .description = kInvalid},
        {.name = "a list by reference without pointer",
         .list = [](VARIANT& v) { v.vt = VT_BYREF | VT_ARRAY | VT_VARIANT, v.pparray = nullptr; },
         .description = kNotArray},
        {.name = "a list as a VARIANT by reference without pointer",
         .list = [](VARIANT& v) { v.vt = VT_BYREF | VT_VARIANT, v.pvarVal = nullptr; },
         .description = kNotArray},
        {.name = "an element by reference without pointer",
         .list =
             [](VARIANT& v) {
                 bstrArray(v, {L"ID1", L"ID2"});
                 VARIANT element;
                 element.vt = VT_BYREF | VT_BSTR;
                 element.pbstrVal = nullptr;
                 LONG index = 1;
                 SafeArrayPutElement(v.parray, &index, &element);
             },
         .description = kInvalid},
        {.name = "the plug-in's own uncollected failure, then a host failure without error information",
         .before =
             [this] {
                 host_->failOnWithoutErrorInfo(Op::GetFlaggedProfileIds, E_ACCESSDENIED);
                 EXPECT_EQ(menuEvent([](VARIANT& v) { v.vt = VT_NULL; }), E_UNEXPECTED);
             },
         .expected = E_ACCESSDENIED,
         .description = systemText(E_ACCESSDENIED)},
        {.name = "the dialog's window refused by a hook",
         .refuseDialogWindow = true,
         .description =
             L"Cannot create the window Pellwick: " + systemText(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        UniqueVariant list;
        row.list(list.get());
        host_->setFlagged(list.get());
        host_->clearFailures();
        pellwick::test_support::setClipboardText("before");
        {
            UiDriver ui;
            row.before();
            const HHOOK hook = row.refuseDialogWindow ? SetWindowsHookExA(WH_CBT, &refuseDialogWindow,
                                                                          nullptr, GetCurrentThreadId())
                                                      : nullptr;
            EXPECT_EQ(menuEvent(row.data), row.expected);
            if (hook != nullptr)
            {
                UnhookWindowsHookEx(hook);
            }
            const ErrorInfo error = takeErrorInfo();
            EXPECT_EQ(error.description, row.description);
            EXPECT_EQ(error.source, L"Pellwick.HelloWorld");
            EXPECT_EQ(ui.seen().dialogs, 0);
            EXPECT_EQ(ui.seen().errorBoxes, 0);
            EXPECT_EQ(FindWindowA("Pellwick.TfrmMain", nullptr), nullptr);
            EXPECT_EQ(pellwick::test_support::clipboardText(), "before");
        }

        // The plug-in is none the worse for it.
        host_->clearFailures();
        host_->setFlaggedIds({L"ID1"});
        UiDriver ui;
        EXPECT_EQ(menuEvent(&itemOne), S_OK);
        EXPECT_EQ(ui.seen().dialogs, 1);
        EXPECT_EQ(postedIds(pellwick::test_support::clipboardText()), "ID1");
    }
}

TEST_F(InProcess, TheCommandStillRunsAfterUnload)
{
    load();
    host_->setFlaggedIds({L"ID1"});
    EXPECT_EQ(plugin_->Unload(), S_OK);
    pellwick::test_support::setClipboardText("before");
    UiDriver ui;
    EXPECT_EQ(menuEvent(&itemOne), S_OK);
    EXPECT_EQ(ui.seen().dialogs, 1);
    EXPECT_EQ(postedIds(pellwick::test_support::clipboardText()), "ID1");
}

TEST_F(InProcess, ClosingTheDialogPostsNothing)
{
    load();
    host_->setFlaggedIds({L"ID1"});
    pellwick::test_support::setClipboardText("before");
    UiDriver ui(/*copy=*/false);
    EXPECT_EQ(menuEvent(&itemOne), S_OK);
    EXPECT_EQ(ui.seen().dialogs, 1);
    EXPECT_EQ(pellwick::test_support::clipboardText(), "before");
    EXPECT_EQ(host_->callCount(Op::GetProfile), 0u);
}

TEST(InProcessModule, HandsOutOnlyItsOwnClass)
{
    LoadedModule module(pellwick::tests::dllPath());
    ASSERT_NE(module.handle, nullptr);
    void* result = kSentinel;
    EXPECT_EQ(module.getClassObject(IID_IUnknown, IID_IClassFactory, &result), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(result, nullptr);
    result = kSentinel;
    EXPECT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_IDispatch, &result), E_NOINTERFACE);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_IClassFactory, nullptr), E_POINTER);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&unknown)), S_OK);
}

TEST(InProcessModule, CanUnloadOnlyWithoutObjectsFactoryReferencesOrLocks)
{
    LoadedModule module(pellwick::tests::dllPath());
    ASSERT_NE(module.handle, nullptr);
    EXPECT_EQ(module.canUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK);
    EXPECT_EQ(refCount(factory.Get()), 2u) << "the module's reference and ours";
    EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "the factory reference handed out";

    ComPtr<IKelvadonPlugin> first;
    ComPtr<IKelvadonPlugin> second;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&first)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&second)), S_OK);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Reset();
    EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "two objects and a lock";
    first.Reset();
    EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "one object and a lock";
    second.Reset();
    EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "a lock";

    ASSERT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    factory.Reset();
    EXPECT_EQ(module.canUnloadNow(), S_OK);

    // Aggregation is offered for IUnknown only.
    ASSERT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK);
    void* result = kSentinel;
    EXPECT_EQ(factory->CreateInstance(factory.Get(), __uuidof(IKelvadonPlugin), &result),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
}

// Drives the posting dialog from a thread timer: first Button1 (the host's About item), then
// "Copy to Clipboard".
int dialogClicks = 0;
void CALLBACK button1ThenCopy(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = FindWindowA("Pellwick.TfrmMain", nullptr);
    if (dialog == nullptr || !IsWindowVisible(dialog) || !IsWindowEnabled(dialog))
    {
        return;
    }
    const char* caption = dialogClicks++ == 0 ? "Button1" : "Copy to Clipboard";
    if (HWND button = FindWindowExA(dialog, nullptr, "Button", caption))
    {
        SendMessageA(button, BM_CLICK, 0, 0);
    }
}

TEST(InProcessModule, LoadFinishesWhenTheHostDropsThePlugInInsideItsOwnCall)
{
    const LoadedModule module(pellwick::tests::dllPath());
    ASSERT_NE(module.handle, nullptr);
    const ComPtr<HostDouble> host = HostDouble::create();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK);
    IKelvadonPlugin* plugin = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin)), S_OK);
    factory.Reset();

    // The host's only reference, released while the plug-in is still inside Load.
    IKelvadonPlugin* const loading = plugin;
    HRESULT canUnloadInside = E_FAIL;
    host->onAddMenuItem([&](const pellwick::test_support::MenuItemArgs&) {
        std::exchange(plugin, nullptr)->Release();
        canUnloadInside = module.canUnloadNow();
        return std::wstring();
    });
    EXPECT_EQ(loading->Load(host.Get()), S_OK);
    EXPECT_EQ(plugin, nullptr);
    EXPECT_EQ(canUnloadInside, S_FALSE) << "the object lives until its method has returned";
    EXPECT_EQ(host->refCount(), 1u) << "the object died when Load returned and released the host";
    EXPECT_EQ(module.canUnloadNow(), S_OK);
    EXPECT_EQ(host->unexpectedCalls(), 0u);
}

TEST(InProcessModule, StaysWhileTheHostDropsThePlugInDuringTheDialogAndLoadsAgainAfterwards)
{
    auto module = std::make_unique<LoadedModule>(pellwick::tests::dllPath());
    ASSERT_NE(module->handle, nullptr);
    const ComPtr<HostDouble> host = HostDouble::create();
    host->addProfile(L"ID1", {.title = L"Title ID1"});
    host->setFlaggedIds({L"ID1"});
    const auto newPlugin = [&]() {
        ComPtr<IClassFactory> factory;
        ComPtr<IKelvadonPlugin> plugin;
        EXPECT_EQ(module->getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK);
        if (factory)
        {
            EXPECT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin)), S_OK);
        }
        return plugin;
    };
    VARIANT one;
    itemOne(one);

    // The host's only reference, which its About item unloads and releases from inside the
    // dialog's modal loop, asking at once whether the module may go.
    IKelvadonPlugin* plugin = newPlugin().Detach();
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->Load(host.Get()), S_OK);
    IKelvadonPlugin* const running = plugin;
    HRESULT canUnloadInside = E_FAIL;
    host->onMenuItemByCaption([&](const pellwick::test_support::MenuCaptionArgs&) {
        plugin->Unload();
        std::exchange(plugin, nullptr)->Release();
        canUnloadInside = module->canUnloadNow();
    });
    pellwick::test_support::setClipboardText("before");
    dialogClicks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, &button1ThenCopy);
    EXPECT_EQ(running->HandleEvent(100, one), S_OK);
    KillTimer(nullptr, timer);
    EXPECT_EQ(plugin, nullptr) << "released inside the modal loop";
    EXPECT_EQ(canUnloadInside, S_FALSE) << "the dialog and its command hold the module";
    EXPECT_EQ(postedIds(pellwick::test_support::clipboardText()), "ID1") << "the command ran to its end";
    EXPECT_EQ(host->refCount(), 1u) << "the object died after the command and released the host";
    EXPECT_EQ(module->canUnloadNow(), S_OK);

    module.reset();
    EXPECT_EQ(GetModuleHandleW(pellwick::tests::dllPath().c_str()), nullptr) << "unloaded";
    module = std::make_unique<LoadedModule>(pellwick::tests::dllPath());
    ASSERT_NE(module->handle, nullptr);
    ComPtr<IKelvadonPlugin> again = newPlugin();
    ASSERT_TRUE(again);
    host->onMenuItemByCaption(nullptr);
    ASSERT_EQ(again->Load(host.Get()), S_OK);
    pellwick::test_support::setClipboardText("before");
    {
        UiDriver ui;
        EXPECT_EQ(again->HandleEvent(100, one), S_OK);
        EXPECT_EQ(ui.seen().dialogs, 1);
    }
    EXPECT_EQ(postedIds(pellwick::test_support::clipboardText()), "ID1");
    again.Reset();
    EXPECT_EQ(module->canUnloadNow(), S_OK);
    EXPECT_EQ(host->refCount(), 1u);
}

} // namespace
